#pragma once
#include "deviceplatform/Export.h"

#include <string>

namespace Orvane {
namespace Tessel {

// The display's OpenGL ES configuration: an EGL display, a 480 x 272 surface
// (RGBA8888 with a depth buffer) and an OpenGL ES 1.1 context, made current on
// the constructing thread. The host has no panel: it renders headless into a
// pbuffer on Mesa's surfaceless platform, so frames are read back, not shown.
//
// The EGL handles are returned as plain pointers (EGLDisplay, EGLSurface,
// EGLContext and EGLConfig are all pointer types) so that this header does
// not pull the EGL headers, and with them the window system's, into every
// file that includes the platform.
class DP_API TesselOpenGLConfig {
public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 272;

  // The two numbers are the device's display-mode arguments; the host keeps
  // them for inspection and always builds the configuration above.
  TesselOpenGLConfig(int mode = 4, int options = 12);
  ~TesselOpenGLConfig();
  TesselOpenGLConfig(const TesselOpenGLConfig&) = delete;
  TesselOpenGLConfig& operator=(const TesselOpenGLConfig&) = delete;

  // False when any EGL step failed; Error() then says which one.
  bool IsValid() const { return mContext != nullptr; }
  const std::string& Error() const { return mError; }

  void* GetDisplay() const { return mDisplay; }
  void* GetSurface() const { return mSurface; }
  void* GetContext() const { return mContext; }
  void* GetConfig() const { return mConfig; }
  // The handle the display service takes to switch OpenGL on.
  void* GetDisplayHandle() const { return mDisplay; }
  int GetMode() const { return mMode; }
  int GetOptions() const { return mOptions; }
  int GetWidth() const { return kWidth; }
  int GetHeight() const { return kHeight; }

  bool MakeCurrent();
  bool SwapBuffers();
  // Number of presented frames since construction.
  unsigned GetSwapCount() const { return mSwaps; }

private:
  bool fail(const char* step);

  int mMode;
  int mOptions;
  void* mDisplay = nullptr;
  void* mConfig = nullptr;
  void* mSurface = nullptr;
  void* mContext = nullptr;
  unsigned mSwaps = 0;
  std::string mError;
};

}  // namespace Tessel
}  // namespace Orvane
