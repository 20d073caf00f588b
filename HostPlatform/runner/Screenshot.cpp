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

}  // namespace runner
