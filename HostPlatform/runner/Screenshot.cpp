#include "Screenshot.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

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
  // Read into the frame's own buffer, kept from one frame to the next (no
  // allocation or clearing per frame), and turned upright in place.
  const size_t row = (size_t)w * 4;
  out.rgba.resize(row * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  out.width = w;
  out.height = h;
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* top = &out.rgba[(size_t)y * row];
    std::swap_ranges(top, top + row, &out.rgba[(size_t)(h - 1 - y) * row]);
  }
  return true;
}

}  // namespace runner
