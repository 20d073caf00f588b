// Build a Word's check takes every tap a child makes on it while it is in
// sight, at 60 frames a second and on a slow device's 20. The activity
// ignores a tap on the check while one of its cues plays (the tile's knock,
// the prompt spoken again after a while without an answer); the check is in
// sight only while a tap on it is taken, whatever plays and however long the
// frames are.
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
// The prompt, spoken when the word is asked and again when no answer came
// for a while.
const char* const kPromptStart = "StartAudio Data/DemoBook/Book/Activities/Sounds/act_prompt.wav";

bool checkShown(const sbtest::Image& shot) {
  return bookrun::near(bookrun::colourAt(shot, 420, 130), 0x1E9632) &&
         bookrun::near(bookrun::colourAt(shot, 430, 148), 0xFFFFFF);
}

// The book opened on Build a Word at `fps` frames a second (`frameTimes`
// for the runner, "" for its own 60): the exit button skips the learning
// part, and the middle tile goes into the gap some eight seconds after the
// word was asked, so that the prompt, spoken again when ten seconds have
// gone by without an answer, comes while the check is up.
// A first run finds the frame the check first shows and what the child sees
// at each quarter second from then on; each later run, the same up to then,
// taps the check once at one of those quarter seconds. A tap on the check in
// sight is taken: the word is judged.
void everyQuarterSecondsTap(const std::string& frameTimes, int fps) {
  BookRun book;
  book.setFrameTimes(frameTimes);
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 4));
  const auto frame = [fps](double seconds) { return std::lround(seconds * fps); };
  std::vector<bookrun::Input> built = bookrun::tap(frame(1.7), bookrun::kExitX, bookrun::kExitY);
  bookrun::add(built, bookrun::stroke(frame(11.5), {{kTileX, kTileY}, {kGapX, kGapY}}));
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
  // The prompt is spoken again while the taps come: a cue plays then.
  bool reminded = false;
  for (double t : bookrun::journalTimesOf(book.timedJournal(), kPromptStart))
    reminded = reminded || (t > (double)shown / fps && t < (double)(shown + (kTaps - 1) * quarter) / fps);
  ASSERT_TRUE(reminded) << "no prompt spoken again while the check is up; the taps meet no cue";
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
