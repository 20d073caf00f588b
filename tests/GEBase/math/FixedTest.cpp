/*
 * Fixes the exact raw words that 20.12 fixed-point arithmetic must produce, where raw 4096 stands
 * for 1.0. The tests climb from conversions and scalar operators through the constant tables to
 * vectors, matrices and trigonometry, each layer resting on the rounding rules of the one before.
 * Most expectations compare raw words for equality, so a change of rounding by one unit fails.
 * Sums of products are held exactly and shifted down at the end, which several cases check with
 * terms too small to survive on their own.
 */
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/tMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tMath;

namespace {

// Takes the word as it is, without scaling: raw(2048) is 0.5, whereas Fixed::fromInt(2048) would
// be 2048.0.
Fixed raw(std::int32_t r) { return Fixed{r}; }
const Fixed kOne = ttyper<Fixed>::One;

// The scaled value is rounded to nearest: 0.6 * 4096 = 2457.6 gives 2458, and -0.6 gives -2458.
// Values beyond 32 bits stop at the limits and NaN becomes 0.
TEST(Fixed, ConvertsFromFloatRoundingHalfAwayFromZero) {
  struct Case {
    float f;
    std::int32_t raw;
  } cases[] = {
      {0.6f, 2458},           {-0.6f, -2458},      {0.5f / 4096.0f, 1},  {-0.5f / 4096.0f, -1},
      {1.0f, 4096},           {-1.0f, -4096},      {0.0f, 0},            {0.1f, 410},
      {0.4f / 4096.0f, 0},    {524287.0f, 524287 * 4096},
      {1e9f, std::numeric_limits<std::int32_t>::max()},   // saturates like the device
      {-1e9f, std::numeric_limits<std::int32_t>::min()},
      {std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed::fromFloat(c.f).raw, c.raw) << c.f;
  EXPECT_EQ(raw(2048).toFloat(), 0.5f);
  EXPECT_EQ(raw(-1).toFloat(), -1.0f / 4096.0f);
  EXPECT_EQ(Fixed::fromInt(-3).raw, -3 * 4096);
  // toInt rounds down instead of toward zero, so the smallest negative step, -1/4096, becomes -1.
  EXPECT_EQ(raw(-1).toInt(), -1);
  // Going from 12 to 16 fraction bits multiplies the word by 16: 6144 * 16 = 98304.
  EXPECT_EQ(raw(6144).toGLFixed(), 98304);  // 1.5 in 16.16
}

TEST(Fixed, ArithmeticFollowsTheRawWordRules) {
  struct Case {
    std::int32_t a, b, product, quotient;
  } cases[] = {
      {-1, 1, -1, -4096},      // product rounds toward minus infinity
      {1, 1, 0, 4096},
      {6144, 6144, 9216, 4096},  // 1.5 * 1.5 = 2.25
      {4096, -8192, -8192, -2048},
      {4096, 3 * 4096, 3 * 4096, 1365},  // 1/3 truncated toward zero
      {-4096, 3 * 4096, -3 * 4096, -1365},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((raw(c.a) * raw(c.b)).raw, c.product) << c.a << " * " << c.b;
    EXPECT_EQ((raw(c.a) / raw(c.b)).raw, c.quotient) << c.a << " / " << c.b;
  }
  // Overflow wraps without saturation: 600 * 1000 does not fit in 20 bits.
  Fixed big = Fixed::fromInt(600) * Fixed::fromInt(1000);
  // 600000 * 4096 = 2457600000 is above 2147483647, so the low 32 bits read as -1837367296. The
  // cast through uint32_t spells out that wrap for the expected value.
  EXPECT_EQ(big.raw, (std::int32_t)(std::uint32_t)(600000ll * 4096));
  EXPECT_EQ((ttyper<Fixed>::LimitMax + raw(1)).raw, std::numeric_limits<std::int32_t>::min());
  // The lowest value has no positive counterpart in 32 bits, so negation wraps back to itself.
  EXPECT_EQ((-ttyper<Fixed>::LimitMin).raw, std::numeric_limits<std::int32_t>::min());
  // A zero divisor saturates toward the dividend's sign instead of trapping.
  EXPECT_EQ((kOne / raw(0)).raw, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ((-kOne / raw(0)).raw, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ((raw(0) / raw(0)).raw, 0);
}

TEST(Ttyper, FixedTableHoldsRoundedRawWords) {
  typedef ttyper<Fixed> F;
  struct Case {
    Fixed v;
    std::int32_t raw;
  } cases[] = {
      {F::LimitMin, std::numeric_limits<std::int32_t>::min()}, {F::LimitMax, 2147483647}, {F::Epsilon, 1},
      {F::Zero, 0}, {F::_0_0, 0}, {F::Half, 2048}, {F::_0_5, 2048}, {F::OneHalf, 6144}, {F::_0_1, 410},
      {F::_0_0_1, 41}, {F::_0_0_0_1, 4}, {F::_0_2, 819}, {F::_0_3, 1229}, {F::_0_4, 1638}, {F::_0_6, 2458},
      {F::_0_7, 2867}, {F::_0_8, 3277}, {F::_0_9, 3686}, {F::_1_0, 4096}, {F::_2_0, 8192}, {F::_3_0, 12288},
      {F::_4_0, 16384}, {F::_5_0, 20480}, {F::_6_0, 24576}, {F::_7_0, 28672}, {F::_8_0, 32768},
      {F::_9_0, 36864}, {F::_10_0, 40960}, {F::_100_0, 409600}, {F::_255_0, 1044480}, {F::One, 4096},
      {F::Two, 8192}, {F::Three, 12288}, {F::Pi, 12868}, {F::Pi2, 25736}, {F::PiDiv2, 6434},
      {F::PiDiv4, 3217}, {F::PiDiv180, 71}, {F::PiInvDiv180, 234684}, {F::Sqrt2, 5793}, {F::Sqrt3, 7094},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.raw, c.raw);
}

// Integer types drop the fraction, so OneHalf (1.5) is 1, PiDiv4 is 0 and even _0_9 is 0. For
// float and double, LimitMin is the most negative finite value, unlike
// std::numeric_limits<float>::min(), which is the smallest positive normal one.
TEST(Ttyper, OtherTypesTruncateOrTakeTheNearestValue) {
  EXPECT_EQ(ttyper<float>::LimitMin, -3.4028235e38f);
  EXPECT_EQ(ttyper<float>::Epsilon, 1e-6f);
  EXPECT_EQ(ttyper<double>::Epsilon, 1e-15);
  EXPECT_EQ(ttyper<double>::LimitMin, -1.7976931348623157e308);
  EXPECT_EQ(ttyper<float>::PiDiv180, 0.017453292f);
  EXPECT_EQ(ttyper<float>::PiInvDiv180, 57.29578f);
  EXPECT_EQ(ttyper<float>::Sqrt2, 1.4142135f);
  EXPECT_EQ(ttyper<float>::_0_1, 0.1f);
  EXPECT_EQ(ttyper<double>::Pi, 3.141592653589793);
  EXPECT_EQ(ttyper<int>::OneHalf, 1);
  EXPECT_EQ(ttyper<int>::Pi2, 6);
  EXPECT_EQ(ttyper<int>::PiDiv4, 0);
  EXPECT_EQ(ttyper<int>::PiInvDiv180, 57);
  EXPECT_EQ(ttyper<int>::_0_9, 0);
  EXPECT_EQ(ttyper<int>::Epsilon, 0);
  EXPECT_EQ(ttyper<char>::LimitMin, -128);
  EXPECT_EQ(ttyper<char>::LimitMax, 127);
  // 255 does not fit a signed char, so the check looks at the bit pattern through unsigned char.
  EXPECT_EQ((unsigned char)ttyper<char>::_255_0, 0xFF);
  EXPECT_EQ(ttyper<unsigned>::LimitMin, 0u);
  EXPECT_EQ(ttyper<unsigned long long>::_100_0, 100u);
  EXPECT_EQ(ttyper<long>::LimitMax, std::numeric_limits<long>::max());
}

TEST(FixedConstants, IdentitiesAndQuaternion) {
  // Bare integers in these braced lists land in the raw words, so 4096 here is the w component
  // 1.0.
  EXPECT_EQ(tQuaternionConst<Fixed>::identity, (tQuaternion<Fixed>{0, 0, 0, 4096}));
  EXPECT_EQ(tQuaternionConst<Fixed>::unitEpsilon.raw, 1);
  // With four elements to a row the diagonal lies 5 apart: 0, 5 and 10 in the 12-element matrix,
  // and 15 as well in the 4x4 one.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(tMatrix34Const<Fixed>::Identity[i].raw, (i == 0 || i == 5 || i == 10) ? 4096 : 0) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tMatrix4Const<Fixed>::Identity[i].raw, i % 5 == 0 ? 4096 : 0) << i;
}

TEST(FixedVectors, DotAndCrossRoundOncePerResult) {
  // Each product alone would round to 0 (raw 1 * raw 1); the exact sum does not.
  tVector<Fixed, 4> ones{1, 1, 1, 1}, halfStep{2048, 2048, 2048, 2048};
  EXPECT_EQ(tVectorDot(ones, halfStep).raw, 2);  // 4 * 2048 / 4096
  tVector<Fixed, 3> a{1, 2, 3}, b{4096, 4096, 4096};
  // The exact sum is (1 + 2 + 3) * 4096, and one shift by 12 bits gives 6.
  EXPECT_EQ(tVectorDot(a, b).raw, 6);
  tVector<Fixed, 3> x{4096, 0, 0}, y{0, 4096, 0};
  EXPECT_EQ(tVectorCross(x, y), (tVector<Fixed, 3>{0, 0, 4096}));
  EXPECT_EQ(tVectorCross(y, x), (tVector<Fixed, 3>{0, 0, -4096}));
  tVector<Fixed, 4> x4{4096, 0, 0, 0}, y4{0, 4096, 0, 0};
  // The four-component cross product sets w to 1.0 even though both inputs have w = 0.
  EXPECT_EQ(tVectorCross(x4, y4), (tVector<Fixed, 4>{0, 0, 4096, 4096}));
  // a.y*b.z - a.z*b.y with raw 3*3 - 1*1 = 8 before the shift: rounds to 0, not -1.
  tVector<Fixed, 3> p{0, 3, 1}, q{0, 1, 3};
  EXPECT_EQ(tVectorCross(p, q).x.raw, 0);
}

// Two-component vectors use an approximate inverse root and come out slightly short: 3/5 gives
// 2454 where the rounded exact value is 2458. Three-component vectors get the exact rounding, 2458
// and 3277 for 0.6 and 0.8. Swapping one path for the other would change results. A zero vector
// stays zero in both.
TEST(FixedVectors, NormalizeMatchesTheFastAndDoublePaths) {
  struct Case2 {
    std::int32_t x, y, nx, ny;
  } cases2[] = {
      {4096, 0, 4089, 0},  // one Newton step: 0.17 % short
      {3 * 4096, 4 * 4096, 2454, 3272},
      {0, 0, 0, 0},
  };
  for (const Case2& c : cases2) {
    tVector<Fixed, 2> out;
    tVector<Fixed, 2> r = tVectorNormalize(tVector<Fixed, 2>{c.x, c.y});
    // The overload with an output argument must return that same object, which lets a caller use
    // the result in place.
    EXPECT_EQ(&tVectorNormalize(out, tVector<Fixed, 2>{c.x, c.y}), &out);
    EXPECT_EQ(r, out);
    EXPECT_EQ(r.x.raw, c.nx) << c.x << "," << c.y;
    EXPECT_EQ(r.y.raw, c.ny) << c.x << "," << c.y;
  }
  EXPECT_EQ(tVectorNormalize(tVector<Fixed, 3>{4096, 0, 0}), (tVector<Fixed, 3>{4096, 0, 0}));
  EXPECT_EQ(tVectorNormalize(tVector<Fixed, 3>{0, 3 * 4096, 4 * 4096}), (tVector<Fixed, 3>{0, 2458, 3277}));
  EXPECT_EQ(tVectorNormalize(tVector<Fixed, 3>{0, 0, 0}), (tVector<Fixed, 3>{0, 0, 0}));
}

// The 2x2 case subtracts the full products before its one shift. As that shift rounds down, a raw
// difference of 1 vanishes while -1 remains -1.
TEST(FixedMatrices, DeterminantsRoundMinorsThenOnce) {
  EXPECT_EQ(tDet2x2(kOne, raw(0), raw(0), kOne), kOne);
  EXPECT_EQ(tDet2x2(raw(1), raw(1), raw(1), raw(2)).raw, 0);  // (2 - 1) >> 12
  EXPECT_EQ(tDet2x2(raw(1), raw(2), raw(1), raw(1)).raw, -1);  // (1 - 2) >> 12
  Fixed two = ttyper<Fixed>::Two, three = ttyper<Fixed>::Three;
  EXPECT_EQ(tDet3x3(two, raw(0), raw(0), raw(0), three, raw(0), raw(0), raw(0), kOne).raw, 6 * 4096);
  // Rows (1 2 3), (0 1 4), (5 6 0): determinant 1.
  Fixed m[9];
  // Expanding along the first row: 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = -24 + 40 - 15 = 1.
  const int v[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  for (int i = 0; i < 9; ++i) m[i] = Fixed::fromInt(v[i]);
  EXPECT_EQ(tDet3x3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]), kOne);
}

// Elements 12 to 14 hold the translation, and inverting negates them. Odd words such as 12345 and
// -7 must come back exactly, so a path that rounds them would fail here.
TEST(FixedMatrices, InvertTranslationWithoutDeterminant) {
  tMatrix<Fixed, 4, 4> t = tMatrix4Const<Fixed>::Identity;
  t[12] = raw(12345);
  t[13] = raw(-7);
  t[14] = raw(4096 * 100);
  tMatrix<Fixed, 4, 4> inv = tMatrixInvert(t);
  tMatrix<Fixed, 4, 4> expect = tMatrix4Const<Fixed>::Identity;
  expect[12] = raw(-12345);
  expect[13] = raw(7);
  expect[14] = raw(-4096 * 100);
  EXPECT_EQ(inv, expect);
}

TEST(FixedMatrices, InvertGeneralAndSingularMatrices) {
  // Scale by 2, 4, 0.5 with a translation: the adjugate path.
  tMatrix<Fixed, 4, 4> s = tMatrix4Const<Fixed>::Identity;
  s[0] = Fixed::fromInt(2);
  s[5] = Fixed::fromInt(4);
  s[10] = raw(2048);
  s[12] = Fixed::fromInt(8);
  // The determinant is 2 * 4 * 0.5 = 4. The diagonal inverts to 0.5, 0.25 and 2, and the
  // translation to -(8 * 0.5) = -4.
  tMatrix<Fixed, 4, 4> inv = tMatrixInvert(s);
  EXPECT_EQ(inv[0].raw, 2048);
  EXPECT_EQ(inv[5].raw, 1024);
  EXPECT_EQ(inv[10].raw, 8192);
  EXPECT_EQ(inv[12].raw, -4 * 4096);
  EXPECT_EQ(inv[15].raw, 4096);
  // A zero determinant is replaced by raw 4: finite elements, no division by zero.
  tMatrix<Fixed, 4, 4> zero{};
  // All cofactors of a zero matrix are 0, so the result stays zero whatever non-zero divisor is
  // put in.
  EXPECT_EQ(tMatrixInvert(zero), zero);
  tMatrix<Fixed, 3, 3> zero3{};
  EXPECT_EQ(tMatrixInvert(zero3), zero3);
  // The diagonal is 2, 0.5 and 1 with determinant 1, so the inverse swaps the first two entries.
  tMatrix<Fixed, 3, 3> diag{8192, 0, 0, 0, 2048, 0, 0, 0, 4096};
  EXPECT_EQ(tMatrixInvert(diag), (tMatrix<Fixed, 3, 3>{2048, 0, 0, 0, 8192, 0, 0, 0, 4096}));
}

// One product is computed through three entry points, by return value, on bare arrays and through
// the general template, and all must agree word for word.
TEST(FixedMatrices, ProductsRoundOncePerElement) {
  tMatrix<Fixed, 4, 4> a{}, b{};
  for (int i = 0; i < 4; ++i) a(0, i) = raw(1);     // raw 1 in each of row 0
  for (int i = 0; i < 4; ++i) b(i, 0) = raw(2048);  // half in each of column 0
  tMatrix<Fixed, 4, 4> p = FMatrixMultiply_4x4(a, b);
  EXPECT_EQ(p(0, 0).raw, 2);  // 4 * 2048 >> 12; per-term rounding would give 0
  tMatrix<Fixed, 4, 4> viaArrays;
  MatrixMultiply_4x4(viaArrays.m, a.m, b.m);
  EXPECT_EQ(viaArrays, p);
  tMatrix<Fixed, 4, 4> viaTemplate;
  tMatrixMultiply(viaTemplate, a, b);
  EXPECT_EQ(viaTemplate, p);

  tMatrix<Fixed, 4, 4> t = tMatrix4Const<Fixed>::Identity;
  t[12] = Fixed::fromInt(3);
  tMatrix<Fixed, 4, 4> sc = tMatrix4Const<Fixed>::Identity;
  sc[0] = sc[5] = sc[10] = Fixed::fromInt(2);
  // The left operand acts first, as with row vectors: the translation 3 is scaled to 6. With the
  // operands swapped, element 12 would stay 3.
  EXPECT_EQ(FMatrixMultiply_4x4(t, sc)[12].raw, 6 * 4096);  // translate, then scale
}

// Treats b as a 3x3 part plus a translation row and carries a's fourth column over. A full 4x4
// product would give element 3 as 2 * 999 + 77 = 2075 in raw words instead of 77, so this form
// suits just matrices whose fourth column is 0, 0, 0, 1.
TEST(FixedMatrices, AffineProductCopiesColumnThreeAndAddsTranslation) {
  tMatrix<Fixed, 4, 4> a = tMatrix4Const<Fixed>::Identity, b = tMatrix4Const<Fixed>::Identity;
  a[0] = Fixed::fromInt(2);
  a[3] = raw(77);  // column 3 of a is copied, not multiplied
  a[12] = Fixed::fromInt(1);
  a[13] = Fixed::fromInt(2);
  b[0] = Fixed::fromInt(3);
  b[12] = Fixed::fromInt(10);
  b[13] = raw(5);
  b[3] = raw(999);  // b's column 3 is ignored
  tMatrix<Fixed, 4, 4> out = FMatrixMultiply_4x4_43(a, b);
  EXPECT_EQ(out[0].raw, 6 * 4096);
  EXPECT_EQ(out[3].raw, 77);
  EXPECT_EQ(out[12].raw, 13 * 4096);  // 1 * 3 + 10
  EXPECT_EQ(out[13].raw, 2 * 4096 + 5);
  EXPECT_EQ(out[15].raw, 4096);
  tMatrix<Fixed, 4, 4> raw43;
  MatrixMultiply_4x4_43(raw43.m, a.m, b.m);
  EXPECT_EQ(raw43, out);
}

// The arguments are rounded words themselves: PiDiv2 is 6434 / 4096 = 1.5708, whose sine is so
// close to 1 that it rounds to 4096. The inverse functions lead back to the same 6434.
TEST(FixedTrigonometry, GoesThroughFloatAndRoundsBack) {
  typedef ttyper<Fixed> F;
  struct Case {
    Fixed (*fn)(Fixed);
    Fixed arg;
    std::int32_t result;
  } cases[] = {
      {tSin<Fixed>, F::PiDiv2, 4096}, {tCos<Fixed>, F::Pi, -4096}, {tSin<Fixed>, F::Zero, 0},
      {tCos<Fixed>, F::Zero, 4096},   {tTan<Fixed>, F::PiDiv4, 4096}, {tCot<Fixed>, F::PiDiv4, 4096},
      {tASin<Fixed>, F::One, 6434},   {tACos<Fixed>, F::Zero, 6434}, {tACos<Fixed>, F::One, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.arg).raw, c.result) << c.arg.raw;
  EXPECT_EQ(tSin<float>(1.0f), std::sin(1.0f));
  EXPECT_EQ(tCot<float>(0.5f), 1.0f / std::tan(0.5f));
  EXPECT_EQ(tASin<float>(0.3f), (float)std::asin(0.3));
}

TEST(FixedTrigonometry, TableHooksBuildNothing) {
  // Two rounds show that a repeated call gives the same answer as the first.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(generateFixedTrigonometricFunctionTable(), 0);
    EXPECT_EQ(generateFloatTrigonometricFunctionTable(), 0);
  }
}

TEST(FixedVectors, TextColourAsRawWords) {
  // A colour as the text engine holds it: red 0.6, green 0, blue 1, alpha 1.
  tVector<Fixed, 4> colour{2458, 0, 4096, 4096};
  EXPECT_EQ(colour.x, Fixed::fromFloat(0.6f));
  EXPECT_EQ(colour[3], kOne);
  // Scaling goes through the ordinary product: 2458 * 2048 / 4096 = 1229.
  EXPECT_EQ(colour * ttyper<Fixed>::Half, (tVector<Fixed, 4>{1229, 0, 2048, 2048}));
  // Conversion divides the raw words by 4096. These quotients are exact in float, which is why
  // plain equality works.
  tMatrix<float, 2, 2> f = tMatrixConvert<float>(tMatrix<Fixed, 2, 2>{2048, -4096, 1, 0});
  EXPECT_EQ(f, (tMatrix<float, 2, 2>{0.5f, -1.0f, 1.0f / 4096.0f, 0.0f}));
}

}  // namespace
