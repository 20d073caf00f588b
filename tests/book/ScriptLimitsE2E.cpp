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
using bookrun::scriptAdding;

// The page's stage: its arrow tapped once the page has landed (its touch
// hint sounds), and the screenshots before and after the turn, written for
// the frame of that sound.
const bookrun::Stage kTurn = {"the first page", bookrun::soundStart("hint_show.wav"), 7,
                              bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY), true};

// A run of the book from its first page whose page arrows' script has
// `added` before its end, staged on kTurn: the screenshots before and after
// the turn, the run stopped by SIGTERM once the last is there.
struct TurnRun {
  int before = 0, after = 0;  // the screenshots' frames, where the stage came
  bool reached = false;
  std::string unmade;  // what of the title's copy could not be made
  bookrun::StagedRun staged;
};

TurnRun runWithTurnScriptAdding(const std::string& added) {
  TurnRun t;
  t.staged = bookrun::runStaged({kTurn}, [&](BookRun& book, const std::vector<long>& moved) {
    t.before = 70 + (int)moved[0];
    t.after = 120 + (int)moved[0];
    bookrun::RunResult failed;
    t.unmade = "the title's copy";
    if (!bookrun::titleStartingAt(book.work(), 0, 1)) return failed;
    t.unmade = "Turn.lua";
    if (!scriptAdding(book, "Book/Scripts/Turn.lua", "Turn", added)) return failed;
    t.unmade.clear();

    const int pid = book.start(bookrun::placed({kTurn}, moved), {t.before, t.after});
    if (pid <= 0) return failed;
    // The frames go on past the turn: the run is stopped once its last
    // screenshot is there (or, should the title hang, after a bound).
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!std::filesystem::exists(book.screenshotPath(t.after)) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.reached = std::filesystem::exists(book.screenshotPath(t.after));
    if (!t.reached) ::kill(pid, SIGKILL);
    return book.stop(pid);
  });
  return t;
}

TEST(ScriptLimitsE2E, APageScriptThatSpinsEveryFrameIsStoppedAndTheBookGoesOnUntilSigterm) {
  // The page arrows' script also gets an Update that never returns.
  const TurnRun t = runWithTurnScriptAdding("function Turn.Update(page) while true do end end\n");
  const bookrun::StagedRun& s = t.staged;
  const int before = t.before, after = t.after;
  const bool reached = t.reached;
  ASSERT_EQ(t.unmade, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_TRUE(reached) << "the book hung; it said: " << r.out.substr(0, 4000);
  ASSERT_EQ(s.failure, "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("sbrunner: ran "), std::string::npos) << r.out;
  const BookRun& book = *s.book;

  const std::string stopped = "Turn.lua:";
  EXPECT_EQ(sbtest::count(r.out, "ran past its instruction budget"), 1) << r.out;
  EXPECT_NE(r.out.find(stopped), std::string::npos) << r.out;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(before, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  ASSERT_TRUE(book.screenshot(after, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);  // the arrow's handler, in the same script, still turns
  // SIGTERM left through the title's Exit, which records the title's end.
  EXPECT_NE(book.usageLog().find("TitleExit"), std::string::npos) << book.usageLog();
}


// The script that a run's one " stopped (" line names first (its file and
// line, "" when there is not exactly one such line).
std::string stoppedScript(const std::string& out) {
  const std::string lines = bookrun::linesWith(out, {" stopped ("});
  if (sbtest::count(lines, " stopped (") != 1) return "";
  const std::size_t at = lines.find("script ");
  if (at == std::string::npos) return "";
  const std::size_t end = lines.find_first_of(" \n", at + 7);
  return lines.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

// A page script whose call makes the engine run other scripts (reading the
// story and stopping it runs the page's events through the manager), or
// that keeps engine objects until the state is full: the one stop traced
// names the page's script, at its own line, not the scripts the engine ran
// for it nor the ones that asked for memory after it.
TEST(ScriptLimitsE2E, AStopNamesThePageScriptWhoseCallSpentTheBoundOnce) {
  const struct {
    const char* added;
    const char* limit;
  } cases[] = {
      {"function Turn.Update(page)\n  while true do VroInstance:ReadStory() VroInstance:StopStory() end\nend\n",
       "ran past its instruction budget"},
      {"function Turn.Update(page)\n  HANDLES = HANDLES or {}\n  local o = page.object\n"
       "  for i = 1, 2000 do HANDLES[#HANDLES + 1] = o:GetElement('next') end\nend\n",
       "needed more than its memory bound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    const TurnRun t = runWithTurnScriptAdding(c.added);
    ASSERT_EQ(t.unmade, "");
    const bookrun::RunResult& r = t.staged.result;
    ASSERT_TRUE(t.reached) << "the book hung; it said: " << r.out.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
    const std::string named = stoppedScript(r.out);
    EXPECT_NE(named.find("/Book/Scripts/Turn.lua"), std::string::npos)
        << bookrun::linesWith(r.out, {" stopped ("});
    EXPECT_NE(bookrun::linesWith(r.out, {" stopped ("}).find(c.limit), std::string::npos)
        << bookrun::linesWith(r.out, {" stopped ("});
    // The bound the runs set reaches the title.
    EXPECT_NE(r.out.find("200000 instructions and " + std::to_string(bookrun::kScriptTimeBoundMs) + " ms a call"),
              std::string::npos)
        << bookrun::linesWith(r.out, {" stopped ("});
  }
}

// Work the instruction count alone did not see (a pattern that backtracks,
// an error handler that loops, sorting in C, a finaliser set on a file
// handle, a string doubled past the memory bound, a range to unpack longer
// than the library counts, a far position to insert at, empty strings
// repeated, long source compiled, a long date format) and a look-up through
// the global table's metamethod: each frame's call ends within its bound, one
// line names the script, the pages still turn, and SIGTERM ends the run.
TEST(ScriptLimitsE2E, HostileWorkInCAndInHandlersIsStoppedEachFrameAndTheBookGoesOn) {
  const TurnRun t = runWithTurnScriptAdding(R"(
local hostile = {
  function() string.find(string.rep("a", 20000), string.rep(".-", 24) .. "b") end,
  function() xpcall(function() while true do end end, function() while true do end end) end,
  function() local t = {} for i = 1, 40000 do t[i] = -i end for i = 1, 1e5 do table.sort(t) end end,
  function()
    local f = io.open("Data/DemoBook/config.par")
    pcall(function() getmetatable(f).__gc = function() while true do end end end)
    f = nil
    collectgarbage()
  end,
  function() local s = "x" for i = 1, 40 do s = s .. s end end,
  function() return rawget(_G, "noSuchGlobal") or setmetatable({}, {__index = function() while true do end end}).x end,
  function() assert(not pcall(unpack, {}, -2^31, 0)) end,
  function() pcall(table.insert, {}, -2^31, 1) end,
  function() while true do string.rep("", 8e6) end end,
  function() local s = string.rep(" ", 2^21) while true do loadstring(s) end end,
  function() local f = string.rep("%c", 1e5) while true do os.date(f) end end,
}
local turnOf = 0
function Turn.Update(page)
  turnOf = turnOf % #hostile + 1
  hostile[turnOf]()
end
)");
  const bookrun::StagedRun& s = t.staged;
  ASSERT_EQ(t.unmade, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_TRUE(t.reached) << "the book hung; it said: " << r.out.substr(0, 4000);
  ASSERT_EQ(s.failure, "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // One line for the script, whichever limit stopped it first.
  EXPECT_EQ(sbtest::count(r.out, "Turn.lua:"), 1) << r.out;
  EXPECT_EQ(sbtest::count(r.out, " stopped (general state)"), 1) << r.out;
  EXPECT_EQ(r.out.find("PANIC"), std::string::npos) << r.out;
  const BookRun& book = *s.book;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(t.after, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_NE(book.usageLog().find("TitleExit"), std::string::npos) << book.usageLog();
}

// A page script that keeps its page's object in a global and calls it from
// the manager's Update every frame: after the page turns and the engine
// frees that page, each call is a script error naming the script, and the
// book goes on.
// A page that makes a sprite and takes it away at every update, past the
// page's bound of interactibles (`also` done with each sprite before it
// goes): each sprite taken out is freed, so none is refused. A node the
// page kept would count against that bound (and hold its memory) until the
// page goes.
void expectAChurnNeverRefused(const std::string& setUp, const std::string& also) {
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, 2));
  ASSERT_TRUE(scriptAdding(book, "Book/Scripts/Media.lua", "Media", "function Media.Update(page, dt)\n" + setUp + R"(
  UPDATES = (UPDATES or 0) + 1
  local name = "m" .. UPDATES
  page.object:CreateDynamicInteractible(0, name, "film", false)
  if page.object:GetElement(name) then MADE = (MADE or 0) + 1 end
)" + also + R"(
  page.object:DeleteDynamicInteractible(name)
  if UPDATES == 1100 then print("churn: " .. MADE .. " of 1100 made") end
end
)"));
  const bookrun::RunResult r = book.run(1300, {}, {});
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
  EXPECT_NE(r.out.find("churn: 1100 of 1100 made"), std::string::npos) << bookrun::linesWith(r.out, {"churn", "Media"});
  EXPECT_EQ(r.out.find("refused"), std::string::npos) << bookrun::linesWith(r.out, {"refused"});
}

TEST(ScriptLimitsE2E, APageMakingAndDeletingASpriteEachUpdateIsNeverRefused) { expectAChurnNeverRefused("", ""); }

// A drawing reads the sprite it draws into the picture; it does not keep it.
TEST(ScriptLimitsE2E, APageDrawingEachSpriteItMakesAndDeletesIsNeverRefused) {
  expectAChurnNeverRefused("  if not UPDATES then assert(Init(64, 64)) end",
                           "  assert(Draw(name, 0, 0))");
}

TEST(ScriptLimitsE2E, APageObjectAScriptKeepsPastItsPageFailsCleanlyAndTheBookGoesOn) {
  const TurnRun t = runWithTurnScriptAdding(R"(
local createTurn = Turn.OnCreate
function Turn.OnCreate(page)
  HOSTILE_OBJ = HOSTILE_OBJ or page.object
  createTurn(page)
end
local managerUpdate = ScriptManager.Update
function ScriptManager.Update(dt)
  managerUpdate(dt)
  if HOSTILE_OBJ then HOSTILE_OBJ:AddBasicInteractible("k", false, 0, 0, 0, false) end
end
)");
  const bookrun::StagedRun& s = t.staged;
  ASSERT_EQ(t.unmade, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_TRUE(t.reached) << "the book hung; it said: " << r.out.substr(0, 4000);
  ASSERT_EQ(s.failure, "");
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err.substr(0, 4000);
  const std::size_t gone = r.out.find("object at argument 1 is gone: the engine released it");
  ASSERT_NE(gone, std::string::npos) << r.out.substr(0, 4000);
  const std::size_t line = r.out.rfind('\n', gone);
  EXPECT_NE(r.out.substr(line + 1, gone - line).find("Turn.lua:"), std::string::npos)
      << r.out.substr(line + 1, gone - line + 80);
  const BookRun& book = *s.book;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(t.after, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_NE(book.usageLog().find("TitleExit"), std::string::npos) << book.usageLog();
}

}  // namespace
