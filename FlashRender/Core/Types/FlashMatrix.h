#pragma once
// A 2D affine transform in the layout of the authoring tool: a point (x, y)
// maps to (a*x + c*y + tx, b*x + d*y + ty).
//
// Products read "first, then second": Multiply(out, P, Q) is the transform
// that applies P and then Q. The Apply*/Scale/Translate/Skew operations
// follow the matrix by another transform (the new one is applied last).
// Every operation reads its inputs before writing, so an output may be one of
// the inputs.
#include "GEBase/Math/tMath.h"

class FlashMatrix {
public:
  using Point = tMath::tVector<float, 2>;

  FlashMatrix() = default;
  FlashMatrix(float a, float b, float c, float d, float tx, float ty)
      : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}

  void Identity() { *this = FlashMatrix(); }
  void CreateIdentityMatrix() { Identity(); }
  void CreateTranslateMatrix(float x, float y) { SetTranslateMatrix(*this, x, y); }
  void CreateScaleMatrix(float sx, float sy) { SetScaleMatrix(*this, sx, sy); }
  // Angles in radians; equal angles make a rotation.
  void CreateSkewMatrix(float skewX, float skewY) { SetSkewMatrix(*this, skewX, skewY); }
  void CreateInverseMatrix(const FlashMatrix& m) { Inverse(*this, m); }

  static void SetTranslateMatrix(FlashMatrix& m, float x, float y);
  static void SetScaleMatrix(FlashMatrix& m, float sx, float sy);
  static void SetSkewMatrix(FlashMatrix& m, float skewX, float skewY);

  static void Multiply(FlashMatrix& out, const FlashMatrix& first, const FlashMatrix& second);
  // A matrix without inverse (determinant 0) gives non-finite entries.
  static void Inverse(FlashMatrix& out, const FlashMatrix& m);

  Point TransformPoint(const Point& p) const { return TransformPoint(p.x, p.y); }
  Point TransformPoint(float x, float y) const { return Point{a * x + c * y + tx, b * x + d * y + ty}; }

  static void RemoveTraslate(FlashMatrix& m) { m.tx = m.ty = 0.0f; }
  static void Scale(FlashMatrix& m, float sx, float sy);
  static void Translate(FlashMatrix& m, float dx, float dy);
  static void Skew(FlashMatrix& m, float skewX, float skewY);
  void ApplyScale(float sx, float sy) { Scale(*this, sx, sy); }
  void ApplyTranslate(float dx, float dy) { Translate(*this, dx, dy); }
  void ApplySkew(float skewX, float skewY) { Skew(*this, skewX, skewY); }

  bool operator==(const FlashMatrix& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
  }
  bool operator!=(const FlashMatrix& o) const { return !(*this == o); }

  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float tx = 0.0f;
  float ty = 0.0f;
};
