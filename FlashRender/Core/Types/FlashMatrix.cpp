/*
 * Builds, combines and inverts affine transforms by computing the six entries directly, the third
 * column being implied.
 */
#include "FlashRender/Core/Types/FlashMatrix.h"

#include <cmath>

void FlashMatrix::SetTranslateMatrix(FlashMatrix& m, float x, float y) { m = FlashMatrix(1, 0, 0, 1, x, y); }

void FlashMatrix::SetScaleMatrix(FlashMatrix& m, float sx, float sy) { m = FlashMatrix(sx, 0, 0, sy, 0, 0); }

void FlashMatrix::SetSkewMatrix(FlashMatrix& m, float skewX, float skewY) {
  // Equal angles rotate: with both at 90 degrees, (1, 0) maps to about (0, 1).
  m = FlashMatrix(std::cos(skewY), std::sin(skewY), -std::sin(skewX), std::cos(skewX), 0, 0);
}

void FlashMatrix::Multiply(FlashMatrix& out, const FlashMatrix& p, const FlashMatrix& q) {
  // The temporary is complete before it is assigned, which is what lets Skew pass m as both input
  // and output.
  out = FlashMatrix(p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c, p.c * q.b + p.d * q.d,
                    p.tx * q.a + p.ty * q.c + q.tx, p.tx * q.b + p.ty * q.d + q.ty);
}

void FlashMatrix::Inverse(FlashMatrix& out, const FlashMatrix& m) {
  const float det = m.a * m.d - m.b * m.c;
  out = FlashMatrix(m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
                    (m.b * m.tx - m.a * m.ty) / det);
}

void FlashMatrix::Scale(FlashMatrix& m, float sx, float sy) {
  // The scale is applied last, so it stretches the offset too: tx 10 scaled by 2 becomes 20.
  m.a *= sx;
  m.c *= sx;
  m.tx *= sx;
  m.b *= sy;
  m.d *= sy;
  m.ty *= sy;
}

void FlashMatrix::Translate(FlashMatrix& m, float dx, float dy) {
  m.tx += dx;
  m.ty += dy;
}

void FlashMatrix::Skew(FlashMatrix& m, float skewX, float skewY) {
  FlashMatrix skew;
  SetSkewMatrix(skew, skewX, skewY);
  Multiply(m, m, skew);
}
