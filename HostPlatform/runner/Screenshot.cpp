#include "Screenshot.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

namespace runner {

bool grabFrame(Frame& out) {
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
  EGLint w = 0, h = 0;
  eglQuerySurface(display, surface, EGL_WIDTH, &w);
  eglQuerySurface(display, surface, EGL_HEIGHT, &h);
  if (w <= 0 || h <= 0) return false;
  std::vector<std::uint8_t> upsideDown((size_t)w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
  if (glGetError() != GL_NO_ERROR) return false;
  out.width = w;
  out.height = h;
  out.rgba.resize(upsideDown.size());
  const size_t row = (size_t)w * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&upsideDown[(size_t)(h - 1 - y) * row], row, &out.rgba[(size_t)y * row]);
  return true;
}

bool writePng(const std::string& path, const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)frame.width, (png_uint_32)frame.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&frame.rgba[(size_t)y * frame.width * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace runner
