// The demo book played at a person's pace on a slow device: every input is
// timed in seconds, with uneven gaps between the steps, and the frames take
// the long and uneven times of kUnevenFrames. The times of the book's own
// moments (an activity's start) are read from the usage log of a first run
// and the steps after them placed from there, as a person waits for what
// the page shows.
#include "support/BookRun.h"

#include "BookDemo.h"
#include "ToyPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bookrun::at;
using bookrun::BookRun;
using bookrun::Input;
using namespace bookdemo;

std::string point(int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); }

// A person's tap: the finger rests a little while.
void tapAt(std::vector<Input>& in, double t, int x, int y, double hold = 0.15) {
  in.push_back(at(t, "touch-down" + point(x, y)));
  in.push_back(at(t + hold, "touch-up" + point(x, y)));
}

// A finger drawn through the points, a step every `every` seconds, lifted
// on the last one after `rest` seconds.
void dragAt(std::vector<Input>& in, double t, const std::vector<std::pair<int, int>>& points, double every,
            double rest) {
  for (std::size_t i = 0; i < points.size(); ++i)
    in.push_back(at(t + every * (double)i, (i == 0 ? "touch-down" : "touch-move") + point(points[i].first, points[i].second)));
  in.push_back(at(t + every * (double)(points.size() - 1) + rest,
                  "touch-up" + point(points.back().first, points.back().second)));
}

// The run time, in seconds, of the first usage-log record holding `what`
// (its time stamp is the virtual clock's milliseconds); -1 when none does.
double secondsOf(const std::string& log, const std::string& what) {
  const std::size_t found = log.find(what);
  if (found == std::string::npos) return -1;
  const std::size_t line = log.rfind('\n', found);
  return (double)std::atol(log.c_str() + (line == std::string::npos ? 0 : line + 1)) / 1000.0;
}

// Whether a screenshot shows the toy anywhere.
bool toySeen(const sbtest::Image& img) {
  for (int y = 0; y < img.height; y += 3)
    for (int x = 0; x < img.width; x += 3)
      if (bookrun::near(bookrun::colourAt(img, x, y), kToyColour, 24)) return true;
  return false;
}

TEST(PersonPaceE2E, TheStoryPagesTheToyAndTheFirstActivityAtAPersonsPace) {
  // Meadow1's reading stopped by a key, its arrow; Meadow2's toy dragged
  // against the right wall and held, flung to the top left, photographed;
  // River1's arrow once it has been read; River2's binary choice answered
  // wrong and then right, each card tapped a few seconds after the last.
  std::vector<Input> in = {at(2.3, "buttons 1"), at(2.45, "buttons 0")};
  tapAt(in, 3.4, kNextX, kNextY);
  const int restY = kToyFloorY - kToySize / 2, startX = kToyStartX + kToySize / 2;
  dragAt(in, 7.1, {{startX, restY}, {startX + 1, restY}, {300, 170}, {390, 140}, {460, 130}, {479, 130}}, 0.21, 1.6);
  dragAt(in, 11.8, {{456, restY}, {300, 90}, {120, 40}, {0, 30}}, 0.03, 0.02);
  tapAt(in, 15.3, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2);
  tapAt(in, 18.2, kNextX, kNextY);
  tapAt(in, 27.9, kNextX, kNextY, 0.2);
  const double lastPage = 36;

  BookRun probe;
  probe.setFrameTimes(bookrun::kUnevenFrames);
  const bookrun::RunResult p = probe.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, lastPage), in, {});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  const double bc = secondsOf(probe.usageLog(), "ActivityStart activity=\"BC\"");
  ASSERT_GT(bc, 20) << probe.usageLog();

  // The cards after the prompt: the wrong one (right), the right one (left).
  tapAt(in, bc + 5.6, 350, 160, 0.12);
  tapAt(in, bc + 9.4, 130, 160, 0.18);
  const double end = bc + 16;
  const std::vector<double> times = {3.0, 6.8, 8.5, 14.9, 17.9, bc - 0.5, end - 0.5};
  std::vector<int> shots;
  for (double t : times) shots.push_back((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, t));
  BookRun book;
  book.setFrameTimes(bookrun::kUnevenFrames);
  const bookrun::RunResult r = book.run(shots.back() + 1, in, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The pages in turn, the toy on Meadow2 the whole visit and in its photo.
  sbtest::Image shot;
  // (River1 up to the binary choice's start.)
  const int pages[] = {0, 1, 1, 1, 1, 2, -2};
  for (std::size_t i = 0; i < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot)) << times[i];
    if (pages[i] >= 0) {
      EXPECT_EQ(bookrun::pageShown(shot), pages[i]) << "at " << times[i] << " s";
    }
    if (pages[i] == 1) {
      EXPECT_TRUE(toySeen(shot)) << "the toy at " << times[i] << " s";
    }
  }
  EXPECT_NE(r.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << r.out;
  sbtest::Image photo;
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
  EXPECT_TRUE(toySeen(photo)) << "the photo has the toy";

  // The binary choice answered wrong, then right, and left.
  const std::string log = book.usageLog();
  const std::size_t start = log.find("ActivityStart activity=\"BC\"");
  ASSERT_NE(start, std::string::npos) << log;
  const std::size_t wrong = log.find("WrongAnswer", start), right = log.find("CorrectAnswer", start);
  ASSERT_NE(wrong, std::string::npos) << log;
  ASSERT_NE(right, std::string::npos) << log;
  EXPECT_LT(wrong, right);
  EXPECT_NE(log.find("ActivityExit", right), std::string::npos) << log;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
}

TEST(PersonPaceE2E, ThePlaySpreadsGamesAtAPersonsPace) {
  // From the Play spread's first page: a crayon stroke and the check mark,
  // the arrow; the robot puzzle closed by its button; the zero-gravity hand
  // moved by the Right key and a finger until the time is up, then Close;
  // the stones tapped in order.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 3, 1));
  book.setFrameTimes(bookrun::kUnevenFrames);
  std::vector<Input> in;
  dragAt(in, 8.2, {{80, 100}, {100, 110}, {120, 120}, {160, 100}}, 0.09, 0.05);
  tapAt(in, 10.9, 264, 54);
  tapAt(in, 14.6, kNextX, kNextY);
  tapAt(in, 22.3, 398, 256);
  const double play3 = 31.0;
  in.push_back(at(play3 + 3.2, "buttons 4"));
  in.push_back(at(play3 + 4.9, "buttons 0"));
  dragAt(in, play3 + 9.6, {{300, 150}, {240, 150}, {150, 140}}, 0.4, 0.3);
  // The game's minute and the seconds its stars add are over by then.
  const double close = play3 + 110;
  tapAt(in, close, 454, 44);
  for (int i = 0; i < 3; ++i) tapAt(in, close + 9.5 + 1.7 * i + 0.3 * (i % 2), 168 + 90 * i, 198);
  const double end = close + 18;
  const std::vector<double> times = {7.5, 21.5, play3 + 2, close - 1, close + 8, end - 0.3};
  std::vector<int> shots;
  for (double t : times) shots.push_back((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, t));
  const bookrun::RunResult r = book.run(shots.back() + 1, in, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const int pages[] = {11, 12, 13, 13, 14, -2};
  sbtest::Image shot;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot)) << times[i];
    if (pages[i] >= 0) {
      EXPECT_EQ(bookrun::pageShown(shot), pages[i]) << "at " << times[i] << " s";
    }
  }
  ASSERT_TRUE(book.screenshot(shots[3], shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 150), 0xFFF0A0)) << "the time-up card";
  for (const char* event : {"MiniGame event Saved_btn", "MiniGame event Outro", "MiniGame event Correct",
                            "MiniGame event TimeUp", "MiniGame event OutGame", "StepByStep: all steps done"})
    EXPECT_NE(r.out.find(event), std::string::npos) << event;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
}

}  // namespace
