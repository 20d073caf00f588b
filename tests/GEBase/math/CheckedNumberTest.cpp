/*
 * Pins down two conversions from floating point to integers. ToIntChecked refuses a value outside
 * its bounds and leaves the output untouched, while ClampToInt pulls it to the nearer bound. Both
 * judge the value after truncation toward zero, so 256.99 still counts as 256.
 */
#include "GEBase/CheckedNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedNumber, TruncatesWhatFitsAndRefusesTheRest) {
  struct Case {
    double v;
    bool accepted;
    int value;
  } cases[] = {
      {11.9, true, 11},         {-0.9, true, 0},  {-1.5, false, 0},      {256.0, true, 256},
      {256.99, true, 256},      {257.0, false, 0}, {kNaN, false, 0},     {kInf, false, 0},
      {-kInf, false, 0},        {1e300, false, 0}, {-2147483649.0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // The marker -7 lies outside 0..256, so a refused conversion that wrote to out would show up.
    int out = -7;
    EXPECT_EQ(ge::ToIntChecked(c.v, 0, 256, out), c.accepted);
    EXPECT_EQ(out, c.accepted ? c.value : -7);
  }
  // The whole range of the type, to its last value and not past it.
  int i = 0;
  EXPECT_TRUE(ge::ToIntChecked(2147483647.9, INT_MIN, INT_MAX, i));
  EXPECT_EQ(i, INT_MAX);
  EXPECT_FALSE(ge::ToIntChecked(2147483648.0, INT_MIN, INT_MAX, i));
  EXPECT_TRUE(ge::ToIntChecked(-2147483648.9, INT_MIN, INT_MAX, i));
  EXPECT_EQ(i, INT_MIN);
  unsigned u = 5;
  EXPECT_FALSE(ge::ToIntChecked(-1.0, 0u, UINT_MAX, u));
  EXPECT_EQ(u, 5u);
}

TEST(CheckedNumber, ClampsToTheBoundsAndCountsNotANumberAsZero) {
  struct Case {
    double v;
    // NaN becomes 0 first and is clamped afterwards: 1 for 1..256, 0 for -10..10, -5 for -10..-5.
    int lo, hi, expected;
  } cases[] = {
      {11.9, 1, 256, 11},     {5000.0, 1, 256, 256}, {-3.0, 1, 256, 1},       {kNaN, 1, 256, 1},
      {kNaN, -10, 10, 0},     {kNaN, -10, -5, -5},   {kInf, 0, 1024, 1024},   {-kInf, 0, 1024, 0},
      {1e300, INT_MIN, INT_MAX, INT_MAX},            {-1e300, INT_MIN, INT_MAX, INT_MIN},
      {-7.9, INT_MIN, INT_MAX, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(ge::ClampToInt(c.v, c.lo, c.hi), c.expected);
  }
  // 9.3e18 lies just past 2^63, about 9.22e18, so a plain cast would be undefined.
  EXPECT_EQ(ge::ClampToInt<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(ge::ClampToInt<std::int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(ge::ClampToInt<unsigned>(-1.0), 0u);
  EXPECT_EQ(ge::ClampToInt<unsigned>(4294967296.0), UINT_MAX);
}

}  // namespace
