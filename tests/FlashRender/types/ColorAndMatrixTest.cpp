/*
 * Checks the color and 2D affine matrix value types by building small inputs and comparing the
 * results with hand-computed numbers. Colors are tested for unpacking, unclamped conversion and
 * per-channel arithmetic. The matrix tests fix one convention: x' = a*x + c*y + tx and y' = b*x +
 * d*y + ty, with the left operand of a product applied first. Products, inverses and the Apply*
 * calls are all checked against that convention.
 */
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/Core/Types/FlashMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute, so rounding from sines or a division passes; tests that need
// identical results compare with EXPECT_EQ instead.
void expectNear(const FlashMatrix& m, float a, float b, float c, float d, float tx, float ty) {
  const float eps = 1e-5f;
  EXPECT_NEAR(m.a, a, eps);
  EXPECT_NEAR(m.b, b, eps);
  EXPECT_NEAR(m.c, c, eps);
  EXPECT_NEAR(m.d, d, eps);
  EXPECT_NEAR(m.tx, tx, eps);
  EXPECT_NEAR(m.ty, ty, eps);
}

TEST(FlashColorTest, PackedAndIntegerChannelsAreDividedBy255) {
  // Red sits in the top byte and alpha in the lowest: FF, 80, 00, FF gives r=255, g=128, b=0,
  // a=255 before the division.
  const FlashColor c((int)0xFF8000FFu);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // Every byte reads unsigned, the sign bit of the packed int included.
  const FlashColor low(0x00FF7F01);
  EXPECT_FLOAT_EQ(low.r, 0.0f);
  EXPECT_FLOAT_EQ(low.g, 1.0f);
  EXPECT_FLOAT_EQ(low.b, 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(low.a, 1.0f / 255.0f);

  FlashColor i;
  i.SetIntValues(255, 0, 51, 510);
  EXPECT_EQ(i, FlashColor(1.0f, 0.0f, 0.2f, 2.0f));  // unclamped
  EXPECT_EQ(FlashColor(), FlashColor(1, 1, 1, 1));
}

TEST(FlashColorTest, ChannelArithmeticAndZero) {
  const FlashColor p(0.5f, 1.0f, 2.0f, 0.25f), q(2.0f, 0.5f, 0.5f, 4.0f);
  EXPECT_EQ(p * q, FlashColor(1.0f, 0.5f, 1.0f, 1.0f));
  EXPECT_EQ(p + q, FlashColor(2.5f, 1.5f, 2.5f, 4.25f));
  EXPECT_EQ(q - p, FlashColor(1.5f, -0.5f, -1.5f, 3.75f));
  EXPECT_EQ(p * 2.0f, FlashColor(1.0f, 2.0f, 4.0f, 0.5f));
  EXPECT_EQ(p / 0.5f, FlashColor(1.0f, 2.0f, 4.0f, 0.5f));
  FlashColor acc = p;
  acc += q;
  acc *= FlashColor(2, 2, 2, 2);
  // Sum first, then product: red is (0.5 + 2) * 2 = 5, alpha (0.25 + 4) * 2 = 8.5.
  EXPECT_EQ(acc, FlashColor(5.0f, 3.0f, 5.0f, 8.5f));
  EXPECT_TRUE(FlashColor(0, 0, 0, 0).IsZero());
  // The zero test has no tolerance: even a tiny alpha counts as nonzero.
  EXPECT_FALSE(FlashColor(0, 0, 0, 1e-9f).IsZero());
}

TEST(FlashMatrixTest, MultiplyAppliesTheFirstMatrixFirst) {
  const FlashMatrix p(2, 0, 0, 3, 10, 20);  // scale, then move
  const FlashMatrix q(0, 1, -1, 0, 5, 0);   // quarter turn, then move
  FlashMatrix out;
  FlashMatrix::Multiply(out, p, q);
  // By hand, p takes (1, 1) to (12, 23) and q takes that to (-23 + 5, 12) = (-18, 12). The
  // opposite order would give a different point.
  const FlashMatrix::Point direct = q.TransformPoint(p.TransformPoint(1, 1));
  const FlashMatrix::Point combined = out.TransformPoint(1, 1);
  EXPECT_FLOAT_EQ(combined.x, direct.x);
  EXPECT_FLOAT_EQ(combined.y, direct.y);
  expectNear(out, 0, 2, -3, 0, -15, 10);
}

TEST(FlashMatrixTest, MultiplyAndInverseMayWriteIntoAnInput) {
  const FlashMatrix p(1.5f, 0.5f, -0.25f, 2, 7, -3), q(0.5f, -1, 1, 0.75f, -2, 4);
  FlashMatrix expected;
  FlashMatrix::Multiply(expected, p, q);
  FlashMatrix first = p, second = q;
  // Output and left input are the same object, so a product that stored fields before reading all
  // the inputs would spoil its later terms.
  FlashMatrix::Multiply(first, first, q);
  FlashMatrix::Multiply(second, p, second);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);

  FlashMatrix inverse;
  FlashMatrix::Inverse(inverse, p);
  FlashMatrix self = p;
  self.CreateInverseMatrix(self);
  EXPECT_EQ(self, inverse);
  FlashMatrix identity;
  FlashMatrix::Multiply(identity, p, inverse);
  expectNear(identity, 1, 0, 0, 1, 0, 0);
}

TEST(FlashMatrixTest, ConstructorsAndFollowingTransforms) {
  FlashMatrix m;
  expectNear(m, 1, 0, 0, 1, 0, 0);
  m.CreateTranslateMatrix(3, 4);
  expectNear(m, 1, 0, 0, 1, 3, 4);
  // Create* replaces the whole matrix: the translation 3, 4 set above is gone.
  m.CreateScaleMatrix(2, 5);
  expectNear(m, 2, 0, 0, 5, 0, 0);
  const float t = 0.3f;
  m.CreateSkewMatrix(t, t);  // equal angles: a rotation by t
  expectNear(m, std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0);
  // Unequal angles show which is which: the second sets a and b, the first c and d.
  m.CreateSkewMatrix(0.2f, 0.7f);
  expectNear(m, std::cos(0.7f), std::sin(0.7f), -std::sin(0.2f), std::cos(0.2f), 0, 0);

  // Each Apply* equals a multiplication by the written-out matrix.
  const FlashMatrix base(1, 2, 3, 4, 5, 6);
  FlashMatrix scaled = base, moved = base, skewed = base, expected, x;
  // The new step follows the existing transform, so the translation is scaled too: 5, 6 becomes
  // 10, 18.
  scaled.ApplyScale(2, 3);
  x.CreateScaleMatrix(2, 3);
  FlashMatrix::Multiply(expected, base, x);
  EXPECT_EQ(scaled, expected);
  moved.ApplyTranslate(-1, 9);
  x.CreateTranslateMatrix(-1, 9);
  FlashMatrix::Multiply(expected, base, x);
  EXPECT_EQ(moved, expected);
  skewed.ApplySkew(0.4f, -0.1f);
  x.CreateSkewMatrix(0.4f, -0.1f);
  FlashMatrix::Multiply(expected, base, x);
  EXPECT_EQ(skewed, expected);

  FlashMatrix::RemoveTraslate(moved);
  EXPECT_EQ(moved.tx, 0.0f);
  EXPECT_EQ(moved.ty, 0.0f);
}

TEST(FlashMatrixTest, PointsAndSingularInverse) {
  const FlashMatrix m(2, 1, -1, 3, 10, 20);
  const FlashMatrix::Point origin = m.TransformPoint(0, 0);
  EXPECT_EQ(origin.x, 10.0f);
  EXPECT_EQ(origin.y, 20.0f);
  const FlashMatrix::Point p = m.TransformPoint(FlashMatrix::Point{1, 2});
  EXPECT_EQ(p.x, 2 * 1 + -1 * 2 + 10.0f);
  EXPECT_EQ(p.y, 1 * 1 + 3 * 2 + 20.0f);

  // The determinant is 1*4 - 2*2 = 0; the inverse then holds a non-finite value, which callers
  // must check for themselves.
  FlashMatrix singular(1, 2, 2, 4, 0, 0), inverse;
  FlashMatrix::Inverse(inverse, singular);
  EXPECT_FALSE(std::isfinite(inverse.a));
}

}  // namespace
