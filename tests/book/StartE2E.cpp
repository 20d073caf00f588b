// The demo book from the launcher: start and boot logo, the first spread,
// a page turn, and leaving the book and coming back to it.
#include "support/BookRun.h"

#include <gtest/gtest.h>

namespace {

using bookrun::BookRun;

TEST(StartE2E, TheLauncherStartsTheBookOnItsFirstPageAndAnArrowTurnsThePage) {
  BookRun book;
  bookrun::RunResult r = book.run(240, bookrun::tap(150, 456, 248), {2, 3, 4, 140, 239});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(140, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  ASSERT_TRUE(book.screenshot(239, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
}

}  // namespace
