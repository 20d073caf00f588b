// The demo book's physics page: the toy falls onto the meadow when the page
// lands, follows a finger dragging it through the page's physics world and
// falls back to the floor where it was let go.
#include "BookDemo.h"
#include "ToyPage.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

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
  // page, whose landing and the toy's fall are over well before frame 275.
  // The toy is grabbed at its middle where it came to rest, pulled up and to
  // the right, held, and let go.
  const int restY = kToyFloorY - kToySize / 2;  // the toy's middle at rest
  const int startX = kToyStartX + kToySize / 2;
  const int toX = 380, toY = 120;
  const int below = kToySize / 4;  // a row of the toy clear of its dot
  std::vector<bookrun::Input> input = {{130, "buttons 1"}, {134, "buttons 0"}};
  for (const bookrun::Input& i : bookrun::tap(150, kNextX, kNextY)) input.push_back(i);
  input.push_back({280, "touch-down " + std::to_string(startX) + " " + std::to_string(restY)});
  // The drag starts with the first move and takes the block by the point
  // under it: one pixel from the middle, so the block hangs level.
  input.push_back({282, "touch-move " + std::to_string(startX + 1) + " " + std::to_string(restY)});
  for (int step = 1; step <= 6; ++step) {
    const int x = startX + (toX - startX) * step / 6, y = restY + (toY - restY) * step / 6;
    input.push_back({282 + 4 * step, "touch-move " + std::to_string(x) + " " + std::to_string(y)});
  }
  input.push_back({340, "touch-up " + std::to_string(toX) + " " + std::to_string(toY)});

  BookRun book;
  const bookrun::RunResult r = book.run(400, input, {275, 336, 399});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // At rest on the floor below where it started, the physics page shown.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(275, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  std::pair<int, int> row = toyColumns(shot, restY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, startX, 4.0);
  EXPECT_EQ(toyColumns(shot, kToyStartY + kToySize / 2).first, -1);

  // Held up at the finger.
  ASSERT_TRUE(book.screenshot(336, shot));
  row = toyColumns(shot, toY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, toX, 8.0);
  EXPECT_EQ(toyColumns(shot, restY + below).first, -1);

  // Let go: back on the floor under the point where it was released, give
  // or take half its width as it tips onto a side.
  ASSERT_TRUE(book.screenshot(399, shot));
  row = toyColumns(shot, restY + below);
  EXPECT_NEAR((row.first + row.second) / 2.0, toX, kToySize / 2);
  EXPECT_EQ(toyColumns(shot, toY + below).first, -1);
}

}  // namespace
