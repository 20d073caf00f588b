// What a child does on a slow device is not lost to its long frames: a quick
// stroke on Trace a Letter, its finger moved 10 px every 0.05 s, leaves its
// ink and traces the letter though several of its moves fall in one frame.
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bookrun::BookRun;

// The tracing page's "l": its stem down from the green dot at (240, 96) to
// the red one at (240, 173).
constexpr int kStemX = 240, kStemTop = 96, kStemFoot = 173;
const char* const kSounds = "StartAudio Data/DemoBook/Book/Activities/Sounds/";

int countBetween(const std::vector<double>& times, double from, double to) {
  int n = 0;
  for (double t : times) n += t >= from && t <= to ? 1 : 0;
  return n;
}

// The stroke's ink on the stem at a height.
bool inkAt(const sbtest::Image& shot, int y) { return bookrun::near(bookrun::colourAt(shot, kStemX, y), 0x285ADC, 40); }

TEST(SlowFramesE2E, AQuickTraceStrokeLeavesInkAndTracesTheLetterOnLongFrames) {
  // The book opened on the tracing page, which asks "l"; once the stroke is
  // asked for and shown, the finger goes down on the green dot and runs
  // down to the red one, 10 px every 0.05 s, and lifts. On frames of a
  // quarter second five of its moves fall in one frame; on frames of half a
  // second the whole stroke does.
  const struct {
    const char* frameTimes;
    double stroke;     // when the finger goes down, once the page takes strokes
    double midStroke;  // a frame's end while the finger is half way down (<0: none)
  } cases[] = {{"250", 20.0, 20.5}, {"500", 60.0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("frame times ") + c.frameTimes);
    BookRun book;
    book.setFrameTimes(c.frameTimes);
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 6));
    const auto point = [](int y) { return " " + std::to_string(kStemX) + " " + std::to_string(y); };
    std::vector<bookrun::Input> input = {bookrun::at(c.stroke, "touch-down" + point(kStemTop))};
    double t = c.stroke;
    for (int y = kStemTop; y < kStemFoot;) {
      y = std::min(y + 10, kStemFoot);
      t += 0.05;
      input.push_back(bookrun::at(t, "touch-move" + point(y)));
    }
    const double lifted = t + 0.05;
    input.push_back(bookrun::at(lifted, "touch-up" + point(kStemFoot)));
    std::vector<int> shots;
    if (c.midStroke > 0) shots.push_back((int)bookrun::frameAtSeconds(c.frameTimes, c.midStroke));
    const long end = bookrun::frameAtSeconds(c.frameTimes, lifted + 6.0);
    const bookrun::RunResult r = book.run((int)end, input, shots);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string run = bookrun::runOf(book.usageLog(), "LT");
    EXPECT_EQ(bookrun::count(run, "CorrectAnswer"), 1) << "the stroke did not trace the letter\n" << run;
    EXPECT_EQ(bookrun::count(run, "WrongAnswer"), 0) << run;
    // Its sounds: the stroke's ding once it reached the red dot, no "oops"
    // for a finger gone off the letter.
    const std::string journal = book.timedJournal();
    const auto started = [&](const char* sound) { return bookrun::journalTimesOf(journal, kSounds + std::string(sound)); };
    EXPECT_GE(countBetween(started("act_right.wav"), c.stroke, lifted + 1.0), 1) << "no ding for the stroke";
    EXPECT_EQ(countBetween(started("act_wrong.wav"), c.stroke, lifted + 2.0), 0) << "the stroke was judged off the letter";
    if (!shots.empty()) {
      sbtest::Image shot;
      ASSERT_TRUE(book.screenshot(shots[0], shot));
      EXPECT_TRUE(inkAt(shot, kStemTop + 4) && inkAt(shot, kStemTop + 36)) << "no ink behind the finger half way down";
      EXPECT_FALSE(inkAt(shot, kStemFoot - 6)) << "ink ahead of the finger";
    }
  }
}

}  // namespace
