// River1's pencil and the drawing popup end to end, in each of its modes:
// the reading level picks free drawing (level 3) or a word to trace (level 1
// "bbb", level 2 "bat"). The popup opens over the book with its card and
// canvas, ink lands on the canvas where the finger goes (along the letter's
// current stroke in the word modes), and the popup closes by its exit
// button, or by itself once every stroke of the word is traced.
#include "BookDemo.h"
#include "DrawingPage.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using bookrun::BookRun;
using bookrun::Input;

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string at(const char* command, int x, int y) {
  return std::string(command) + " " + std::to_string(x) + " " + std::to_string(y);
}

// The points along `s` (through its bends) at most 6 pixels apart, for
// `part` of its length (1: to its end).
std::vector<std::pair<int, int>> along(const bookdemo::Stroke& s, float part) {
  const std::vector<std::pair<float, float>> corners = bookdemo::StrokePoints(s);
  float total = 0;
  for (std::size_t k = 1; k < corners.size(); ++k)
    total += std::hypot(corners[k].first - corners[k - 1].first, corners[k].second - corners[k - 1].second);
  const int steps = std::max(1, (int)std::ceil(total * part / 6));
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i <= steps; ++i) {
    float d = total * part * (float)i / (float)steps;
    std::size_t k = 1;
    for (; k + 1 < corners.size(); ++k) {
      const float len = std::hypot(corners[k].first - corners[k - 1].first, corners[k].second - corners[k - 1].second);
      if (d <= len) break;
      d -= len;
    }
    const float len = std::max(1e-3f, std::hypot(corners[k].first - corners[k - 1].first,
                                                  corners[k].second - corners[k - 1].second));
    const float t = std::min(1.0f, d / len);
    out.push_back({(int)std::lround(corners[k - 1].first + (corners[k].first - corners[k - 1].first) * t),
                   (int)std::lround(corners[k - 1].second + (corners[k].second - corners[k - 1].second) * t)});
  }
  return out;
}

// A finger put down at the start of `s` and moved along it, one point of
// `along` every second frame, for `part` of its length; lifted `liftAfter`
// frames after the last move (never when negative). Returns the frame of
// the last move.
long trace(std::vector<Input>& in, long frame, const bookdemo::Stroke& s, float part, int liftAfter) {
  const std::vector<std::pair<int, int>> points = along(s, part);
  in.push_back({frame, at("touch-down", points[0].first, points[0].second)});
  for (std::size_t i = 1; i < points.size(); ++i) {
    frame += 2;
    in.push_back({frame, at("touch-move", points[i].first, points[i].second)});
  }
  if (liftAfter >= 0) in.push_back({frame + liftAfter, at("touch-up", points.back().first, points.back().second)});
  return frame;
}

// The same by a person's hand: put down a little off the start, moves of
// uneven length (up to 14 pixels) that wander up to 3 pixels off the line,
// one to five frames apart, a pause at the end before the finger lifts.
// `seed` varies the hand. Returns the frame of the lift.
long traceByHand(std::vector<Input>& in, long frame, const bookdemo::Stroke& s, unsigned seed) {
  std::vector<std::pair<int, int>> fine = along(s, 1.0f);
  // Finer points to pick uneven steps from.
  std::vector<std::pair<int, int>> points;
  for (std::size_t i = 0; i + 1 < fine.size(); ++i)
    for (int k = 0; k < 3; ++k)
      points.push_back({fine[i].first + (fine[i + 1].first - fine[i].first) * k / 3,
                        fine[i].second + (fine[i + 1].second - fine[i].second) * k / 3});
  points.push_back(fine.back());
  unsigned r = seed * 2654435761u + 1;
  const auto next = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return (int)((r >> 16) % (unsigned)n);
  };
  const auto wobble = [&](std::pair<int, int> p) { return std::make_pair(p.first + next(7) - 3, p.second + next(7) - 3); };
  const auto down = wobble(points[0]);
  in.push_back({frame, at("touch-down", down.first, down.second)});
  std::pair<int, int> last = down;
  for (std::size_t i = 1 + (std::size_t)next(3); i < points.size(); i += 1 + (std::size_t)next(7)) {
    frame += 1 + next(5);
    last = wobble(points[i]);
    in.push_back({frame, at("touch-move", last.first, last.second)});
  }
  frame += 1 + next(5);
  last = points.back();
  in.push_back({frame, at("touch-move", last.first, last.second)});
  frame += 20 + next(30);
  in.push_back({frame, at("touch-up", last.first, last.second)});
  return frame;
}

bool inky(std::uint32_t c) {
  const int r = (int)(c >> 16) & 0xFF, b = (int)c & 0xFF;
  return b > r + 60;
}

// The level is tapped once River1 has read itself aloud, the pencil once
// the level's text has been read.
constexpr long kLevelTap = 400, kPencilTap = 640, kDraw = 740;
// Where the sounds the input waits on start, in runs opened on River1: its
// narration at its start level (2, a new player's), and the chosen level's
// as its tap changes it.
constexpr long kRiverRead = 7, kLevelRead = kLevelTap + 1;

class DrawingE2E : public testing::Test {
protected:
  // River1 open and read aloud, the level set, the popup opened, then
  // `drawing`: the run's stages. The level's tap is written for River1's
  // narration; the pencil and `drawing` for the chosen level's (for River1's
  // own when the level stays 2).
  static std::vector<bookrun::Stage> openAt(int level, const std::vector<Input>& drawing) {
    std::vector<Input> pencil = bookrun::tap(kPencilTap, bookdemo::kPencilX + 20, bookdemo::kPencilY + 20);
    add(pencil, drawing);
    bookrun::Stage river = {"River1 read aloud", bookrun::soundStart("1_1_Level2_Story_TXT.wav"), kRiverRead,
                            bookrun::tap(kLevelTap, bookdemo::LevelButtonX(level) + 20, bookdemo::kLevelButtonY + 20),
                            true};
    if (level == 2) {
      add(river.input, pencil);
      return {river};
    }
    const std::string read = "1_1_Level" + std::to_string(level) + "_Story_TXT.wav";
    return {river, {"River1's level " + std::to_string(level) + " read", bookrun::soundStart(read), kLevelRead, pencil, true}};
  }

  // The book opened on River1 and played through `stages` for `frames`
  // frames, with the screenshots `shots`: both written for the last stage
  // and moved with it (bookrun::runStaged).
  static bookrun::StagedRun played(const std::vector<bookrun::Stage>& stages, int frames, const std::vector<int>& shots) {
    return bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
      if (!bookrun::titleStartingAt(book.work(), 1, 1)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
      std::vector<int> at;
      for (int f : shots) at.push_back(f + (int)moved.back());
      return book.run(frames + (int)moved.back(), bookrun::placed(stages, moved), at);
    });
  }
};

TEST_F(DrawingE2E, EachModeDrawsInkOnTheCanvasAndTheExitButtonClosesThePopup) {
  // Free drawing anywhere on the canvas; the word modes along the first
  // stroke of the word's first letter, whose letters' tints tell the word:
  // "bbb" or "bat".
  struct Case {
    int level;
    const char* word;  // null: no letters (free drawing)
  };
  // A point of the guide of `letter` at `index` in the word, off its other
  // strokes: the stem of a "b" or a "t", the left of an "a"'s bowl.
  const auto guideAt = [](int index, char letter) {
    const float x = letter == 't' ? 44 : 30, y = letter == 't' ? 50 : 70;
    const bookdemo::Stroke p = bookdemo::StrokeOnScreen(index, {x, y, x, y});
    return std::make_pair((int)p.x0, (int)p.y0);
  };
  const std::uint32_t card = bookdemo::kDrawCardColour;
  // A letter's guide over the card, as the screen shows it.
  const auto tinted = [card](char letter) {
    const std::uint32_t g = bookdemo::LetterGuideColour(letter);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned over = (g >> shift) & 0xFF, under = (card >> shift) & 0xFF;
      out |= ((over * bookdemo::kGuideAlpha + under * (255u - bookdemo::kGuideAlpha)) / 255u) << shift;
    }
    return out;
  };
  for (const Case& c : {Case{3, nullptr}, Case{1, "bbb"}, Case{2, "bat"}}) {
    SCOPED_TRACE("reading level " + std::to_string(c.level));
    std::vector<Input> in;
    // Free drawing down the canvas; a word along its first stroke, a third
    // of it. The finger stays down for the screenshot: a word mode wipes
    // the ink of a stroke left unfinished when the finger lifts.
    const bookdemo::Stroke line =
        c.word ? bookdemo::StrokeOnScreen(0, bookdemo::LetterStrokes(c.word[0])[0]) : bookdemo::Stroke{250, 100, 250, 164};
    const float part = c.word ? 1.0f / 3 : 36.0f / 64;
    const long drawn = trace(in, kDraw, line, part, 20);
    const std::pair<int, int> inked = along(line, part / 2).back();
    const int x = inked.first, inkY = inked.second;
    add(in, bookrun::tap(drawn + 60, bookdemo::kDrawExitX + 16, bookdemo::kDrawExitY + 16));
    const bookrun::StagedRun s = played(openAt(c.level, in), (int)drawn + 201,
                                        {kDraw - 4, (int)drawn + 8, (int)drawn + 200});
    ASSERT_EQ(s.failure, "");
    const bookrun::RunResult& r = s.result;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const BookRun& book = *s.book;
    const int m = (int)s.moved.back();
    const int before = kDraw - 4 + m, during = (int)drawn + 8 + m, after = (int)drawn + 200 + m;
    EXPECT_EQ(bookrun::failureLines(r.out), "");
    EXPECT_NE(r.out.find("Drawing: the popup opens at reading level " + std::to_string(c.level)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Drawing: the popup closed"), std::string::npos);

    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(before, shot));
    const std::uint32_t blank = bookrun::colourAt(shot, x, inkY);
    EXPECT_FALSE(inky(blank)) << std::hex << blank;
    if (c.word) {
      // The word's letters stand on the canvas, 100 apart, each in its own
      // tint: the word is spelled letter by letter.
      const std::string word = c.word;
      for (std::size_t i = 0; i < word.size(); ++i) {
        const auto [gx, gy] = guideAt((int)i, word[i]);
        EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, gx, gy), tinted(word[i]), 12))
            << word << "'s letter " << i << ": " << std::hex << bookrun::colourAt(shot, gx, gy);
      }
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, bookdemo::LetterBoxX((int)word.size()) + 40, bookdemo::kLetterBoxY + 56), card, 8))
          << "a letter after the word";
      // Beside the first letter's guide, the card.
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, guideAt(0, word[0]).first + 16, guideAt(0, word[0]).second), card, 8));
      if (word == "bat") {
        // The "t" of "bat" reads as a "t", not a cross: its stem curls to
        // the right at its foot, under where its bar ends, and its bar
        // reaches no farther left of the stem than its foot does right.
        const auto onScreen = [&shot](float x, float y) {
          const bookdemo::Stroke p = bookdemo::StrokeOnScreen(2, {x, y, x, y});
          return bookrun::colourAt(shot, (int)p.x0, (int)p.y0);
        };
        EXPECT_FALSE(bookrun::near(onScreen(66, 90), card, 8)) << "no curled foot";
        EXPECT_TRUE(bookrun::near(onScreen(12, 36), card, 8)) << "the bar reaches far left, as a cross's";
      }
    } else {
      EXPECT_TRUE(bookrun::near(blank, card, 8)) << std::hex << blank;
    }

    // The ink under a letter's guide shows through it in the guide's tint:
    // the point is inked where it is no longer as it was.
    const std::uint32_t besideBefore = bookrun::colourAt(shot, x + 40, inkY);
    ASSERT_TRUE(book.screenshot(during, shot));
    EXPECT_TRUE(inky(bookrun::colourAt(shot, x, inkY)) || !bookrun::near(bookrun::colourAt(shot, x, inkY), blank, 24))
        << std::hex << bookrun::colourAt(shot, x, inkY);
    // Nothing beside the line.
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, x + 40, inkY), besideBefore, 8));

    ASSERT_TRUE(book.screenshot(after, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 2) << "River1 is shown again";
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, x, inkY), bookdemo::kDrawCardColour, 8));
  }
}

TEST_F(DrawingE2E, TracingTheWholeWordByHandClosesThePopupByItself) {
  std::vector<Input> in;
  // Each stroke of each letter from its start to its end, in order, by a
  // person's hand, with a second or two between strokes.
  long frame = kDraw;
  const std::string word = "bat";
  unsigned seed = 0;
  // Once the first stroke is traced and the finger lifted: its ink stays,
  // and the next stroke's start shows.
  int firstDone = 0;
  for (int letter = 0; letter < (int)word.size(); ++letter) {
    for (const bookdemo::Stroke& s : bookdemo::LetterStrokes(word[(std::size_t)letter])) {
      frame = traceByHand(in, frame, bookdemo::StrokeOnScreen(letter, s), ++seed);
      if (!firstDone) firstDone = (int)frame + 40;
      frame += 60 + 30 * (long)(seed % 3);
    }
  }
  const bookrun::StagedRun s = played(openAt(2, in), (int)frame + 121, {firstDone, (int)frame + 120});
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  firstDone += (int)s.moved.back();
  const int after = (int)(frame + 120 + s.moved.back());
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_NE(r.out.find("Drawing: the popup closed"), std::string::npos);
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(firstDone, shot));
  const bookdemo::Stroke stem = bookdemo::StrokeOnScreen(0, bookdemo::LetterStrokes('b')[0]);
  const bookdemo::Stroke bowl = bookdemo::StrokeOnScreen(0, bookdemo::LetterStrokes('b')[1]);
  // (Above where the bowl's guide meets the stem.)
  const int inkY = (int)stem.y0 + 12;
  EXPECT_TRUE(inky(bookrun::colourAt(shot, (int)stem.x0, inkY))) << std::hex << bookrun::colourAt(shot, (int)stem.x0, inkY);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, (int)bowl.x0 + 5, (int)bowl.y0), 0x20A040, 40))
      << std::hex << bookrun::colourAt(shot, (int)bowl.x0 + 5, (int)bowl.y0);
  ASSERT_TRUE(book.screenshot(after, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2);
}

TEST_F(DrawingE2E, AStrokeTracedToItsEndSounds) {
  // Level 2 traces "bat": the stem of its "b" traced to its end sounds the
  // popup's "got it", heard as the stroke completes and not before, while
  // the popup was open and the finger on its way.
  std::vector<Input> in;
  const long done = trace(in, kDraw, bookdemo::StrokeOnScreen(0, bookdemo::LetterStrokes('b')[0]), 1.0f, 20);
  const bookrun::StagedRun s = played(openAt(2, in), (int)done + 90, {});
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  const std::vector<std::int16_t> wav = s.book->wavSamples();
  const double m = (double)s.moved.back() / 60;
  const double hz = bookdemo::kStrokeCompleteSound.hz, completed = (double)done / 60 + m,
               pencil = (double)kPencilTap / 60 + m;
  EXPECT_GT(bookrun::toneLevel(wav, completed - 0.1, 0.6, hz), 200) << "no sound as the stroke completed";
  EXPECT_LT(bookrun::toneLevel(wav, pencil, completed - 0.2 - pencil, hz), 25)
      << "the sound before the stroke was traced";
}

}  // namespace
