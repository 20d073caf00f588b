// The demo book's physics page: the toy falls onto the meadow when the page
// lands, follows a finger dragging it through the page's physics world and
// falls back to the floor where it was let go.
#include "BookDemo.h"
#include "ToyPage.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace bookdemo;
using bookrun::BookRun;

// The columns of a row of the screenshot that show the toy, as [first, last];
// {-1, -1} when none does.
std::pair<int, int> toyColumns(const sbtest::Image& img, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < img.width; ++x)
    if (bookrun::near(bookrun::colourAt(img, x, y), kToyColour, 24)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

TEST(ToyE2E, TheToyFallsOntoTheMeadowAndADragMovesIt) {
  // A key stops a reading of the first page if there is one (a touch would
  // go to the reading instead of the arrow); the arrow turns to the physics
  // page, whose landing and the toy's fall are over well before the first
  // screenshot, two seconds after the page's touch hint.
  // The toy is grabbed at its middle where it came to rest, pulled up and to
  // the right, held, and let go.
  const int restY = kToyFloorY - kToySize / 2;  // the toy's middle at rest
  const int startX = kToyStartX + kToySize / 2;
  const int toX = 380, toY = 120;
  const int below = kToySize / 4;  // a row of the ball's red, clear of its light
  std::vector<bookrun::Input> turn = {{130, "buttons 1"}, {134, "buttons 0"}};
  for (const bookrun::Input& i : bookrun::tap(150, kNextX, kNextY)) turn.push_back(i);
  std::vector<bookrun::Input> drag = {{280, "touch-down " + std::to_string(startX) + " " + std::to_string(restY)}};
  // The drag starts with the first move and takes the ball by the point
  // under it: one pixel from the middle, so the ball hangs level.
  drag.push_back({282, "touch-move " + std::to_string(startX + 1) + " " + std::to_string(restY)});
  for (int step = 1; step <= 6; ++step) {
    const int x = startX + (toX - startX) * step / 6, y = restY + (toY - restY) * step / 6;
    drag.push_back({282 + 4 * step, "touch-move " + std::to_string(x) + " " + std::to_string(y)});
  }
  drag.push_back({340, "touch-up " + std::to_string(toX) + " " + std::to_string(toY)});
  // Each written for the frame a page's touch hint sounds as it lands: the
  // first page, then the physics page.
  const std::vector<bookrun::Stage> stages = {{"the first page", bookrun::soundStart("hint_show.wav"), 7, turn, true},
                                              {"the physics page", bookrun::soundStart("hint_show.wav"), 153, drag, true}};
  int rest = 0, held = 0, fallen = 0;  // the screenshots' frames, where the physics page came
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    rest = 275 + (int)moved[1], held = 336 + (int)moved[1], fallen = 399 + (int)moved[1];
    return book.run(fallen + 1, bookrun::placed(stages, moved), {rest, held, fallen});
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;

  // At rest on the floor below where it started, the physics page shown.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(rest, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  std::pair<int, int> row = toyColumns(shot, restY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, startX, 4.0);
  EXPECT_EQ(toyColumns(shot, kToyStartY + kToySize / 2).first, -1);
  // A ball, not a block: its red narrower below its middle than across it,
  // in shade at its rim, and the meadow at the corners of its square (the
  // body rests a pixel or two above the floor).
  const std::pair<int, int> middle = toyColumns(shot, restY - 2);
  EXPECT_LT(row.second - row.first + 6, middle.second - middle.first);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, row.second + 3, restY + below), kToyShadeColour, 24));
  for (const int side : {-1, 1})
    for (const int end : {-1, 1})
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, startX + side * (kToySize / 2 - 3), restY + end * (kToySize / 2 - 3)),
                                kMeadowColour, 16))
          << "a corner of the ball's square, " << side << ", " << end;

  // Held up at the finger.
  ASSERT_TRUE(book.screenshot(held, shot));
  row = toyColumns(shot, toY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, toX, 8.0);
  EXPECT_EQ(toyColumns(shot, restY + below).first, -1);

  // Let go: back on the floor under the point where it was released, give
  // or take half its width as it tips onto a side.
  ASSERT_TRUE(book.screenshot(fallen, shot));
  row = toyColumns(shot, restY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, toX, kToySize / 2);
  EXPECT_EQ(toyColumns(shot, toY + below).first, -1);
}

TEST(ToyE2E, TheToyStaysOnThePageOnLongFramesWhereverTheFingerTakesIt) {
  // On long and uneven frames, at a person's pace: the page turned, the toy
  // left to fall, then held at its middle and pulled to an edge of the
  // screen (or a corner), kept there pressing into the wall, and let go.
  // It lies on the floor when the page has landed and again after the drag.
  const int restY = kToyFloorY - kToySize / 2;
  const int startX = kToyStartX + kToySize / 2;
  const int below = kToySize / 4;
  struct Case {
    int x, y;    // where the finger goes
    int restX;   // where the toy then lies, give or take its width
    bool fling;  // the finger flicks there and lets go at once
  } cases[] = {{479, 130, 480 - kToySize / 2, false},
               {0, 130, kToySize / 2, false},
               {479, 0, 480 - kToySize / 2, false},
               {0, 30, kToySize / 2, true},
               {479, 100, 480 - kToySize / 2, true}};
  for (const Case& c : cases) {
    using bookrun::at;
    auto point = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
    std::vector<bookrun::Input> input = {at(2.2, "buttons 1"), at(2.5, "buttons 0"),
                                         at(2.9, "touch-down" + point(kNextX, kNextY)),
                                         at(3.2, "touch-up" + point(kNextX, kNextY)),
                                         at(6.0, "touch-down" + point(startX, restY)),
                                         at(6.15, "touch-move" + point(startX + 1, restY))};
    const double every = c.fling ? 0.02 : 0.13;
    for (int step = 1; step <= 8; ++step)
      input.push_back(at(6.15 + every * step, "touch-move" + point(startX + (c.x - startX) * step / 8,
                                                                    restY + (c.y - restY) * step / 8)));
    if (!c.fling)
      for (int step = 1; step <= 5; ++step) input.push_back(at(7.3 + 0.2 * step, "touch-move" + point(c.x, c.y)));
    input.push_back(at(c.fling ? 6.15 + 9 * every : 8.6, "touch-up" + point(c.x, c.y)));

    BookRun book;
    book.setFrameTimes(bookrun::kUnevenFrames);
    const long landed = bookrun::frameAtSeconds(bookrun::kUnevenFrames, 5.8);
    const long held = bookrun::frameAtSeconds(bookrun::kUnevenFrames, 8.4);
    const long after = bookrun::frameAtSeconds(bookrun::kUnevenFrames, 11.5);
    const bookrun::RunResult r = book.run((int)after + 1, input, {(int)landed, (int)held, (int)after});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The traces of scripts stopped by their bounds, read with a failure (a
    // HUD whose start was stopped half done leaves the table of contents
    // open over the page and the toy).
    const std::string stopped = "\n" + bookrun::linesWith(r.out, {" stopped ("});
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot((int)landed, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 1);
    std::pair<int, int> row = toyColumns(shot, restY + below);
    EXPECT_NEAR((row.first + row.second) / 2.0, startX, 4.0) << "the toy fell onto the floor" << stopped;
    ASSERT_TRUE(book.screenshot((int)held, shot));
    bool seen = false;
    for (int y = 0; y < shot.height && !seen; y += 4) seen = toyColumns(shot, y).first >= 0;
    EXPECT_TRUE(seen || c.fling) << "the toy in sight while held at " << c.x << "," << c.y << stopped;
    ASSERT_TRUE(book.screenshot((int)after, shot));
    row = toyColumns(shot, restY + below);
    EXPECT_NEAR((row.first + row.second) / 2.0, c.restX, kToySize)
        << "the toy let go at " << c.x << "," << c.y << stopped;
    // Nothing of the HUD covers the toy where it rests, at the walls too:
    // the ball's row near its top (a pixel or two higher, as the body
    // rests) shows whole.
    const int top = kToyFloorY - kToySize + 8;
    int shown = 0;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t colour = bookrun::colourAt(shot, x, top);
      shown += bookrun::near(colour, kToyColour, 24) || bookrun::near(colour, kToyShadeColour, 24) ? 1 : 0;
    }
    EXPECT_GE(shown, 2 * toyHalfWidth(kToyRadius, kToySize / 2 - 8 + 3) + 1 - 2)
        << "the toy's top let go at " << c.x << "," << c.y << stopped;
  }
}

}  // namespace
