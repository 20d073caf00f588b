#pragma once
// The device's display: OpenGL on and off for titles that draw with GL, and
// plain pixel surfaces (display handles) for small applications that blit
// pictures, such as the launcher.
//
// On the host a surface is a 32-bit RGBA buffer. SwapBuffers of a registered
// surface makes its pixels the presented frame, which the runner shows in its
// window or saves as a screenshot when no GL surface is drawn.
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {
namespace Tessel {

struct tDisplayScreenStats {
  std::uint16_t height;
  std::uint16_t width;
};

struct tRect {
  std::int16_t left;
  std::int16_t right;
  std::int16_t top;
  std::int16_t bottom;
};

// Pixel formats of display surfaces; every format is stored as RGBA bytes here.
enum : int { kPixelFormatRGB565 = 1, kPixelFormatRGB888 = 2, kPixelFormatARGB8888 = 3 };

struct DisplaySurface;  // the platform's own record
using tDisplayHandle = DisplaySurface*;

class DP_API CDisplayHub {
public:
  CDisplayHub();
  ~CDisplayHub();
  int EnableOpenGL(void* handle);
  int DisableOpenGL();
  bool IsOpenGLEnabled() const;

  // The size of a screen (0 is the only screen).
  tDisplayScreenStats GetScreenStats(int screen) const;
  // A surface of the given size; `buffer`, when given, is the caller's pixel
  // memory (height * width * 4 bytes) and stays the caller's. Null when the
  // size is not one a screen could show.
  tDisplayHandle CreateHandle(std::uint16_t height, std::uint16_t width, int pixelFormat, std::uint8_t* buffer);
  // 0 on success; a non-zero result for an unknown handle, a handle already
  // registered, or a bad screen. Misuse is reported on the debug channel.
  int Register(tDisplayHandle handle, std::int16_t x, std::int16_t y, int zOrder, int screen);
  int UnRegister(tDisplayHandle handle, int screen);
  int DestroyHandle(tDisplayHandle handle, int destroyBuffer);
  // Presents a registered surface.
  int SwapBuffers(tDisplayHandle handle, bool waitForVSync);
  // Asks for the screen to be drawn again (the last presented frame stays).
  int Invalidate(int screen, const tRect* rect);

  // The pixels of a surface (RGBA rows from the top), null for an unknown handle.
  static std::uint8_t* GetBuffer(tDisplayHandle handle);
  static std::uint16_t GetWidth(tDisplayHandle handle);
  static std::uint16_t GetHeight(tDisplayHandle handle);
};

}  // namespace Tessel
}  // namespace Orvane

// A picture in memory that can be drawn into a display surface.
class DP_API CBlitBuffer {
public:
  CBlitBuffer();
  ~CBlitBuffer();
  CBlitBuffer(const CBlitBuffer&) = delete;
  CBlitBuffer& operator=(const CBlitBuffer&) = delete;

  // Decodes a PNG file; false (and an empty buffer) when it is missing or damaged.
  bool createFromPng(const Glib::ustring& path);
  // Binds the buffer to a display surface's pixels (not owned).
  bool setFromDisplayHandle(Orvane::Tessel::tDisplayHandle handle);
  // Copies `source` into this buffer at (x, y), clipped to `rect` and to both
  // buffers; with `blend` the source's alpha mixes it over what is there.
  bool blitFromBuffer(const CBlitBuffer& source, const Orvane::Tessel::tRect& rect, int x, int y, bool blend);

  int width() const { return mWidth; }
  int height() const { return mHeight; }
  const std::uint8_t* pixels() const { return mPixels; }

private:
  void release();
  std::vector<std::uint8_t> mOwned;
  std::uint8_t* mPixels = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  Orvane::Tessel::tDisplayHandle mHandle = nullptr;
};

// The 2D graphics service of small applications.
class DP_API CGraphics2D {
public:
  static CGraphics2D* Instance();
  // Releases what the 2D service still holds: surfaces left registered or
  // undestroyed by the application are destroyed (and reported).
  void cleanup();
};

namespace host {

// The screen size the display reports (the runner's --screen); 480 x 272 by default.
DP_API void setScreenSize(int width, int height);
// The frame last presented by SwapBuffers of a registered surface: true and
// RGBA rows when a registered surface has presented one.
DP_API bool presentedFrame(int& width, int& height, std::vector<std::uint8_t>& rgba);
DP_API int liveDisplayHandles();
// Forgets every surface (a fresh device for tests).
DP_API void resetDisplay();

}  // namespace host
