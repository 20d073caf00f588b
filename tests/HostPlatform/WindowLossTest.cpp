// The runner's watch on its desktop window: the error a destroyed window
// gives marks the window as lost (the runner then leaves the title through
// its exit) instead of ending the process; other display errors are not the
// window's loss.
#include "WindowLoss.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would rename gtest's own names.
#include <X11/X.h>

TEST(WindowLoss, ADestroyedWindowOrDrawableIsTheWindowLostOtherErrorsAreNot) {
  for (int code : {BadAlloc, BadValue, BadMatch}) EXPECT_FALSE(runner::noteDisplayError(code)) << code;
  for (int code : {BadWindow, BadDrawable}) {
    EXPECT_TRUE(runner::noteDisplayError(code)) << code;
    EXPECT_TRUE(runner::windowLost());
  }
}
