// The demo book played at a person's pace on a slow device: every input is
// timed in seconds, with uneven gaps between the steps, and the frames take
// the long and uneven times of kUnevenFrames. The times of the book's own
// moments (an activity's start) are read from the usage log of a first run
// and the steps after them placed from there, as a person waits for what
// the page shows.
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include "BookDemo.h"
#include "ToyPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bookrun::activityStart;
using bookrun::at;
using bookrun::BookRun;
using bookrun::Input;
using bookrun::secondsOf;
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
  const double bc = secondsOf(probe.usageLog(), activityStart("BC"));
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
  const std::size_t start = log.find(activityStart("BC"));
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

// ---- the Learn spread -------------------------------------------------------------

// The time of the last input step, in seconds.
double lastInput(const std::vector<Input>& in) {
  double last = 0;
  for (const Input& i : in) last = std::max(last, i.seconds);
  return last;
}

// A finger moved along a straight line in `steps` steps, `every` seconds apart.
void lineAt(std::vector<Input>& in, double t, int x0, int y0, int x1, int y1, int steps, double every) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= steps; ++i) points.push_back({x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps});
  dragAt(in, t, points, every, every);
}

// A shake: the device tilted hard one way and the other, each tilt held
// longer than the longest frame (the sensor takes one sample a frame), then
// held still.
void shakeAt(std::vector<Input>& in, double t) {
  constexpr double kHold = 0.27;
  for (int i = 0; i < 6; ++i) in.push_back(at(t + kHold * i, i % 2 ? "tilt -12 12 0" : "tilt 12 -12 0"));
  in.push_back(at(t + kHold * 6, "tilt 0 0 0"));
}

// Shake and drag: the word on the left place of the ground into the first
// blank (`leftFirst`) or the second, the other word into the other blank,
// the check button pressed.
void shakeAnswerAt(std::vector<Input>& in, double t, bool leftFirst) {
  const std::pair<int, int> hop1 = {200, 160}, hop2 = {140, 100};
  auto blank = [](int b) { return std::pair<int, int>{bookrun::kShakeBlankX[b], bookrun::kShakeBlankY}; };
  dragAt(in, t, {{bookrun::kShakeLeftX, bookrun::kShakeWordY}, hop1, hop2, blank(leftFirst ? 0 : 1)}, 0.3, 0.25);
  dragAt(in, t + 2.7, {{bookrun::kShakeRightX, bookrun::kShakeWordY}, hop1, hop2, blank(leftFirst ? 1 : 0)}, 0.28, 0.2);
  tapAt(in, t + 6.1, kShakeCheckX + kShakeCheckSize / 2, kShakeCheckY + kShakeCheckSize / 2);
}

// An activity of the Learn spread as a person plays it: the moves, placed
// from the moment its start was logged (`t`, in seconds).
struct LearnActivity {
  const char* name;
  std::function<void(std::vector<Input>&, double t)> play;
  int rights;  // right answers the round asks
  // When set: called with the input before the activity and its start,
  // before its moves are placed (to learn what the run deals).
  std::function<void(const std::vector<Input>& before, double t)> deal = nullptr;
};

// A run of the book opened on the Learn spread's page `page` (from 1) with
// the input, on the uneven frames, up to `until` seconds: its usage log.
std::string learnRun(int page, const std::vector<Input>& in, double until) {
  BookRun run;
  EXPECT_TRUE(bookrun::titleStartingAt(run.work(), 2, page));
  run.setFrameTimes(bookrun::kUnevenFrames);
  const bookrun::RunResult r = run.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, until), in, {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return run.usageLog();
}

// The input that plays the activities in turn from page `page`: each one's
// moves placed from its start, read from the usage log of a run that
// played the ones before it.
void placeByStages(int page, const std::vector<LearnActivity>& activities, std::vector<Input>& in) {
  for (const LearnActivity& a : activities) {
    SCOPED_TRACE(a.name);
    const std::string log = learnRun(page, in, lastInput(in) + 40);
    const double t = secondsOf(log, activityStart(a.name));
    ASSERT_GT(t, 0) << a.name << " did not start. The log's activities, by frame:\n" << bookrun::activityRecords(log);
    if (a.deal) a.deal(in, t);
    if (testing::Test::HasFatalFailure()) return;
    a.play(in, t);
  }
}

// Each activity of the run answered wrong, then right, and finished.
void expectEachPlayedThrough(const std::string& log, const std::vector<LearnActivity>& activities) {
  for (const LearnActivity& a : activities) {
    SCOPED_TRACE(a.name);
    const std::string run = bookrun::runOf(log, a.name);
    ASSERT_FALSE(run.empty()) << log;
    const std::size_t wrong = run.find("WrongAnswer"), right = run.find("CorrectAnswer"), exit = run.find("ActivityExit");
    ASSERT_NE(wrong, std::string::npos) << run;
    ASSERT_NE(right, std::string::npos) << run;
    ASSERT_NE(exit, std::string::npos) << run;
    EXPECT_LT(wrong, right) << run;
    EXPECT_EQ(bookrun::count(run, "CorrectAnswer"), a.rights) << run;
    EXPECT_LT(run.rfind("CorrectAnswer"), exit) << run;
    // (No activity sets a score: a finished one leaves with reason 1, not
    // superseded (5) or by the exit button (3).)
    EXPECT_EQ(bookrun::count(run, "ActivityExit score=0 reason=1"), 1) << run;
  }
}

TEST(PersonPaceE2E, TheLearnSpreadsFirstActivitiesAtAPersonsPace) {
  // From the Learn spread's first page, shake and drag, the marksman, the
  // rope game and the word builder in turn, each played to its end: a wrong
  // answer, then the right one(s), with the seconds a child takes between
  // them. The last run plays them all, and the letter cart starts after them.
  bool shakeLeftFirst = true;  // which word the shake lays on the left: found below
  const std::vector<LearnActivity> activities = {
      {"S&D",
       [&](std::vector<Input>& in, double t) {
         shakeAt(in, t + 5.2);
         shakeAt(in, t + 9.1);  // again, in case the first came before the hint
         shakeAnswerAt(in, t + 14.3, shakeLeftFirst);
         shakeAnswerAt(in, t + 30.4, !shakeLeftFirst);
       },
       1,
       // The shake deals the words unseeded: a run whose first answer puts
       // the left word first shows whether that is the wrong order.
       [&](const std::vector<Input>& before, double t) {
         std::vector<Input> tried = before;
         shakeAt(tried, t + 5.2);
         shakeAt(tried, t + 9.1);
         shakeAnswerAt(tried, t + 14.3, true);
         const std::string dealt = bookrun::runOf(learnRun(1, tried, t + 25), "S&D");
         ASSERT_NE(dealt.find("Answer"), std::string::npos) << dealt;
         shakeLeftFirst = dealt.find("WrongAnswer") < dealt.find("CorrectAnswer");
       }},
      {"MS",  // the bow grabbed, moved to a target's row, pulled to the left edge, let go
       [](std::vector<Input>& in, double t) {
         dragAt(in, t + 12.2, {{50, 140}, {60, 60}, {30, 60}}, 0.3, 0.35);
         dragAt(in, t + 26.5, {{50, 140}, {60, 200}, {30, 200}}, 0.32, 0.3);
       },
       1},
      {"ZRT",  // "dish" cut, then "fish"
       [](std::vector<Input>& in, double t) {
         lineAt(in, t + 10.4, 210, 80, 270, 80, 3, 0.2);
         lineAt(in, t + 21.7, 60, 80, 120, 80, 3, 0.22);
       },
       1},
      {"WB",  // after its learning part, "d_g": "u" (wrong), "o"; then "c_p": "u"; each checked
       [](std::vector<Input>& in, double t) {
         const double drags[] = {t + 38.2, t + 50.5, t + 66.3};
         const int tiles[] = {290, 170, 230};
         for (int i = 0; i < 3; ++i) {
           dragAt(in, drags[i], {{tiles[i], 210}, {255, 150}, {240, 100}}, 0.3, 0.2);
           tapAt(in, drags[i] + 3.4, 430, 140);
         }
       },
       2},
  };
  std::vector<Input> in;
  placeByStages(1, activities, in);
  if (HasFatalFailure()) return;

  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 1));
  book.setFrameTimes(bookrun::kUnevenFrames);
  const bookrun::RunResult r = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, lastInput(in) + 12), in, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectEachPlayedThrough(book.usageLog(), activities);
  EXPECT_FALSE(bookrun::runOf(book.usageLog(), "DD").empty()) << book.usageLog();
  EXPECT_EQ(bookrun::failureLines(r.out), "");
}

TEST(PersonPaceE2E, TheLearnSpreadsLastActivitiesAtAPersonsPaceThenTheTale) {
  // From the letter cart's page (the book's level as it starts there), the
  // cart, letter tracing and the end-of-book quiz, each played to its end as
  // above; after the quiz the book turns to the Tale spread (read before Play).
  const std::vector<LearnActivity> activities = {
      {"DD",  // the cart slid right under "oa" (wrong), left in the middle under "ai"; the right key under "oa"
       [](std::vector<Input>& in, double t) {
         lineAt(in, t + 7.6, 225, 247, 329, 247, 4, 0.1);
         in.push_back(at(t + 55.4, "buttons 4"));
         in.push_back(at(t + 55.75, "buttons 0"));
       },
       2},
      {"LT",  // "t" (after the cart): two tries off its first stroke, then both traced (wrong); the next letter traced
       [](std::vector<Input>& in, double t) {
         dragAt(in, t + 14.2, {{240, 96}, {240, 100}, {240, 104}, {300, 110}}, 0.28, 0.2);
         dragAt(in, t + 16.9, {{240, 96}, {240, 102}, {300, 112}}, 0.3, 0.25);
         lineAt(in, t + 19.6, 240, 96, 240, 173, 20, 0.05);
         lineAt(in, t + 25.5, 210, 121, 262, 121, 20, 0.06);
         lineAt(in, t + 36.3, 240, 96, 240, 173, 20, 0.05);
         lineAt(in, t + 42.1, 210, 121, 262, 121, 20, 0.06);
       },
       1},
      {"EOB",  // "frog" tapped, then "duck"
       [](std::vector<Input>& in, double t) {
         tapAt(in, t + 3.3, 240, 190);
         tapAt(in, t + 8.6, 80, 190, 0.2);
       },
       1},
  };
  std::vector<Input> in;
  placeByStages(5, activities, in);
  if (HasFatalFailure()) return;

  const int last = (int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, lastInput(in) + 12);
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 5));
  book.setFrameTimes(bookrun::kUnevenFrames);
  const bookrun::RunResult r = book.run(last + 1, in, {last});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectEachPlayedThrough(book.usageLog(), activities);
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(last, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 15) << "the Tale spread after the quiz";
  EXPECT_EQ(bookrun::failureLines(r.out), "");
}

}  // namespace
