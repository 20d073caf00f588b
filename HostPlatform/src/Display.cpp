/*
 * Keeps drawing surfaces in memory, copies the pixels of a swapped surface aside as the presented
 * frame, and loads and blends RGBA pictures. A surface is made by CreateHandle, must be registered
 * before SwapBuffers accepts it, and ends in DestroyHandle, cleanup or resetDisplay. A CBlitBuffer
 * either owns pixels decoded from a PNG or borrows those of a surface, and blitFromBuffer draws
 * one into another. The surfaces, screen size and presented frame sit in one Display behind one
 * lock; it is not recursive, so code holding it must not call the CDisplayHub methods that take
 * it.
 */
#include "deviceplatform/Display.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace Orvane {
namespace Tessel {

// The pixels pointer leads either into owned or to the buffer the caller gave to CreateHandle.
// Deleting the surface frees owned only, so a caller's buffer stays the caller's.
struct DisplaySurface {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> owned;
  std::uint8_t* pixels = nullptr;
  bool registered = false;
};

}  // namespace Tessel
}  // namespace Orvane

namespace {

namespace T = Orvane::Tessel;

// Pictures larger than this are refused before decoding: no screen of the
// device family is wider or taller.
constexpr png_uint_32 kMaxPictureSide = 2048;

struct Display {
  std::mutex lock;
  int width = 480;
  int height = 272;
  bool openGL = false;
  std::set<T::DisplaySurface*> surfaces;
  bool havePresented = false;
  int presentedWidth = 0;
  int presentedHeight = 0;
  std::vector<std::uint8_t> presented;
};

Display& display() {
  static Display d;
  return d;
}

// Misuse of the display is the application's fault: said on the debug
// channel and in the journal, and answered with a non-zero result.
int misuse(const std::string& what) {
  host::Session::get().debugOut(0, 1, "display: " + what + "\n");
  host::Session::get().record("DisplayMisuse " + what);
  return -1;
}

// Looks the pointer up without following it, so a null or already destroyed handle can be refused
// before any field of it is read. The caller must hold d.lock.
bool known(Display& d, T::tDisplayHandle h) { return h && d.surfaces.count(h) != 0; }

}  // namespace

namespace Orvane {
namespace Tessel {

CDisplayHub::CDisplayHub() = default;
CDisplayHub::~CDisplayHub() = default;

int CDisplayHub::EnableOpenGL(void*) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  d.openGL = true;
  host::Session::get().record("EnableOpenGL");
  return 0;
}

int CDisplayHub::DisableOpenGL() {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  d.openGL = false;
  host::Session::get().record("DisableOpenGL");
  return 0;
}

bool CDisplayHub::IsOpenGLEnabled() const {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return d.openGL;
}

tDisplayScreenStats CDisplayHub::GetScreenStats(int) const {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return tDisplayScreenStats{(std::uint16_t)d.height, (std::uint16_t)d.width};
}

// Height comes before width here. The pixel format is checked for range but not stored: a surface
// counts four bytes a pixel whatever the format, so a buffer passed in must hold width * height *
// 4 bytes and live as long as the handle.
tDisplayHandle CDisplayHub::CreateHandle(std::uint16_t height, std::uint16_t width, int pixelFormat,
                                         std::uint8_t* buffer) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    misuse("CreateHandle with size " + std::to_string(width) + " x " + std::to_string(height));
    return nullptr;
  }
  if (pixelFormat < kPixelFormatRGB565 || pixelFormat > kPixelFormatARGB8888) {
    misuse("CreateHandle with pixel format " + std::to_string(pixelFormat));
    return nullptr;
  }
  auto* s = new DisplaySurface;
  s->width = width;
  s->height = height;
  if (buffer) {
    s->pixels = buffer;
  } else {
    s->owned.assign((std::size_t)width * height * 4, 0);
    s->pixels = s->owned.data();
  }
  d.surfaces.insert(s);
  host::Session::get().record("CreateHandle " + std::to_string(width) + "x" + std::to_string(height));
  return s;
}

// Position and z-order go to the journal only; what later calls look at is the registered flag.
int CDisplayHub::Register(tDisplayHandle h, std::int16_t x, std::int16_t y, int zOrder, int screen) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (!known(d, h)) return misuse("Register of an unknown handle");
  if (screen != 0) return misuse("Register on screen " + std::to_string(screen));
  if (h->registered) return misuse("Register of a handle already registered");
  h->registered = true;
  host::Session::get().record("Register " + std::to_string(x) + "," + std::to_string(y) + " z" +
                              std::to_string(zOrder));
  return 0;
}

int CDisplayHub::UnRegister(tDisplayHandle h, int) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (!known(d, h)) return misuse("UnRegister of an unknown handle");
  if (!h->registered) return misuse("UnRegister of a handle not registered");
  h->registered = false;
  host::Session::get().record("UnRegister");
  return 0;
}

int CDisplayHub::DestroyHandle(tDisplayHandle h, int) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (!known(d, h)) return misuse("DestroyHandle of an unknown handle");
  // Reported, yet the surface is destroyed all the same and the call returns 0.
  if (h->registered) misuse("DestroyHandle of a handle still registered");
  d.surfaces.erase(h);
  delete h;
  host::Session::get().record("DestroyHandle");
  return 0;
}

int CDisplayHub::SwapBuffers(tDisplayHandle h, bool) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (!known(d, h)) return misuse("SwapBuffers of an unknown handle");
  if (!h->registered) return misuse("SwapBuffers of a handle not registered");
  d.presentedWidth = h->width;
  d.presentedHeight = h->height;
  // A copy, so drawing into the surface afterwards does not change the presented frame until the
  // next swap. A 480 x 272 surface gives 522,240 bytes.
  d.presented.assign(h->pixels, h->pixels + (std::size_t)h->width * h->height * 4);
  d.havePresented = true;
  return 0;
}

int CDisplayHub::Invalidate(int screen, const tRect*) {
  if (screen != 0) return misuse("Invalidate of screen " + std::to_string(screen));
  host::Session::get().record("Invalidate");
  return 0;
}

std::uint8_t* CDisplayHub::GetBuffer(tDisplayHandle h) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return known(d, h) ? h->pixels : nullptr;
}

std::uint16_t CDisplayHub::GetWidth(tDisplayHandle h) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return known(d, h) ? h->width : 0;
}

std::uint16_t CDisplayHub::GetHeight(tDisplayHandle h) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return known(d, h) ? h->height : 0;
}

}  // namespace Tessel
}  // namespace Orvane

// ---------------------------------------------------------------------------
// CBlitBuffer

namespace {

struct PngReadState {
  std::jmp_buf jump;
};

// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// decodePng. The message string is a temporary of the statement before the jump and is already
// destroyed when the jump is made.
void pngError(png_structp png, png_const_charp message) {
  host::Session::get().debugOut(0, 1, std::string("png: ") + message + "\n");
  std::longjmp(static_cast<PngReadState*>(png_get_error_ptr(png))->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Decodes a PNG file to RGBA; false for a missing, damaged or oversized file.
bool decodePng(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height) {
  // Through the door: not blocking, a regular file only, beneath its folder.
  host::door::Why why;
  const int fd = host::door::openContent(path.c_str(), &why);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    if (why && why.kind() != host::door::Refusal::Missing)
      host::Session::get().debugOut(0, 1, "png: " + path + " refused: " + why.words() + "\n");
    return false;
  }
  PngReadState state;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  // Locals changed after setjmp are only read again through volatile storage.
  std::vector<std::uint8_t>* volatile out = &rgba;
  std::vector<png_bytep> rows;
  if (setjmp(state.jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out->clear();
    return false;
  }
  // Has to come before png_read_info, which then fails through pngError on a larger picture. The
  // pixel store below is thus at most 2048 * 2048 * 4 = 16,777,216 bytes.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, 1u << 20);
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info);
  png_uint_32 h = png_get_image_height(png, info);
  // These calls turn the PNG colour types into four 8-bit channels. An 8-bit grey row 100 pixels
  // wide goes from 100 bytes to 300 as RGB and to 400 with the filler, which is added only where
  // the picture has no alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below step by w * 4, so a longer row would make libpng write past its place.
  if (png_get_rowbytes(png, info) != (png_size_t)w * 4) png_error(png, "unexpected row size");
  out->assign((std::size_t)w * h * 4, 0);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->data() + (std::size_t)y * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  width = (int)w;
  height = (int)h;
  return true;
}

}  // namespace

CBlitBuffer::CBlitBuffer() = default;
CBlitBuffer::~CBlitBuffer() = default;

void CBlitBuffer::release() {
  mOwned.clear();
  mPixels = nullptr;
  mWidth = mHeight = 0;
  mHandle = nullptr;
}

// Releases the old picture first, so a failed load leaves the buffer empty rather than showing the
// previous one. mPixels points into mOwned, which must not be resized while that pointer is in
// use.
bool CBlitBuffer::createFromPng(const Glib::ustring& path) {
  release();
  int w = 0, h = 0;
  if (!decodePng(path.raw(), mOwned, w, h)) {
    host::Session::get().debugOut(0, 1, "CBlitBuffer: cannot read picture " + path.raw() + "\n");
    mOwned.clear();
    return false;
  }
  mPixels = mOwned.data();
  mWidth = w;
  mHeight = h;
  return true;
}

// Borrows the surface's pixels, so drawing here goes straight into the surface. mHandle is kept so
// that blitFromBuffer can notice when the surface has gone.
bool CBlitBuffer::setFromDisplayHandle(Orvane::Tessel::tDisplayHandle handle) {
  release();
  std::uint8_t* p = Orvane::Tessel::CDisplayHub::GetBuffer(handle);
  if (!p) return false;
  mHandle = handle;
  mPixels = p;
  mWidth = Orvane::Tessel::CDisplayHub::GetWidth(handle);
  mHeight = Orvane::Tessel::CDisplayHub::GetHeight(handle);
  return true;
}

bool CBlitBuffer::blitFromBuffer(const CBlitBuffer& src, const Orvane::Tessel::tRect& rect, int x, int y,
                                 bool blend) {
  // A surface destroyed since it was bound is no longer drawn into.
  if (mHandle && Orvane::Tessel::CDisplayHub::GetBuffer(mHandle) != mPixels) release();
  if (!mPixels || !src.mPixels) return false;
  // The rect is in this buffer's coordinates, and right and bottom are exclusive. With a
  // 64-pixel-wide source at x = -10 in a 480-wide buffer and a rect covering it, left is 0, right
  // is 54, and reading starts at source column 10. An empty overlap draws nothing and still
  // returns true.
  const int left = std::max<int>({0, rect.left, x});
  const int top = std::max<int>({0, rect.top, y});
  const int right = std::min<int>({mWidth, rect.right, x + src.mWidth});
  const int bottom = std::min<int>({mHeight, rect.bottom, y + src.mHeight});
  for (int dy = top; dy < bottom; ++dy) {
    const std::uint8_t* s = src.mPixels + ((std::size_t)(dy - y) * src.mWidth + (left - x)) * 4;
    std::uint8_t* d = mPixels + ((std::size_t)dy * mWidth + left) * 4;
    for (int dx = left; dx < right; ++dx, s += 4, d += 4) {
      if (!blend) {
        std::memcpy(d, s, 4);
        continue;
      }
      const unsigned a = s[3];
      // Adding 127 rounds to the nearest value. Source 200 over 100 with alpha 128 gives (25600 +
      // 12700 + 127) / 255 = 150; alpha 0 keeps the destination colour and 255 replaces it.
      for (int c = 0; c < 3; ++c) d[c] = (std::uint8_t)((s[c] * a + d[c] * (255 - a) + 127) / 255);
      d[3] = (std::uint8_t)std::max<unsigned>(d[3], a);
    }
  }
  return true;
}

CGraphics2D* CGraphics2D::Instance() {
  static CGraphics2D instance;
  return &instance;
}

void CGraphics2D::cleanup() {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  if (!d.surfaces.empty())
    host::Session::get().debugOut(0, 1, "display: cleanup destroys " + std::to_string(d.surfaces.size()) +
                                            " surface(s) left by the application\n");
  // Registered surfaces are deleted too, so handles the application still holds must not be used
  // after this.
  for (T::DisplaySurface* s : d.surfaces) delete s;
  d.surfaces.clear();
  d.havePresented = false;
  host::Session::get().record("Graphics2DCleanup");
}

namespace host {

void setScreenSize(int width, int height) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  d.width = width;
  d.height = height;
}

// Needs a swapped frame and at least one registered surface, not necessarily the one that was
// swapped. After UnRegister of the only surface it returns false and leaves the outputs alone, but
// registering it again brings the old frame back without a new swap.
bool presentedFrame(int& width, int& height, std::vector<std::uint8_t>& rgba) {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  bool anyRegistered = false;
  for (T::DisplaySurface* s : d.surfaces) anyRegistered |= s->registered;
  if (!d.havePresented || !anyRegistered) return false;
  width = d.presentedWidth;
  height = d.presentedHeight;
  rgba = d.presented;
  return true;
}

int liveDisplayHandles() {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  return (int)d.surfaces.size();
}

void resetDisplay() {
  Display& d = display();
  std::lock_guard<std::mutex> l(d.lock);
  for (T::DisplaySurface* s : d.surfaces) delete s;
  d.surfaces.clear();
  d.havePresented = false;
  d.presented.clear();
  d.width = 480;
  d.height = 272;
}

}  // namespace host
