// A page script that never returns: every call into it ends at its budget
// with one trace naming it, the book goes on (its pages still turn), and
// SIGTERM ends the runner through the title's Exit as a window's close does.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using bookrun::BookRun;

TEST(ScriptLimitsE2E, APageScriptThatSpinsEveryFrameIsStoppedAndTheBookGoesOnUntilSigterm) {
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, 1));
  // The page arrows' script also gets an Update that never returns.
  const std::string turn = book.titleFolder() + "/Data/DemoBook/Book/Scripts/Turn.lua";
  std::string source = sbtest::readFile(turn);
  const std::size_t end = source.rfind("return Turn");
  ASSERT_NE(end, std::string::npos);
  source.insert(end, "function Turn.Update(page) while true do end end\n");
  std::filesystem::remove(turn);  // the copy's own file, whatever it was
  ASSERT_TRUE(sbtest::writeFile(turn, source));

  std::vector<bookrun::Input> in = bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY);
  const int pid = book.start(in, {70, 120});
  ASSERT_GT(pid, 0);
  // The frames go on past the turn: the run is stopped once its last
  // screenshot is there (or, should the title hang, after a bound).
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!std::filesystem::exists(book.screenshotPath(120)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool reached = std::filesystem::exists(book.screenshotPath(120));
  if (!reached) ::kill(pid, SIGKILL);
  const bookrun::RunResult r = book.stop(pid);
  ASSERT_TRUE(reached) << "the book hung; it said: " << r.out.substr(0, 4000);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("sbrunner: ran "), std::string::npos) << r.out;

  const std::string stopped = "Turn.lua:";
  EXPECT_EQ(bookrun::occurrences(r.out, "ran past its instruction budget"), 1u) << r.out;
  EXPECT_NE(r.out.find(stopped), std::string::npos) << r.out;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(70, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  ASSERT_TRUE(book.screenshot(120, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);  // the arrow's handler, in the same script, still turns
  // SIGTERM left through the title's Exit, which records the title's end.
  EXPECT_NE(book.usageLog().find("TitleExit"), std::string::npos) << book.usageLog();
}


// Work the instruction count alone did not see (a pattern that backtracks,
// an error handler that loops, sorting in C, a finaliser set on a file
// handle, a string doubled past the memory bound) and a look-up through the
// global table's metamethod: each frame's call ends within its bound, one
// line names the script, the pages still turn, and SIGTERM ends the run.
TEST(ScriptLimitsE2E, HostileWorkInCAndInHandlersIsStoppedEachFrameAndTheBookGoesOn) {
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, 1));
  const std::string turn = book.titleFolder() + "/Data/DemoBook/Book/Scripts/Turn.lua";
  std::string source = sbtest::readFile(turn);
  const std::size_t end = source.rfind("return Turn");
  ASSERT_NE(end, std::string::npos);
  source.insert(end, R"(
local hostile = {
  function() string.find(string.rep("a", 20000), string.rep(".-", 24) .. "b") end,
  function() xpcall(function() while true do end end, function() while true do end end) end,
  function() local t = {} for i = 1, 40000 do t[i] = -i end for i = 1, 1e5 do table.sort(t) end end,
  function()
    local f = io.open("Data/DemoBook/config.xml")
    pcall(function() getmetatable(f).__gc = function() while true do end end end)
    f = nil
    collectgarbage()
  end,
  function() local s = "x" for i = 1, 40 do s = s .. s end end,
  function() return rawget(_G, "noSuchGlobal") or setmetatable({}, {__index = function() while true do end end}).x end,
}
local turnOf = 0
function Turn.Update(page)
  turnOf = turnOf % #hostile + 1
  hostile[turnOf]()
end
)");
  std::filesystem::remove(turn);  // the copy's own file, whatever it was
  ASSERT_TRUE(sbtest::writeFile(turn, source));

  std::vector<bookrun::Input> in = bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY);
  const int pid = book.start(in, {70, 120});
  ASSERT_GT(pid, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!std::filesystem::exists(book.screenshotPath(120)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool reached = std::filesystem::exists(book.screenshotPath(120));
  if (!reached) ::kill(pid, SIGKILL);
  const bookrun::RunResult r = book.stop(pid);
  ASSERT_TRUE(reached) << "the book hung; it said: " << r.out.substr(0, 4000);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // One line for the script, whichever limit stopped it first.
  EXPECT_EQ(bookrun::occurrences(r.out, "Turn.lua:"), 1u) << r.out;
  EXPECT_EQ(bookrun::occurrences(r.out, " stopped (general state)"), 1u) << r.out;
  EXPECT_EQ(r.out.find("PANIC"), std::string::npos) << r.out;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(120, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_NE(book.usageLog().find("TitleExit"), std::string::npos) << book.usageLog();
}

}  // namespace
