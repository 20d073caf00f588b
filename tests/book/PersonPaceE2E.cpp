// The demo book played at a person's pace on a slow device: every input is
// timed in seconds, with uneven gaps between the steps, and the frames take
// the long and uneven times of kUnevenFrames. The times of the book's own
// moments (an activity's start) are read from the usage log of an earlier
// run and the steps after them placed from there, as a person waits for
// what the page shows. The book is played in four parts, each from the
// page the one before it ends on (the book's configuration starts there),
// run side by side: the story pages and River2's choice, the Learn spread's
// first four activities, its last three and the story's end, and the Play
// spread until the book is back at its first page. Each part sees its pages
// in reading order and ends on the next part's first page, so together they
// hold the whole book's order; one run from the book's start would take
// the time of all the parts and of the runs that place their steps.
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

// The time of the last input step, in seconds.
double lastInput(const std::vector<Input>& in) {
  double last = 0;
  for (const Input& i : in) last = std::max(last, i.seconds);
  return last;
}

// The frame whose end first reaches each of the run times.
std::vector<int> framesAt(const std::vector<double>& times) {
  std::vector<int> frames;
  for (double t : times) frames.push_back((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, t));
  return frames;
}

// The pages a run's screenshots at `times` show, in order, each change once.
std::vector<int> pagesSeen(const BookRun& book, const std::vector<double>& times) {
  return bookrun::pagesSeen(book, framesAt(times));
}

// A screenshot each second of a run up to `until`, and at `more`.
std::vector<double> everySecond(double until, std::vector<double> more = {}) {
  for (double t = 1; t < until; t += 1) more.push_back(t);
  std::sort(more.begin(), more.end());
  return more;
}

// Where a run opens the book: page `page` (from 1) of spread `spread`, or the
// book's own first page when `spread` is negative.
struct Opening {
  int spread = -1, page = 1;
};

// A BookRun of a fresh player, on the uneven frames, opening the book there.
void prepare(BookRun& run, const Opening& from) {
  if (from.spread >= 0) {
    EXPECT_TRUE(bookrun::titleStartingAt(run.work(), from.spread, from.page));
  }
  run.setFrameTimes(bookrun::kUnevenFrames);
}

// A run of the book from `from` with the input, up to `until` seconds: its usage log.
std::string stageRun(const Opening& from, const std::vector<Input>& in, double until) {
  BookRun run;
  prepare(run, from);
  const bookrun::RunResult r = run.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, until), in, {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return run.usageLog();
}

// ---- the story pages ----------------------------------------------------------------

// Meadow1's reading stopped by a key, its arrow; Meadow2's toy dragged
// against the right wall and held, flung to the top left, photographed;
// River1's arrow once it has been read. From the book's start.
void storyPages(std::vector<Input>& in) {
  in.push_back(at(2.3, "buttons 1"));
  in.push_back(at(2.45, "buttons 0"));
  tapAt(in, 3.4, kNextX, kNextY);
  const int restY = kToyFloorY - kToySize / 2, startX = kToyStartX + kToySize / 2;
  dragAt(in, 7.1, {{startX, restY}, {startX + 1, restY}, {300, 170}, {390, 140}, {460, 130}, {479, 130}}, 0.21, 1.6);
  dragAt(in, 11.8, {{456, restY}, {300, 90}, {120, 40}, {0, 30}}, 0.03, 0.02);
  tapAt(in, 15.3, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2);
  tapAt(in, 18.2, kNextX, kNextY);
  tapAt(in, 27.9, kNextX, kNextY, 0.2);
}
// Run times within storyPages' visits, and the page each shows: Meadow1,
// Meadow2 (the toy resting, dragged, flung, photographed), and River1 just
// before River2's binary choice starts at `choice`.
std::vector<double> storyTimes(double choice) { return {3.0, 6.8, 8.5, 14.9, 17.9, choice - 0.5}; }
const int kStoryPages[] = {0, 1, 1, 1, 1, 2};

// The screenshots of the story pages (taken at storyTimes) show each page
// in turn and the toy the whole of Meadow2's visit; its photo was saved
// with the toy in it.
void expectStoryPages(const BookRun& book, const bookrun::RunResult& r, double choice) {
  const std::vector<double> times = storyTimes(choice);
  const std::vector<int> shots = framesAt(times);
  sbtest::Image shot;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot)) << times[i];
    EXPECT_EQ(bookrun::pageShown(shot), kStoryPages[i]) << "at " << times[i] << " s";
    if (kStoryPages[i] == 1) {
      EXPECT_TRUE(toySeen(shot)) << "the toy at " << times[i] << " s";
    }
  }
  EXPECT_NE(r.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << r.out;
  sbtest::Image photo;
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
  EXPECT_TRUE(toySeen(photo)) << "the photo has the toy";
}

// ---- the activities -------------------------------------------------------------------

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

// The level a run's usage-log record (an activity's start) names.
std::string levelOf(const std::string& log, std::size_t record) {
  const std::size_t at = log.find("level=\"", record);
  if (at == std::string::npos) return "";
  return log.substr(at + 7, log.find('"', at + 7) - at - 7);
}

// An activity of the book as a person plays it: the moves, placed from the
// moment its start was logged (`t`, in seconds) at the book's reading level
// (`level`, as the start's record names it).
struct Activity {
  const char* name;
  std::function<void(std::vector<Input>&, double t, const std::string& level)> play;
  int rights;  // right answers the round asks
  // When set: called with the input before the activity and its start,
  // before its moves are placed (to learn what the run deals).
  std::function<void(const std::vector<Input>& before, double t)> deal = nullptr;
};

// The input that plays the activities in turn in runs from `from`: each
// one's moves placed from its start, read from the usage log of a run that
// played the ones before it. The starts, in seconds.
std::vector<double> placeByStages(const Opening& from, const std::vector<Activity>& activities, std::vector<Input>& in) {
  std::vector<double> starts;
  for (const Activity& a : activities) {
    SCOPED_TRACE(a.name);
    const std::string log = stageRun(from, in, lastInput(in) + 40);
    const std::string started = activityStart(a.name);
    const double t = secondsOf(log, started);
    EXPECT_GT(t, 0) << a.name << " did not start. The log's activities, by frame:\n" << bookrun::activityRecords(log);
    if (t <= 0) return starts;
    if (a.deal) a.deal(in, t);
    if (testing::Test::HasFailure()) return starts;
    a.play(in, t, levelOf(log, log.find(started)));
    starts.push_back(t);
  }
  return starts;
}

// Each activity of the run answered wrong, then right, and finished.
void expectEachPlayedThrough(const std::string& log, const std::vector<Activity>& activities) {
  for (const Activity& a : activities) {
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

// River2's binary choice: the cards after the prompt, the wrong one
// (right), then the right one (left).
Activity binaryChoice() {
  return {"BC",
          [](std::vector<Input>& in, double t, const std::string&) {
            tapAt(in, t + 5.6, 350, 160, 0.12);
            tapAt(in, t + 9.4, 130, 160, 0.18);
          },
          1};
}

// Shake and drag deals its words unseeded: which word the shake lays on the
// left place, learnt by a run from `from` whose first answer puts the left
// word first (the usage log says whether that is the wrong order).
struct ShakeDeal {
  Opening from;
  bool leftFirst = true;
};

// The Learn spread's first four activities: shake and drag, the marksman,
// the rope game and the word builder.
std::vector<Activity> learnFirstActivities(ShakeDeal& deal) {
  return {
      {"S&D",
       [&deal](std::vector<Input>& in, double t, const std::string&) {
         shakeAt(in, t + 5.2);
         shakeAt(in, t + 9.1);  // again, in case the first came before the hint
         shakeAnswerAt(in, t + 14.3, deal.leftFirst);
         shakeAnswerAt(in, t + 30.4, !deal.leftFirst);
       },
       1,
       [&deal](const std::vector<Input>& before, double t) {
         std::vector<Input> tried = before;
         shakeAt(tried, t + 5.2);
         shakeAt(tried, t + 9.1);
         shakeAnswerAt(tried, t + 14.3, true);
         const std::string dealt = bookrun::runOf(stageRun(deal.from, tried, t + 25), "S&D");
         ASSERT_NE(dealt.find("Answer"), std::string::npos) << dealt;
         deal.leftFirst = dealt.find("WrongAnswer") < dealt.find("CorrectAnswer");
       }},
      {"MS",  // the bow grabbed, moved to a target's row, pulled to the left edge, let go
       [](std::vector<Input>& in, double t, const std::string&) {
         dragAt(in, t + 12.2, {{50, 140}, {60, 60}, {30, 60}}, 0.3, 0.35);
         dragAt(in, t + 26.5, {{50, 140}, {60, 200}, {30, 200}}, 0.32, 0.3);
       },
       1},
      {"ZRT",  // "dish" cut, then "fish"
       [](std::vector<Input>& in, double t, const std::string&) {
         lineAt(in, t + 10.4, 210, 80, 270, 80, 3, 0.2);
         lineAt(in, t + 21.7, 60, 80, 120, 80, 3, 0.22);
       },
       1},
      // After its learning part, a tile dragged into each word's gap and
      // checked: the first word's first tile (wrong), then its middle one,
      // and each other word's middle one (the right tile of every word, a
      // word pair's two-letter tile as well), in whatever order the page
      // deals them.
      {"WB",
       [](std::vector<Input>& in, double t, const std::string&) {
         const double drags[] = {t + 38.2, t + 50.5, t + 66.3, t + 82.0};
         const int tiles[] = {170, 230, 230, 230};
         for (int i = 0; i < 4; ++i) {
           dragAt(in, drags[i], {{tiles[i], 210}, {255, 150}, {245, 100}}, 0.3, 0.2);
           tapAt(in, drags[i] + 3.4, 430, 140);
         }
       },
       3},
  };
}

// The letter cart deals its right tile where the generator draws it, anew
// at each asking: the places (1 to 3 from the left; the cart starts each
// asking under 2) the cart goes to at its three askings, the first answered
// wrong and the others right, learnt by runs from `from` that play the
// askings before as the test does.
struct CartDeal {
  Opening from;
  std::vector<int> places;
};

// The cart moved at its askings: along the strip at the first two, by the
// buttons at the third.
void cartMoves(std::vector<Input>& in, double t, const std::vector<int>& places) {
  const double slides[] = {t + 7.6, t + 37.7};
  for (std::size_t k = 0; k < 2 && k < places.size(); ++k)
    if (places[k] != 2) lineAt(in, slides[k], 225, 247, 225 + 104 * (places[k] - 2), 247, 4, 0.1);
  if (places.size() > 2 && places[2] != 2) {
    in.push_back(at(t + 67.4, places[2] == 1 ? "buttons 8" : "buttons 4"));
    in.push_back(at(t + 67.75, "buttons 0"));
  }
}

// The Learn spread's last three: the letter cart, letter tracing and the
// end-of-book quiz.
std::vector<Activity> learnLastActivities(CartDeal& cart) {
  return {
      {"DD",  // the cart moved off the right tile (wrong), then under it twice (right)
       [&cart](std::vector<Input>& in, double t, const std::string&) { cartMoves(in, t, cart.places); },
       2,
       [&cart](const std::vector<Input>& before, double t) {
         // Each asking judged before the next one's move.
         const double judgedBy[] = {t + 37.2, t + 67.0, t + 100.0};
         cart.places.clear();
         const auto tried = [&](int place) {
           std::vector<Input> in = before;
           std::vector<int> with = cart.places;
           with.push_back(place);
           cartMoves(in, t, with);
           return bookrun::runOf(stageRun(cart.from, in, judgedBy[cart.places.size()]), "DD");
         };
         const std::vector<bool> first = bookrun::answersOf(tried(3));
         ASSERT_FALSE(first.empty()) << "the cart's first asking was not judged";
         cart.places.push_back(first[0] ? 1 : 3);
         for (std::size_t asking = 1; asking < 3; ++asking) {
           const int place = bookrun::rightPlaceOfCart(asking, tried);
           ASSERT_NE(place, 0) << "the cart's asking " << asking + 1 << " was not judged";
           cart.places.push_back(place);
         }
       }},
      {"LT",  // two tries off the first stroke, then both strokes of "t" (wrong); then "t" traced again
       [](std::vector<Input>& in, double t, const std::string&) {
         dragAt(in, t + 14.2, {{240, 96}, {240, 100}, {240, 104}, {300, 110}}, 0.28, 0.2);
         dragAt(in, t + 16.9, {{240, 96}, {240, 102}, {300, 112}}, 0.3, 0.25);
         lineAt(in, t + 19.6, 240, 96, 240, 173, 20, 0.05);
         lineAt(in, t + 25.5, bookrun::kTracingTBarX0, bookrun::kTracingTBarY, bookrun::kTracingTBarX1, bookrun::kTracingTBarY, 20, 0.06);
         dragAt(in, t + 36.3, bookrun::tracingTStem(), 0.05, 0.05);
         lineAt(in, t + 42.1, bookrun::kTracingTBarX0, bookrun::kTracingTBarY, bookrun::kTracingTBarX1, bookrun::kTracingTBarY, 20, 0.06);
       },
       1},
      {"EOB",  // "frog" tapped, then "duck"
       [](std::vector<Input>& in, double t, const std::string&) {
         tapAt(in, t + 3.3, 240, 190);
         tapAt(in, t + 8.6, 80, 190, 0.2);
       },
       1},
  };
}

// ---- the Play spread ------------------------------------------------------------------

// Run times of the Play spread's games, from placePlaySpread.
struct PlayTimes {
  double robot, zeroGravity, close, end;
};

// The Play spread played from its first page, shown by `t`: a crayon stroke
// and the check mark, the arrow; the robot puzzle closed by its button; the
// zero-gravity hand moved right by the game's key 1 (the Up key) and back
// by its key 2 until the time is up, then Close; the stones tapped in order.
PlayTimes placePlaySpread(std::vector<Input>& in, double t) {
  dragAt(in, t + 8.2, {{80, 100}, {100, 110}, {120, 120}, {160, 100}}, 0.09, 0.05);
  tapAt(in, t + 10.9, 264, 54);
  tapAt(in, t + 14.6, kNextX, kNextY);
  tapAt(in, t + 22.3, 398, 256);
  const double play3 = t + 31.0;
  in.push_back(at(play3 + 3.2, "buttons 1"));
  in.push_back(at(play3 + 4.9, "buttons 0"));
  in.push_back(at(play3 + 9.6, "buttons 2"));
  in.push_back(at(play3 + 10.8, "buttons 0"));
  // The game's minute and the seconds its stars add are over by then.
  const double close = play3 + 110;
  tapAt(in, close, 454, 44);
  for (int i = 0; i < 3; ++i) tapAt(in, close + 9.5 + 1.7 * i + 0.3 * (i % 2), 168 + 90 * i, 198);
  return {t + 21.5, play3 + 2, close, close + 18};
}

// Each game of the Play spread played to its end, in the runner's output.
void expectGamesPlayed(const std::string& out) {
  for (const char* event : {"MiniGame event Saved_btn", "MiniGame event Outro", "MiniGame event Correct",
                            "MiniGame event TimeUp", "MiniGame event OutGame", "StepByStep: all steps done"})
    EXPECT_NE(out.find(event), std::string::npos) << event;
}

// ---- the runs: the book in four parts -------------------------------------------------

TEST(PersonPaceE2E, TheStoryPagesTheToyAndTheFirstActivityAtAPersonsPace) {
  // From the book's first page: the story pages, then River2's binary choice
  // answered wrong and then right, each card tapped a few seconds after the
  // last; the book then turns to the Learn spread, where the next part begins.
  std::vector<Input> in;
  storyPages(in);
  const std::vector<Activity> activities = {binaryChoice()};
  const std::vector<double> starts = placeByStages({}, activities, in);
  if (HasFailure()) return;

  BookRun book;
  prepare(book, {});
  const double until = lastInput(in) + 10;
  const std::vector<double> times = everySecond(until, storyTimes(starts[0]));
  const bookrun::RunResult r = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, until), in, framesAt(times));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pagesSeen(book, times), bookrun::readingOrder(0, 4));
  expectStoryPages(book, r, starts[0]);
  expectEachPlayedThrough(book.usageLog(), activities);
  EXPECT_EQ(bookrun::activitiesStarted(book.usageLog()), (std::vector<std::string>{"BC", "S&D"})) << book.usageLog();
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  bookrun::expectWithTheNarration(book);
}

TEST(PersonPaceE2E, TheLearnSpreadsFirstActivitiesAtAPersonsPaceAndTheLevelTheyLeaveIsSaved) {
  // From the Learn spread's first page, shake and drag, the marksman, the
  // rope game and the word builder in turn, each played to its end: a wrong
  // answer, then the right one(s), with the seconds a child takes between
  // them. The last run plays them all, and the letter cart starts after them.
  const Opening learn = {2, 1};
  ShakeDeal deal{learn};
  const std::vector<Activity> activities = learnFirstActivities(deal);
  std::vector<Input> in;
  placeByStages(learn, activities, in);
  if (HasFailure()) return;

  BookRun book;
  prepare(book, learn);
  const double until = lastInput(in) + 12;
  const std::vector<double> times = everySecond(until);
  const bookrun::RunResult r = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, until), in, framesAt(times));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = book.usageLog();
  EXPECT_EQ(pagesSeen(book, times), bookrun::readingOrder(4, 8));
  expectEachPlayedThrough(log, activities);
  std::vector<std::string> names;
  for (const Activity& a : activities) names.push_back(a.name);
  names.push_back("DD");
  EXPECT_EQ(bookrun::activitiesStarted(log), names) << log;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  bookrun::expectWithTheNarration(book);

  // The save file keeps the progress: the wrong answers moved the book's
  // level, and the book started again (on the Learn spread, where its
  // configuration opens it) asks shake and drag at the level they left it
  // at, not at the one the first run asked it at.
  const std::string leftAt = levelOf(log, log.rfind("ActivityStart"));
  ASSERT_NE(leftAt, levelOf(log, log.find("ActivityStart"))) << "the answers moved the level: " << log;
  const bookrun::RunResult second = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, 8), {}, {});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::string secondLog = book.usageLog().substr(log.size());
  const std::size_t shake = secondLog.find(activityStart("S&D"));
  ASSERT_NE(shake, std::string::npos) << secondLog;
  EXPECT_EQ(levelOf(secondLog, shake), leftAt) << secondLog;
}

TEST(PersonPaceE2E, TheLearnSpreadsLastActivitiesAtAPersonsPaceThenTheStorysEnd) {
  // From the letter cart's page (the book's level as it starts there), the
  // cart, letter tracing and the end-of-book quiz, each played to its end as
  // above; after the quiz the book turns to the story's end (read before
  // Play), each page turned by its arrow once it has been read (the arrow
  // waits for the reading), until the Play spread's first page shows.
  const Opening cart = {2, 5};
  CartDeal deal{cart, {}};
  const std::vector<Activity> activities = learnLastActivities(deal);
  std::vector<Input> in;
  placeByStages(cart, activities, in);
  if (HasFailure()) return;
  const double quizDone = lastInput(in);
  const double taleTurns[] = {quizDone + 12.9, quizDone + 23.2, quizDone + 34.1};
  for (double turn : taleTurns) tapAt(in, turn, kNextX, kNextY, 0.17);

  BookRun book;
  prepare(book, cart);
  const double until = taleTurns[2] + 9;
  const std::vector<double> times = everySecond(until);
  const bookrun::RunResult r = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, until), in, framesAt(times));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pagesSeen(book, times), bookrun::readingOrder(8, 11));
  expectEachPlayedThrough(book.usageLog(), activities);
  EXPECT_EQ(bookrun::activitiesStarted(book.usageLog()), (std::vector<std::string>{"DD", "LT", "EOB"}))
      << book.usageLog();
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  bookrun::expectWithTheNarration(book);
}

TEST(PersonPaceE2E, ThePlaySpreadsGamesAtAPersonsPaceUntilTheBookIsBackAtItsStart) {
  // From the Play spread's first page, each game played or closed; after
  // the last the book goes back to its first page, and the child leaves.
  BookRun book;
  prepare(book, {3, 1});
  std::vector<Input> in;
  const PlayTimes t = placePlaySpread(in, 0);
  const double leave = t.end + 3;
  in.push_back(at(leave, "exit"));
  const std::vector<double> marks = {7.5, t.robot, t.zeroGravity, t.close - 1, t.close + 8};
  const std::vector<double> times = everySecond(leave, marks);
  const bookrun::RunResult r = book.run((int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, leave + 2), in, framesAt(times));
  ASSERT_EQ(r.exitCode, 0) << r.err;

  EXPECT_EQ(pagesSeen(book, times), bookrun::readingOrder(11, 0));
  const int pages[] = {11, 12, 13, 13, 14};
  const std::vector<int> shots = framesAt(marks);
  sbtest::Image shot;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot)) << marks[i];
    EXPECT_EQ(bookrun::pageShown(shot), pages[i]) << "at " << marks[i] << " s";
  }
  ASSERT_TRUE(book.screenshot(shots[3], shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 150), 0xFFF0A0)) << "the time-up card";
  expectGamesPlayed(r.out);
  EXPECT_NE(book.usageLog().find("TitleExit reason=0"), std::string::npos) << book.usageLog();
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  bookrun::expectWithTheNarration(book);
}

}  // namespace
