// Word Catcher's bow drawn back on the screen: as the child pulls the bow
// back, the string and the arrow on it come back with the finger, as far as
// the finger has come from where it took the bow towards the column that
// draws it; drawn, the bow stays drawn wherever the finger goes until it is
// let go, and every frame of it keeps to the page's draw calls.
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

// The leftmost column of the bow's row through its nock (the string's
// grey or the arrow's red fletching) in the bow's part of the screen, -1
// when none shows there.
int nockColumn(const sbtest::Image& shot) {
  const int y = kBowY + kBowNockY;
  for (int x = kBowX - kBowPullSteps * kBowPullStep; x < kBowX + 60; ++x) {
    const std::uint32_t c = bookrun::colourAt(shot, x, y);
    if (bookrun::near(c, 0x3C3C3C, 30) || bookrun::near(c, 0xD23C28, 30)) return x;
  }
  return -1;
}

TEST(BowPullE2E, TheStringAndTheArrowFollowTheFingerBackUntilTheBowIsDrawn) {
  // The book opened on Word Catcher; its activity starts with the page
  // (the input is written for its record at frame 7) and asks its first
  // question; once the words show the child takes the bow near its right
  // edge, on the middle target's row, and pulls it back a step at a time.
  constexpr long kStart = 7, kGrab = kStart + 560;
  const int grabX = kBowX + 50, row = kBowY + 30;
  struct Step {
    int x;       // where the finger is
    int pulled;  // how far back the string is then
  };
  auto pullAt = [&](int x) {
    const double fraction = std::clamp((double)(grabX - x) / (grabX - kDrawColumn), 0.0, 1.0);
    return (int)(fraction * (kBowPullSteps - 1) + 0.5) * kBowPullStep;
  };
  const int fully = (kBowPullSteps - 1) * kBowPullStep;
  const std::vector<Step> steps = {{grabX - 1, pullAt(grabX - 1)}, {grabX - 8, pullAt(grabX - 8)},
                                   {grabX - 16, pullAt(grabX - 16)}, {grabX - 24, pullAt(grabX - 24)},
                                   {kDrawColumn - 9, fully},          {grabX + 10, fully}};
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
  // Then let go: the drawn bow shoots, and the word it hits is judged.
  input.push_back({held + 2, "touch-up " + std::to_string(grabX + 10) + " " + std::to_string(row)});
  const std::vector<bookrun::Stage> stages = {{"MS", bookrun::activityStart("MS"), kStart, input}};
  const long frames = held + 180;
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
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(moved.back(), shot));
  const int rest = nockColumn(shot);
  // (The string a pixel wide, the arrow's fletching from a pixel right of
  // its nock: the column found may be that of the fletching.)
  EXPECT_NEAR(rest, kBowX + kBowStringX, 2) << "the string at rest, the arrow on it";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(book.screenshot(moved[i], shot));
    EXPECT_EQ(nockColumn(shot), rest - steps[i].pulled) << "the finger at " << steps[i].x << " after step " << i;
  }
  ASSERT_TRUE(book.screenshot(moved[steps.size()], shot));
  EXPECT_EQ(nockColumn(shot), rest - fully) << "held drawn";
  const std::string run = bookrun::runOf(book.usageLog(), "MS");
  EXPECT_EQ(sbtest::count(run, "CorrectAnswer") + sbtest::count(run, "WrongAnswer"), 1) << "the shot judged once: " << run;
  // Every frame kept to the page's draw calls, the bow drawn or not.
  const std::vector<int> calls = bookrun::drawCalls(log);
  ASSERT_GT(calls.size(), (std::size_t)kGrab);
  EXPECT_LE(*std::max_element(calls.begin() + 60, calls.end()), bookrun::kSteadyDrawCalls);
}

}  // namespace
