#include "WindowLoss.h"

#include <X11/Xlib.h>

#include <atomic>

namespace runner {

namespace {

std::atomic<bool> gLost{false};
int (*gPrevious)(Display*, XErrorEvent*) = nullptr;

int onError(Display* display, XErrorEvent* error) {
  if (noteDisplayError(error->error_code)) return 0;
  return gPrevious ? gPrevious(display, error) : 0;
}

}  // namespace

bool noteDisplayError(int code) {
  // The runner draws into one window: a drawable or window that no longer
  // exists is that window.
  if (code != BadWindow && code != BadDrawable) return false;
  gLost = true;
  return true;
}

void watchForWindowLoss() {
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(onError);
  if (previous != onError) gPrevious = previous;
}

bool windowLost() { return gLost; }

}  // namespace runner
