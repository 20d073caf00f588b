#pragma once
#include "Screenshot.h"

#include <string>

namespace runner {

// What the desktop window turns its input into: the device's own events.
struct DeviceInput {
  virtual ~DeviceInput() = default;
  virtual void touch(bool down, int x, int y) = 0;
  virtual void buttons(unsigned mask) = 0;
  virtual void tilt(int x, int y, int z) = 0;
  virtual void quit() = 0;
};

// A desktop window showing the title's 480 x 272 frames scaled up. The mouse
// is the finger; arrows, Z (A), X (B), M (menu), H (hint) and P (pause) are the
// device's buttons; I, J, K, L tilt it and Space shakes it; Escape, closing
// the window, or the window destroyed under the runner leaves the title.
class Window {
public:
  Window();
  ~Window();
  bool open(int width, int height, int scale, std::string& error);
  void present(const Frame& frame);
  void poll(DeviceInput& input);
  bool isOpen() const { return mWindow != nullptr; }

private:
  void* mWindow = nullptr;
  void* mRenderer = nullptr;
  void* mTexture = nullptr;
  // A mouse touch at window pixel (x, y), as the screen point under it.
  void touch(DeviceInput& input, bool down, int x, int y) const;
  int mWidth = 0, mHeight = 0, mScale = 1;
  unsigned mMask = 0;
  int mTiltX = 0, mTiltY = 0;
  int mShakeFrames = 0;
  bool mMouseDown = false;
};

}  // namespace runner
