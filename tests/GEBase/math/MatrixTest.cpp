/*
 * Checks the float vectors and matrices of tMath, and the cache that remembers 4x4 products. The
 * vector and matrix tests compare mostly exact results, so the order of rounding is part of what
 * they fix. The fixture tests drive the process-wide cache through tMatrixMultiply and then look
 * at its size, hashes and blocks. What a sweep drops depends on idle time, so they move a
 * simulated clock by hand instead of sleeping.
 */
#include "GEBase/Math/Mat4x4MulCache.h"
#include "GEBase/Math/tMath.h"

#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tMath;

namespace {

typedef tMatrix<float, 4, 4> Mat;

// Elements 12 to 14 hold the translation, which is the last row under the row-vector convention
// used here.
Mat translation(float x, float y, float z) {
  Mat m = tMatrix4Const<float>::Identity;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}
Mat scaling(float s) {
  Mat m = tMatrix4Const<float>::Identity;
  m[0] = m[5] = m[10] = s;
  return m;
}
// Gives distinct, repeatable operands: a new seed shifts all sixteen elements. The values are
// multiples of 0.25, exact in float; seed 1 starts 1, 2.75, 4.5, 1.25.
Mat sample(float seed) {
  Mat m;
  for (int i = 0; i < 16; ++i) m[i] = seed + (float)((i * 7) % 5) - 0.25f * (float)i;
  return m;
}

TEST(FloatVectors, LayoutAndComponentwiseOperations) {
  tVector<float, 3> a{1, 2, 3}, b{4, 5, 6};
  EXPECT_EQ(a.data()[2], 3.0f);
  EXPECT_EQ(a + b, (tVector<float, 3>{5, 7, 9}));
  EXPECT_EQ(b - a, (tVector<float, 3>{3, 3, 3}));
  EXPECT_EQ(a * 2.0f, (tVector<float, 3>{2, 4, 6}));
  EXPECT_EQ(tVectorDot(a, b), 32.0f);
  EXPECT_EQ(tVectorCross(a, b), (tVector<float, 3>{-3, 6, -3}));
  EXPECT_EQ(tVector2Const<float>::Zero, (tVector<float, 2>{0, 0}));
  EXPECT_EQ(tVector2Const<float>::One, (tVector<float, 2>{1, 1}));
  EXPECT_EQ(tVector4Const<float>::One, (tVector<float, 4>{1, 1, 1, 1}));
  tVector<int, 2> p{3, -4};
  p += tVector<int, 2>{1, 1};
  EXPECT_EQ(p, (tVector<int, 2>{4, -3}));
}

// The exact comparison fixes the method too: scale by a float reciprocal, here 0.2f, because
// dividing each element by 5 could round differently. A zero vector must come back as zero, not as
// NaN from a division by its length.
TEST(FloatVectors, NormalizeUsesADoubleSquareRoot) {
  tVector<float, 3> n = tVectorNormalize(tVector<float, 3>{0, 3, 4});
  float r = 1.0f / (float)std::sqrt(25.0);
  EXPECT_EQ(n, (tVector<float, 3>{0, r * 3, r * 4}));
  EXPECT_EQ(tVectorNormalize(tVector<float, 3>{0, 0, 0}), (tVector<float, 3>{0, 0, 0}));
  EXPECT_FLOAT_EQ(tVectorLength(tVectorNormalize(tVector<float, 3>{1, -2, 0.5f})), 1.0f);
}

// Floats near 1e8 are 8 apart, so adding 1 changes nothing. A sum kept in double, or one that
// paired the large terms first, would give 2 instead of 1.
TEST(FloatMatrices, ProductSumsLeftToRightInSinglePrecision) {
  Mat a{}, b{};
  a(0, 0) = 1e8f;
  a(0, 1) = 1.0f;
  a(0, 2) = -1e8f;
  a(0, 3) = 1.0f;
  for (int k = 0; k < 4; ++k) b(k, 0) = 1.0f;
  // ((1e8 + 1) - 1e8) + 1: the 1 is lost in the first sum.
  EXPECT_EQ(FMatrixMultiply_4x4(a, b)(0, 0), 1.0f);
  Mat viaArrays;
  MatrixMultiply_4x4(viaArrays.m, a.m, b.m);
  EXPECT_EQ(viaArrays(0, 0), 1.0f);
  // Row vectors: translate then scale moves the translation too.
  Mat expect = scaling(2);
  expect[12] = 2.0f;
  expect[13] = 4.0f;
  expect[14] = 6.0f;
  EXPECT_EQ(FMatrixMultiply_4x4(translation(1, 2, 3), scaling(2)), expect);
}

// The affine product leaves a's fourth column out of the sums. A full product would make out[0]
// 1*3 + 0.5*10 = 8, but 3 is expected. The translation row still picks up b's: out[12] is 1*3 + 10
// = 13.
TEST(FloatMatrices, AffineProduct) {
  Mat a = translation(1, 2, 3), b = scaling(3);
  a[3] = 0.5f;
  b[12] = 10.0f;
  Mat out = FMatrixMultiply_4x4_43(a, b);
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[3], 0.5f);
  EXPECT_EQ(out[12], 13.0f);
  EXPECT_EQ(out[13], 6.0f);
  EXPECT_EQ(out[15], 1.0f);
}

// Covers three paths: a translation is inverted exactly by negating its offsets, the zero matrix,
// which has no inverse, gives zero, and a general matrix is checked by multiplying back.
TEST(FloatMatrices, InvertTranslationZeroAndGeneral) {
  EXPECT_EQ(tMatrixInvert(translation(5, 6, 7)), translation(-5, -6, -7));
  Mat zero{};
  EXPECT_EQ(tMatrixInvert(zero), zero);
  Mat m = sample(3.0f);
  Mat inv = tMatrixInvert(m);
  Mat p = FMatrixMultiply_4x4(m, inv);
  // Indices 0, 5, 10 and 15 are the diagonal, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
  // Nearly a translation (within 1e-6) still takes the shortcut.
  Mat near = translation(1, 1, 1);
  // A true inverse would hold about 1 - 5e-7 here. Getting the element back unchanged shows that
  // the shortcut was taken.
  near[0] = 1.0f + 5e-7f;
  EXPECT_EQ(tMatrixInvert(near)[0], near[0]);
  EXPECT_EQ(tMatrixInvert(near)[12], -1.0f);
}

// The hash is a plain unsigned sum of bit patterns, which may wrap. Swapping the operands gives
// the same hash although the product differs, and so does a change in the seven other elements, so
// a hit needs a full comparison of the pair.
TEST(Mat4x4MulCache, HashesNineElementsOfEachOperand) {
  GcMat4x4MulComparisonStrategy s;
  Mat a = sample(1), b = sample(2);
  Mat4x4Pair key{a, b};
  unsigned expect = 0;
  for (int i : {0, 1, 2, 4, 5, 8, 10, 12, 13}) expect += FloatHack::Bits(a[i]) + FloatHack::Bits(b[i]);
  EXPECT_EQ(s.hash(key), expect);
  for (int i : {3, 6, 7, 9, 11, 14, 15}) {
    Mat4x4Pair other = key;
    other.a[i] += 1.0f;
    other.b[i] -= 1.0f;
    EXPECT_EQ(s.hash(other), expect) << i;
  }
}

// The cache is one shared instance, so each test starts with it empty and enabled, and leaves it
// empty and disabled, the state a new manager has.
class Mat4x4MulCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    cache().clear();
    cache().setEnabled(true);
  }
  void TearDown() override {
    cache().clear();
    cache().setEnabled(false);
  }
  static Mat4x4MulGcCacheManager& cache() { return Mat4x4MulCache::instance(); }
  // Converts to whole microseconds. Adding 0.5 rounds to nearest; plain truncation could lose a
  // microsecond whenever the product lands just below a whole number.
  static void advance(double seconds) { host::Session::get().advanceClock((std::uint64_t)(seconds * 1e6 + 0.5)); }
  sbtest::HostSandbox sandbox;
};

TEST_F(Mat4x4MulCacheTest, DisabledWhenBuilt) {
  Mat4x4MulGcCacheManager fresh;
  EXPECT_FALSE(fresh.isEnabled());
}

TEST_F(Mat4x4MulCacheTest, RepeatedProductIsRememberedOnce) {
  Mat a = sample(1), b = sample(2), out1, out2;
  tMatrixMultiply(out1, a, b);
  tMatrixMultiply(out2, a, b);
  EXPECT_EQ(out1, FMatrixMultiply_4x4(a, b));
  EXPECT_EQ(out2, out1);
  EXPECT_EQ(cache().size(), 1u);
}

// Both pairs share one hash, so only the comparison of whole keys keeps a3 from receiving a's
// product.
TEST_F(Mat4x4MulCacheTest, UnhashedDifferencesAndSignedZerosMakeSeparateBlocks) {
  Mat a = sample(1), b = sample(2), out;
  tMatrixMultiply(out, a, b);
  Mat a3 = a;
  a3[3] += 1.0f;  // outside the hashed nine
  Mat out3;
  tMatrixMultiply(out3, a3, b);
  EXPECT_EQ(out3, FMatrixMultiply_4x4(a3, b));
  EXPECT_NE(out3, out);
  EXPECT_EQ(cache().size(), 2u);
  EXPECT_EQ(cache().countHash(cache().hashOf(Mat4x4Pair{a, b})), 2u);

  Mat z{}, nz{};
  // Zero and minus zero compare equal as floats, and element 7 is not hashed. Two new blocks
  // therefore mean that keys are told apart by their bits.
  nz[7] = -0.0f;
  tMatrixMultiply(out, z, b);
  tMatrixMultiply(out, nz, b);
  EXPECT_EQ(cache().size(), 4u);
}

TEST_F(Mat4x4MulCacheTest, OutputMayAliasAnOperand) {
  for (bool enabled : {true, false}) {
    cache().setEnabled(enabled);
    Mat m = sample(1), b = sample(2);
    // Worked out first, because the call overwrites m. The product must be complete, and the key
    // taken, before anything is written to the output.
    Mat expect = FMatrixMultiply_4x4(m, b);
    tMatrixMultiply(m, m, b);
    EXPECT_EQ(m, expect) << enabled;
    Mat a = sample(3), n = sample(4);
    expect = FMatrixMultiply_4x4(a, n);
    tMatrixMultiply(n, a, n);
    EXPECT_EQ(n, expect) << enabled;
    // A hit writes the remembered product into an aliased output as well.
    Mat again = sample(1);
    tMatrixMultiply(again, again, b);
    EXPECT_EQ(again, FMatrixMultiply_4x4(sample(1), b)) << enabled;
  }
}

TEST_F(Mat4x4MulCacheTest, DisabledCacheRemembersNothing) {
  cache().setEnabled(false);
  Mat out;
  tMatrixMultiply(out, sample(1), sample(2));
  EXPECT_EQ(cache().size(), 0u);
}

TEST_F(Mat4x4MulCacheTest, UnusedEntryIsSweptAfterOneSecond) {
  Mat out;
  tMatrixMultiply(out, sample(1), sample(2));
  advance(0.5);
  tMatrixMultiply(out, sample(3), sample(2));  // the sweep after this insert keeps both
  EXPECT_EQ(cache().size(), 2u);
  advance(0.6);  // the first is 1.1 s idle, the second 0.6 s
  tMatrixMultiply(out, sample(4), sample(2));
  EXPECT_EQ(cache().size(), 2u);
  Mat4x4Pair first{sample(1), sample(2)};
  // The size alone would not tell which entry left, so the hash of the first pair is looked up.
  EXPECT_EQ(cache().countHash(cache().hashOf(first)), 0u);
}

// A sweep needs both an insert and 0.1 s since the last sweep, so an entry can outlive its second.
// The inserts fall at 0, 0.96, 1.01 and 1.07 s, and the first entry goes only at the last of them.
TEST_F(Mat4x4MulCacheTest, SweepsAtMostOnceATenthOfASecond) {
  Mat out;
  Mat4x4Pair first{sample(1), sample(2)};
  tMatrixMultiply(out, first.a, first.b);
  advance(0.96);
  tMatrixMultiply(out, sample(3), sample(2));  // sweeps; the first is only 0.96 s idle
  EXPECT_EQ(cache().size(), 2u);
  advance(0.05);
  tMatrixMultiply(out, sample(4), sample(2));  // the first is now 1.01 s idle, but no sweep is due
  EXPECT_EQ(cache().countHash(cache().hashOf(first)), 1u);
  advance(0.06);
  tMatrixMultiply(out, sample(5), sample(2));  // 0.11 s after the last sweep
  EXPECT_EQ(cache().countHash(cache().hashOf(first)), 0u);
  EXPECT_EQ(cache().size(), 3u);
}

// The first entry is idle for 5 s, far past its limit, yet stays because the last call is a hit
// and inserts nothing.
TEST_F(Mat4x4MulCacheTest, HitsNeverSweep) {
  Mat out;
  tMatrixMultiply(out, sample(1), sample(2));
  tMatrixMultiply(out, sample(3), sample(2));
  advance(5.0);
  tMatrixMultiply(out, sample(3), sample(2));
  EXPECT_EQ(cache().size(), 2u);
}

TEST_F(Mat4x4MulCacheTest, SteadyUseEarnsGenerations) {
  Mat a = sample(1), b = sample(2), out;
  tMatrixMultiply(out, a, b);
  for (int i = 0; i < 105; ++i) {  // a hit every 0.1 s for 10.5 s
    advance(0.1);
    tMatrixMultiply(out, a, b);
  }
  // Taking the first block works only while the cache holds a single entry. The reference must not
  // be used after the sweep below removes that block.
  const Mat4x4MulGcCacheManager::GcBlock& block = cache().blocks().begin()->second;
  // Generation 11 after 10.5 s of hits fits a start at 1 and one more for each full second. The
  // allowed idle time in seconds matches the generation.
  EXPECT_EQ(block.generation, 11u);
  // Survives 11 s without use, not more.
  advance(10.9);
  tMatrixMultiply(out, sample(5), b);
  EXPECT_EQ(cache().size(), 2u);
  advance(0.3);
  tMatrixMultiply(out, sample(6), b);
  EXPECT_EQ(cache().countHash(cache().hashOf(Mat4x4Pair{a, b})), 0u);

  tMatrixMultiply(out, a, b);
  for (int i = 0; i < 20000; ++i) {
    advance(0.1);
    tMatrixMultiply(out, a, b);
  }
  // Looked up by hash, since the entries made from samples 5 and 6 are still there: hits alone
  // never sweep them.
  auto range = cache().blocks().equal_range(cache().hashOf(Mat4x4Pair{a, b}));
  ASSERT_NE(range.first, range.second);
  // The hits span 2000 s, so the generation stops growing at 32.
  EXPECT_EQ(range.first->second.generation, 32u);
}

}  // namespace
