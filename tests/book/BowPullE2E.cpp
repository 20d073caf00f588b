// Word Catcher's bow pulled back on the screen: it shows its resting look
// (the string joining the tips, the arrow on it) until the finger reaches
// the column that draws it, then its drawn look (string and arrow further
// back) wherever the finger goes until it is let go; while the shot plays
// the arrow has flown, and the bow waiting for the next shot is at rest
// again. Every frame of it keeps to the page's draw calls.
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace bookdemo;
using bookrun::BookRun;
using bookrun::Input;

// The column that draws the bow (the activity's own).
constexpr int kDrawColumn = 39;
constexpr std::uint32_t kString = 0x3C3C3C, kFletching = 0xD23C28;

// The leftmost column of the bow's row through its nock showing `colour`
// in the bow's part of the screen, -1 when none does.
int leftmost(const sbtest::Image& shot, std::uint32_t colour) {
  const int y = kBowY + kBowNockY;
  for (int x = kBowX - kBowDrawnBack - 4; x < kBowX + 60; ++x)
    if (bookrun::near(bookrun::colourAt(shot, x, y), colour, 30)) return x;
  return -1;
}
// The string's or the arrow's fletching, whichever is further left.
int nockColumn(const sbtest::Image& shot) {
  const int s = leftmost(shot, kString), f = leftmost(shot, kFletching);
  return s < 0 ? f : f < 0 ? s : std::min(s, f);
}

TEST(BowPullE2E, TheBowShowsItsRestingLookUntilDrawnAndItsDrawnLookUntilTheShot) {
  // The book opened on Word Catcher; its activity starts with the page
  // (the input is written for its record at frame 7) and asks its first
  // question; once the words show the child takes the bow near its right
  // edge, on the middle target's row, and pulls it back a step at a time.
  constexpr long kStart = 7, kGrab = kStart + 560;
  const int grabX = kBowX + 50, row = kBowY + 30;
  struct Step {
    int x;      // where the finger is
    bool drawn; // the bow's drawn look shows then
  };
  const std::vector<Step> steps = {{grabX - 1, false},  {grabX - 8, false},        {grabX - 16, false},
                                   {grabX - 24, false}, {kDrawColumn - 9, true},   {grabX + 10, true}};
  std::vector<Input> input = {{kGrab, "touch-down " + std::to_string(grabX) + " " + std::to_string(row)}};
  std::vector<int> shots;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const long at = kGrab + 6 + 6 * (long)i;
    input.push_back({at, "touch-move " + std::to_string(steps[i].x) + " " + std::to_string(row)});
    shots.push_back((int)at + 3);
  }
  // Held drawn for over a second (past the drawn look's own length).
  const long held = kGrab + 6 + 6 * (long)steps.size() + 70;
  shots.push_back((int)held);
  shots.push_back((int)kGrab - 3);  // before it is taken
  // Then let go: the drawn bow shoots (its look a little under half a
  // second), and the word it hits is judged.
  input.push_back({held + 2, "touch-up " + std::to_string(grabX + 10) + " " + std::to_string(row)});
  shots.push_back((int)held + 14);
  const long frames = held + 600;
  shots.push_back((int)frames - 1);  // waiting for the next shot
  const std::vector<bookrun::Stage> stages = {{"MS", bookrun::activityStart("MS"), kStart, input}};
  std::vector<int> moved;
  std::string log;
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& move) {
    if (!bookrun::titleStartingAt(book.work(), 2, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    log = book.logDrawCalls();
    moved = shots;
    for (int& f : moved) f += (int)move[0];
    return book.run((int)(frames + move[0]), bookrun::placed(stages, move), moved);
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const std::size_t beforeGrab = steps.size() + 1, inShot = steps.size() + 2, next = steps.size() + 3;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(moved[beforeGrab], shot));
  const int rest = nockColumn(shot);
  // (The string a pixel wide, the arrow's fletching from a pixel right of
  // its nock: the column found may be that of the fletching.)
  EXPECT_NEAR(rest, kBowX + kBowStringX, 2) << "the string at rest, the arrow on it";
  EXPECT_GE(leftmost(shot, kFletching), 0) << "the arrow on the string";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(book.screenshot(moved[i], shot));
    EXPECT_EQ(nockColumn(shot), steps[i].drawn ? rest - kBowDrawnBack : rest)
        << "the finger at " << steps[i].x << " after step " << i;
  }
  ASSERT_TRUE(book.screenshot(moved[steps.size()], shot));
  EXPECT_EQ(nockColumn(shot), rest - kBowDrawnBack) << "held drawn";
  ASSERT_TRUE(book.screenshot(moved[inShot], shot));
  EXPECT_EQ(leftmost(shot, kFletching), -1) << "the arrow flown while the shot plays";
  EXPECT_NEAR(leftmost(shot, kString), rest, 2) << "the string back at rest";
  ASSERT_TRUE(book.screenshot(moved[next], shot));
  EXPECT_EQ(nockColumn(shot), rest) << "at rest for the next shot";
  EXPECT_GE(leftmost(shot, kFletching), 0) << "a new arrow on the string";
  const std::string run = bookrun::runOf(book.usageLog(), "MS");
  EXPECT_EQ(sbtest::count(run, "CorrectAnswer") + sbtest::count(run, "WrongAnswer"), 1) << "the shot judged once: " << run;
  // Every frame kept to the page's draw calls, the bow drawn or not.
  const std::vector<int> calls = bookrun::drawCalls(log);
  ASSERT_GT(calls.size(), (std::size_t)kGrab);
  EXPECT_LE(*std::max_element(calls.begin() + 60, calls.end()), bookrun::kSteadyDrawCalls);
}

}  // namespace
