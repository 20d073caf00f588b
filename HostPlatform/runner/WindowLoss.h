#pragma once

namespace runner {

// A desktop window can be destroyed under the runner (by the desktop or by
// another program) rather than closed through its close button. Xlib's own
// answer to the errors that follow ends the process at once, so the title
// never leaves through its exit and its progress is not saved. Once watched,
// such an error marks the window as lost instead, and the runner then leaves
// the title as it does when the window is closed.
void watchForWindowLoss();
bool windowLost();

// The handler the watch installs, for an error with Xlib's error code
// `code`: true when it took the error as the window's loss.
bool noteDisplayError(int code);

}  // namespace runner
