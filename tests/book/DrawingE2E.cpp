// River1's pencil and the drawing popup end to end, in each of its modes:
// the reading level picks free drawing (level 3) or a word to trace (level 1
// "bbb", level 2 "bat"). The popup opens over the book with its card and
// canvas, ink lands on the canvas where the finger goes (inside the letter's
// bar in the word modes), and the popup closes by its exit button, or by
// itself once the whole word is traced.
#include "BookDemo.h"
#include "DrawingPage.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bookrun::BookRun;
using bookrun::Input;

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string at(const char* command, int x, int y) {
  return std::string(command) + " " + std::to_string(x) + " " + std::to_string(y);
}

// A finger put down at (x, y0), moved down to y1 in steps of 8 pixels, one
// every second frame, from `frame`; lifted `liftAfter` frames after the
// last move (never when negative). Returns the frame of the last move.
long stroke(std::vector<Input>& in, long frame, int x, int y0, int y1, int liftAfter) {
  in.push_back({frame, at("touch-down", x, y0)});
  int y = y0;
  while (y < y1) {
    y = std::min(y + 8, y1);
    frame += 2;
    in.push_back({frame, at("touch-move", x, y)});
  }
  if (liftAfter >= 0) in.push_back({frame + liftAfter, at("touch-up", x, y1)});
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
  void SetUp() override { original = sbtest::env("SB_BOOK_TITLE_DIR"); }
  void TearDown() override { ::setenv("SB_BOOK_TITLE_DIR", original.c_str(), 1); }
  std::string original;

  // River1 open, the level set, the popup opened: the input up to drawing.
  static std::vector<Input> openAt(int level) {
    std::vector<Input> in = bookrun::tap(kLevelTap, bookdemo::LevelButtonX(level) + 20, bookdemo::kLevelButtonY + 20);
    add(in, bookrun::tap(kPencilTap, bookdemo::kPencilX + 20, bookdemo::kPencilY + 20));
    return in;
  }
};

TEST_F(DrawingE2E, EachModeDrawsInkOnTheCanvasAndTheExitButtonClosesThePopup) {
  // Free drawing anywhere on the canvas; the word modes inside the first
  // letter's bar, whose tint tells the word: "bbb" or "bat".
  struct Case {
    int level;
    int x;
    char secondLetter;  // 0: no letters (free drawing)
  };
  for (const Case& c : {Case{3, 250, 0}, Case{1, bookdemo::LetterBarX(0) + bookdemo::kBarW / 2, 'b'},
                        Case{2, bookdemo::LetterBarX(0) + bookdemo::kBarW / 2, 'a'}}) {
    SCOPED_TRACE("reading level " + std::to_string(c.level));
    ::setenv("SB_BOOK_TITLE_DIR", original.c_str(), 1);
    BookRun book;
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 1, 1));
    std::vector<Input> in = openAt(c.level);
    const int top = bookdemo::kLetterBarY + 4, bottom = bookdemo::kLetterBarY + 40;
    // The finger stays down for the screenshot: a word mode wipes the ink of
    // a stroke left unfinished when the finger lifts.
    const long drawn = stroke(in, kDraw, c.x, top, bottom, 20);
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
    const std::uint32_t blank = bookrun::colourAt(shot, c.x, inkY);
    EXPECT_FALSE(inky(blank)) << std::hex << blank;
    if (c.secondLetter) {
      // The word's letters stand on the canvas, 100 apart, in their tints.
      const std::uint32_t second = bookrun::colourAt(shot, bookdemo::LetterBarX(1) + 8, inkY);
      const std::uint32_t card = bookdemo::kDrawCardColour;
      EXPECT_FALSE(bookrun::near(second, card, 8)) << std::hex << second;
      const std::uint32_t first = bookrun::colourAt(shot, bookdemo::LetterBarX(0) + 8, inkY);
      EXPECT_EQ(bookrun::near(first, second, 8), c.secondLetter == 'b') << std::hex << first << " " << second;
    } else {
      EXPECT_TRUE(bookrun::near(blank, bookdemo::kDrawCardColour, 8)) << std::hex << blank;
    }

    ASSERT_TRUE(book.screenshot(during, shot));
    EXPECT_TRUE(inky(bookrun::colourAt(shot, c.x, inkY))) << std::hex << bookrun::colourAt(shot, c.x, inkY);
    // Nothing beside the line.
    EXPECT_FALSE(inky(bookrun::colourAt(shot, c.x + 40, inkY)));

    ASSERT_TRUE(book.screenshot(after, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 2) << "River1 is shown again";
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, c.x, inkY), bookdemo::kDrawCardColour, 8));
  }
}

TEST_F(DrawingE2E, TracingTheWholeWordClosesThePopupByItself) {
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 1, 1));
  std::vector<Input> in = openAt(2);
  // Each bar from its top control point to its bottom one.
  long frame = kDraw;
  for (int letter = 0; letter < 3; ++letter) {
    const int x = bookdemo::LetterBarX(letter) + bookdemo::kBarW / 2;
    frame = stroke(in, frame, x, bookdemo::kLetterBarY + 4, bookdemo::kLetterBarY + bookdemo::kBarH - 4, 4) + 60;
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
