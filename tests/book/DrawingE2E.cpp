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

// A finger put down at the start of `s` and moved along it in steps of at
// most 6 pixels, one every second frame, from `frame`, for `part` of its
// length (1: to its end); lifted `liftAfter` frames after the last move
// (never when negative). Returns the frame of the last move.
long trace(std::vector<Input>& in, long frame, const bookdemo::Stroke& s, float part, int liftAfter) {
  const auto point = [&](float t) {
    return std::make_pair((int)std::lround(s.x0 + (s.x1 - s.x0) * t), (int)std::lround(s.y0 + (s.y1 - s.y0) * t));
  };
  in.push_back({frame, at("touch-down", point(0).first, point(0).second)});
  const int steps = std::max(1, (int)std::ceil(std::hypot(s.x1 - s.x0, s.y1 - s.y0) * part / 6));
  for (int i = 1; i <= steps; ++i) {
    frame += 2;
    const auto p = point(part * (float)i / (float)steps);
    in.push_back({frame, at("touch-move", p.first, p.second)});
  }
  if (liftAfter >= 0) in.push_back({frame + liftAfter, at("touch-up", point(part).first, point(part).second)});
  return frame;
}

bool inky(std::uint32_t c) {
  const int r = (int)(c >> 16) & 0xFF, b = (int)c & 0xFF;
  return b > r + 60;
}

// The pencil is tapped once the level's text has been read.
constexpr long kLevelTap = 400, kPencilTap = 640, kDraw = 740;

class DrawingE2E : public testing::Test {
protected:
  // River1 open, the level set, the popup opened: the input up to drawing.
  static std::vector<Input> openAt(int level) {
    std::vector<Input> in = bookrun::tap(kLevelTap, bookdemo::LevelButtonX(level) + 20, bookdemo::kLevelButtonY + 20);
    add(in, bookrun::tap(kPencilTap, bookdemo::kPencilX + 20, bookdemo::kPencilY + 20));
    return in;
  }
};

TEST_F(DrawingE2E, EachModeDrawsInkOnTheCanvasAndTheExitButtonClosesThePopup) {
  // Free drawing anywhere on the canvas; the word modes along the first
  // stroke of the first letter (b's stem), whose tint tells the word:
  // "bbb" or "bat".
  struct Case {
    int level;
    char secondLetter;  // 0: no letters (free drawing)
  };
  const bookdemo::Stroke stem = bookdemo::StrokeOnScreen(0, bookdemo::LetterStrokes('b')[0]);
  // A point of the guide of the letter at `index` whether it is a "b" (its
  // stem) or an "a" (the left of its bowl).
  const auto guideAt = [](int index) {
    const bookdemo::Stroke p = bookdemo::StrokeOnScreen(index, {30, 70, 30, 70});
    return std::make_pair((int)p.x0, (int)p.y0);
  };
  for (const Case& c : {Case{3, 0}, Case{1, 'b'}, Case{2, 'a'}}) {
    SCOPED_TRACE("reading level " + std::to_string(c.level));
    BookRun book;
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 1, 1));
    std::vector<Input> in = openAt(c.level);
    const int x = c.secondLetter ? (int)stem.x0 : 250, top = (int)stem.y0, bottom = top + 36;
    // The finger stays down for the screenshot: a word mode wipes the ink of
    // a stroke left unfinished when the finger lifts.
    const long drawn = trace(in, kDraw, {(float)x, (float)top, (float)x, (float)top + 64}, 36.0f / 64, 20);
    add(in, bookrun::tap(drawn + 60, bookdemo::kDrawExitX + 16, bookdemo::kDrawExitY + 16));
    const int before = kDraw - 4, during = (int)drawn + 8, after = (int)drawn + 200;
    bookrun::RunResult r = book.run(after + 1, in, {before, during, after});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(bookrun::failureLines(r.out), "");
    EXPECT_NE(r.out.find("Drawing: the popup opens at reading level " + std::to_string(c.level)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Drawing: the popup closed"), std::string::npos);

    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(before, shot));
    const int inkY = (top + bottom) / 2;
    const std::uint32_t blank = bookrun::colourAt(shot, x, inkY);
    EXPECT_FALSE(inky(blank)) << std::hex << blank;
    if (c.secondLetter) {
      // The word's letters stand on the canvas, 100 apart, in their tints.
      const std::uint32_t second = bookrun::colourAt(shot, guideAt(1).first, guideAt(1).second);
      const std::uint32_t card = bookdemo::kDrawCardColour;
      EXPECT_FALSE(bookrun::near(second, card, 8)) << std::hex << second;
      const std::uint32_t first = bookrun::colourAt(shot, guideAt(0).first, guideAt(0).second);
      EXPECT_EQ(bookrun::near(first, second, 8), c.secondLetter == 'b') << std::hex << first << " " << second;
      // Between the first letter's strokes, the card.
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, guideAt(0).first + 16, guideAt(0).second), card, 8));
    } else {
      EXPECT_TRUE(bookrun::near(blank, bookdemo::kDrawCardColour, 8)) << std::hex << blank;
    }

    ASSERT_TRUE(book.screenshot(during, shot));
    EXPECT_TRUE(inky(bookrun::colourAt(shot, x, inkY))) << std::hex << bookrun::colourAt(shot, x, inkY);
    // Nothing beside the line.
    EXPECT_FALSE(inky(bookrun::colourAt(shot, x + 40, inkY)));

    ASSERT_TRUE(book.screenshot(after, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 2) << "River1 is shown again";
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, x, inkY), bookdemo::kDrawCardColour, 8));
  }
}

TEST_F(DrawingE2E, TracingTheWholeWordClosesThePopupByItself) {
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 1, 1));
  std::vector<Input> in = openAt(2);
  // Each stroke of each letter from its start to its end, in order.
  long frame = kDraw;
  const std::string word = "bat";
  for (int letter = 0; letter < (int)word.size(); ++letter) {
    for (const bookdemo::Stroke& s : bookdemo::LetterStrokes(word[(std::size_t)letter]))
      frame = trace(in, frame, bookdemo::StrokeOnScreen(letter, s), 1.0f, 4) + 12;
    frame += 48;
  }
  const int after = (int)frame + 120;
  bookrun::RunResult r = book.run(after + 1, in, {after});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_NE(r.out.find("Drawing: the popup closed"), std::string::npos);
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(after, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2);
}

}  // namespace
