// Build a Word's check takes every tap a child makes on it while it is in
// sight, at 60 frames a second and on a slow device's 20. The activity
// ignores a tap on the check while one of its cues plays (the tile's knock
// as it lands in the gap); the check is in sight only while a tap on it is
// taken, whatever plays and however long the frames are.
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;

// The page's gap, its middle tile and its check once the gap is filled.
constexpr int kGapX = 240, kGapY = 100, kTileX = 230, kTileY = 210, kCheckX = 430, kCheckY = 140;
// The tile's knock as it lands in the gap.
const char* const kKnockStart = "StartAudio Data/DemoBook/Book/Activities/Sounds/act_drop.wav";

bool checkShown(const sbtest::Image& shot) {
  return bookrun::near(bookrun::colourAt(shot, 420, 130), 0x1E9632) &&
         bookrun::near(bookrun::colourAt(shot, 430, 148), 0xFFFFFF);
}

// The book opened on Build a Word at `fps` frames a second (`frameTimes`
// for the runner, "" for its own 60): the exit button skips the learning
// part, and the middle tile goes into the gap once the word was asked; its
// knock plays as the word is filled.
// A first run finds the frame the check first shows and what the child sees
// at each quarter second from then on; each later run, the same up to then,
// taps the check once at one of those quarter seconds, the first ones right
// after the knock. A tap on the check in sight is taken: the word is judged.
void everyQuarterSecondsTap(const std::string& frameTimes, int fps) {
  BookRun book;
  book.setFrameTimes(frameTimes);
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 4));
  const auto frame = [fps](double seconds) { return std::lround(seconds * fps); };
  std::vector<bookrun::Input> built = bookrun::tap(frame(1.7), bookrun::kExitX, bookrun::kExitY);
  bookrun::add(built, bookrun::stroke(frame(6.0), {{kTileX, kTileY}, {kGapX, kGapY}}));
  const long dropped = built.back().frame, quarter = fps / 4;
  constexpr int kTaps = 17;  // four seconds
  const long lastSeen = dropped + frame(1.0) + (kTaps - 1) * quarter;
  const bookrun::RunResult seen = book.run((int)lastSeen + 2, built, bookrun::everyFrame((int)dropped, (int)lastSeen));
  ASSERT_EQ(seen.exitCode, 0) << seen.err;
  long shown = -1;
  for (long f = dropped; f <= dropped + frame(1.0) && shown < 0; ++f) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot((int)f, shot));
    if (checkShown(shot)) shown = f;
  }
  ASSERT_GE(shown, 0) << "the check never showed after the gap was filled";
  // What the child sees as each tap comes: the frame before it.
  std::vector<bool> inSight;
  for (int k = 0; k < kTaps; ++k) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot((int)(shown + k * quarter), shot));
    inSight.push_back(checkShown(shot));
  }
  // The knock plays as the tile lands (a tap on the check then would be
  // ignored) and the check shows as it ends: the first taps come right on
  // the cue's end.
  const std::vector<double> knocks = bookrun::journalTimesOf(book.timedJournal(), kKnockStart);
  ASSERT_EQ(knocks.size(), 1u) << book.timedJournal();
  EXPECT_GE(knocks[0], (double)(dropped - 1) / fps);
  EXPECT_LT(knocks[0], (double)shown / fps) << "the check shows before the tile's knock";
  EXPECT_LT((double)shown / fps - knocks[0], 0.5) << "the first taps come well after the knock";
  int shownTaps = 0;
  for (bool s : inSight) shownTaps += s ? 1 : 0;
  EXPECT_GE(shownTaps, kTaps / 2) << "the check is hidden most of the time";

  for (int k = 0; k < kTaps; ++k) {
    // Each run starts from the same player data: none.
    std::filesystem::remove_all(book.work() + "players");
    const long tapAt = shown + 1 + k * quarter;
    std::vector<bookrun::Input> input = built;
    bookrun::add(input, bookrun::tap(tapAt, kCheckX, kCheckY));
    const bookrun::RunResult r = book.run((int)(tapAt + fps / 2), input, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string run = bookrun::runOf(book.usageLog(), "WB");
    ASSERT_FALSE(run.empty()) << book.usageLog();
    const int judged = bookrun::count(run, "CorrectAnswer") + bookrun::count(run, "WrongAnswer");
    // (A finger put down where no check shows may still lift off one that
    // came in under it meanwhile: the release judges the word.)
    if (inSight[(std::size_t)k]) {
      EXPECT_EQ(judged, 1) << "a tap on the check in sight, " << k * 0.25 << " s after it showed, was not taken";
    }
  }
}

TEST(CheckTapE2E, WordBuildersCheckTakesATapAtEveryQuarterSecondAt60FramesASecond) { everyQuarterSecondsTap("", 60); }

TEST(CheckTapE2E, WordBuildersCheckTakesATapAtEveryQuarterSecondAt20FramesASecond) { everyQuarterSecondsTap("50", 20); }

}  // namespace
