/*
 * Sets the GL state for blended 2D drawing and submits single-coloured textured quads through the
 * shared Render2D. Adding a quad neither begins nor ends a pass; drawing a texture wraps one quad
 * in both.
 */
#include "rendertest/Draw2D.h"

#include "GERender/Render2D.h"

#include <GLES/gl.h>

namespace sbtest {

void set2D() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Top is 0 and bottom 272, so y grows downwards.
  glOrthof(0, 480, 272, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
}

void addQuad(GLTexture* texture, int left, int top, int right, int bottom, std::uint32_t rgba) {
  Render2D& r2d = Render2D::instance();
  r2d.swapTexture(texture, 1, 0.0f);
  // Positions are 16.16 fixed point: 2 becomes 131072.
  const std::int32_t l = left << 16, t = top << 16, r = right << 16, b = bottom << 16;
  const std::int32_t xy[8] = {l, t, r, t, r, b, l, b};
  const std::int32_t st[8] = {0, 0, 1 << 16, 0, 1 << 16, 1 << 16, 0, 1 << 16};
  const std::uint32_t colours[4] = {rgba, rgba, rgba, rgba};
  r2d.writeQuad(xy, st, colours);
}

void drawTexture(GLTexture* texture, int left, int top, int right, int bottom, unsigned flags) {
  Render2D& r2d = Render2D::instance();
  r2d.begin(flags);
  addQuad(texture, left, top, right, bottom);
  r2d.end();
}

}  // namespace sbtest
