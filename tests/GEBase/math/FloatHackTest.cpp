/*
 * Checks float helpers that work on the 32-bit pattern of a value: classification, sign changes,
 * approximate roots, rounding, comparison, clamping and logarithms. Expected results are often
 * given as bit patterns, since == cannot tell the two zeros apart and fails on NaN. Many cases
 * record approximations and odd results on purpose, because callers depend on those exact outputs.
 * The last tests cover a seeded random sequence and a long dump of the number line, which is cut
 * short by a stream buffer that fails after a set number of lines.
 */
#include "GEBase/Math/FloatHack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

float bitsToFloat(std::uint32_t u) { return FloatHack::FromBits(u); }
// Pattern 1 is the smallest positive denormal, 2^-149.
const float kMinDenormal = bitsToFloat(0x00000001u);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// An exponent field of all ones means infinity when the fraction is 0 and NaN otherwise. A zero
// exponent with a non-zero fraction is a denormal. IsValid rejects the first two but accepts
// denormals.
TEST(FloatHack, ClassifiesByExponentAndFraction) {
  struct Case {
    std::uint32_t bits;
    bool nan, denormal, infinity, valid;
  } cases[] = {
      {0x00000000u, false, false, false, true},  // +0 is not denormal
      {0x80000000u, false, false, false, true},
      {0x00000001u, false, true, false, true},
      {0x807FFFFFu, false, true, false, true},
      {0x3F800000u, false, false, false, true},
      {0x7F800000u, false, false, true, false},
      {0xFF800000u, false, false, true, false},
      {0x7F800001u, true, false, false, false},
      {0xFFFFFFFFu, true, false, false, false},
  };
  for (const Case& c : cases) {
    float f = bitsToFloat(c.bits);
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(FloatHack::IsNaN(f), c.nan);
    EXPECT_EQ(FloatHack::IsDenormalized(f), c.denormal);
    EXPECT_EQ(FloatHack::IsInfinity(f), c.infinity);
    EXPECT_EQ(FloatHack::IsValid(f), c.valid);
  }
  EXPECT_TRUE(FloatHack::TestArchitecture());
}

TEST(FloatHack, SignTricksWorkOnTheSignBitOnly) {
  EXPECT_EQ(FloatHack::Bits(FloatHack::FastAbs(-0.0f)), 0u);
  // The NaN keeps its payload and loses just the sign bit, so 0xFFC00001 turns into 0x7FC00001.
  EXPECT_EQ(FloatHack::Bits(FloatHack::FastAbs(bitsToFloat(0xFFC00001u))), 0x7FC00001u);
  EXPECT_EQ(FloatHack::FastAbs(-2.5f), 2.5f);
  EXPECT_EQ(FloatHack::Negate(3.0f), -3.0f);
  EXPECT_EQ(FloatHack::Bits(FloatHack::Negate(0.0f)), 0x80000000u);
  EXPECT_EQ(FloatHack::Bits(FloatHack::Negate(-0.0f)), 0u);
}

// One Newton step leaves the result up to about 0.17 % low, and these words fix that error as part
// of the contract. Zero runs through the same arithmetic and gives about 2e19 instead of infinity.
TEST(FloatHack, InvSqrtTakesOneNewtonStepBitExactly) {
  struct Case {
    float x;
    std::uint32_t bits;
  } cases[] = {
      {0.0f, 0x5F8983E4u},  // no guard: a large finite value
      {1.0f, FloatHack::Bits(0.99830812f)},
      {4.0f, FloatHack::Bits(0.49915406f)},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatHack::Bits(FloatHack::InvSqrt(c.x)), c.bits) << c.x;
  // Within the single step's error everywhere in the normal range.
  for (float x : {1e-30f, 0.01f, 2.0f, 3.0f, 1000.0f, 1e30f})
    EXPECT_NEAR(FloatHack::InvSqrt(x) * std::sqrt(x), 1.0f, 0.002f) << x;
}

// The root is x * InvSqrt(x) and inherits its error: for 4 it is 4 * 0.49915406 = 1.9966, not 2.
// Inputs with no normal positive value give a clean 0 instead of passing through the estimate.
TEST(FloatHack, FastSqrt1IsZeroForZeroNegativeAndDenormal) {
  EXPECT_EQ(FloatHack::FastSqrt1(0.0f), 0.0f);
  EXPECT_EQ(FloatHack::FastSqrt1(-4.0f), 0.0f);
  EXPECT_EQ(FloatHack::FastSqrt1(kMinDenormal), 0.0f);
  EXPECT_EQ(FloatHack::FastSqrt1(4.0f), 4.0f * FloatHack::InvSqrt(4.0f));
  EXPECT_NEAR(FloatHack::FastSqrt1(9.0f), 3.0f, 0.01f);
}

// Halving the pattern around the exponent bias is exact for even powers of two. An odd exponent
// pushes half a unit into the fraction: 2 gives 1.5, and 9 = 1.125 * 2^3 gives 2 * (1 + 0.5 +
// 0.0625) = 3.125.
TEST(FloatHack, FastSqrt2HalvesTheExponent) {
  struct Case {
    float x, root;
  } cases[] = {{4.0f, 2.0f}, {16.0f, 4.0f}, {0.25f, 0.5f}, {2.0f, 1.5f}, {9.0f, 3.125f}, {1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_EQ(FloatHack::FastSqrt2(c.x), c.root) << c.x;
  // Zero has no special case. Its exponent field 0 lands halfway to the bias, which gives 1.5 *
  // 2^-64, about 8.1e-20.
  float zero = FloatHack::FastSqrt2(0.0f);
  EXPECT_GT(zero, 0.0f);
  EXPECT_NEAR(zero, 8.1e-20f, 0.1e-20f);
}

// Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. A cast would truncate
// 3.7 to 3.
TEST(FloatHack, FloatToLongRoundsHalfToEven) {
  struct Case {
    float x;
    std::int32_t r;
  } cases[] = {{0.0f, 0},   {0.5f, 0},   {1.5f, 2},     {2.5f, 2},           {-0.5f, 0},
               {-1.5f, -2}, {-2.5f, -2}, {3.7f, 4},     {-3.7f, -4},         {1e9f, 1000000000},
               {-2147483648.0f, std::numeric_limits<std::int32_t>::min()}};
  for (const Case& c : cases) EXPECT_EQ(FloatHack::FloatToLong(c.x), c.r) << c.x;
}

// The usable range is open at 2^22 = 4194304 on both sides. A float holds these integers exactly,
// so the comparison with a cast needs no tolerance.
TEST(FloatHack, BiasConversionsAreExactAcrossTheirRange) {
  struct Case {
    int i;
  } ints[] = {{0}, {1}, {-1}, {12345}, {-777777}, {4194303}, {-4194303}};
  for (const Case& c : ints) {
    EXPECT_EQ(FloatHack::IntToFloat(c.i), (float)c.i);
    EXPECT_EQ(FloatHack::FloatToInt((float)c.i), c.i);
  }
  struct Round {
    float x;
    int r;
  } rounds[] = {{2.5f, 2}, {1.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {3.7f, 4}, {-3.7f, -4}, {0.49f, 0}};
  for (const Round& c : rounds) EXPECT_EQ(FloatHack::FloatToInt(c.x), c.r) << c.x;
}

// The first values past the range must stop the process. These tests pass just in builds where the
// checks are active, and the empty pattern accepts whatever message is printed.
TEST(FloatHackDeathTest, BiasConversionsRejectOutOfRange) {
  EXPECT_DEATH(FloatHack::IntToFloat(4194304), "");
  EXPECT_DEATH(FloatHack::FloatToInt(-4194304.0f), "");
}

// Patterns order -0 below +0, unlike the < operator. Two negative values need care: as signed
// integers -2.0f is -1073741824 and -1.0f is -1082130432, the wrong way round, so the rows with
// both signs negative guard the correction.
TEST(FloatHack, ComparesOnSignedPatterns) {
  struct Case {
    float a, b;
    bool less, greater;
  } cases[] = {
      {-0.0f, 0.0f, true, false}, {0.0f, -0.0f, false, true}, {-2.0f, -1.0f, true, false},
      {-1.0f, -2.0f, false, true}, {1.0f, 2.0f, true, false},  {2.0f, 2.0f, false, false},
      {-1.0f, 1.0f, true, false},  {1.0f, kInf, true, false},  {-kInf, -1.0f, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatHack::LessThan(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_EQ(FloatHack::GreaterThan(c.a, c.b), c.greater) << c.a << " > " << c.b;
  }
  // NaNs are ordered by their patterns like any value.
  EXPECT_TRUE(FloatHack::LessThan(kInf, kNaN));
}

TEST(FloatHack, MakeAndSplitFloatRoundTrip) {
  EXPECT_EQ(FloatHack::MakeFloat(0, 127, 0), 1.0f);
  // Exponent 128 less the bias 127 gives 2^1, and fraction 0x400000 adds one half: -(1.5 * 2) =
  // -3.
  EXPECT_EQ(FloatHack::MakeFloat(1, 128, 0x400000), -3.0f);
  // Only the lowest bit of the sign and the low 8 bits of the exponent count.
  EXPECT_EQ(FloatHack::Bits(FloatHack::MakeFloat(3, 0x1FF, 0xFFFFFFFF)), 0xFFFFFFFFu);
  unsigned s, e, f;
  FloatHack::SplitFloat(-3.0f, s, e, f);
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(e, 128u);
  EXPECT_EQ(f, 0x400000u);
}

// Distance is counted in neighbouring float values, with both zeros as one point. The smallest
// denormal is therefore 2 steps from its negative, and 1.0 is 8388608 steps from 2.0, far over the
// 1000 allowed.
TEST(FloatHack, LomontCompareCountsRepresentableSteps) {
  float next = std::nextafter(1.0f, 2.0f);
  struct Case {
    float a, b;
    int ulps;
    bool equal;
  } cases[] = {
      {1.0f, next, 1, true},     {1.0f, next, 0, false},       {next, 1.0f, 1, true},
      {-0.0f, 0.0f, 0, true},    {0.0f, -0.0f, 0, true},       {1.0f, 1.0f, 0, true},
      {kMinDenormal, -kMinDenormal, 2, true}, {kMinDenormal, -kMinDenormal, 1, false},
      {1.0f, 2.0f, 1000, false}, {-1.0f, 1.0f, 1000000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatHack::LomontCompare(c.a, c.b, c.ulps), c.equal) << c.a << " ~ " << c.b << " / " << c.ulps;
}

TEST(FloatHack, ClampsWithoutComparisons) {
  EXPECT_EQ(FloatHack::Bits(FloatHack::ClampNonnegative(-0.0f)), 0u);
  EXPECT_EQ(FloatHack::ClampNonnegative(-5.0f), 0.0f);
  EXPECT_EQ(FloatHack::ClampNonnegative(5.0f), 5.0f);
  EXPECT_EQ(FloatHack::ClampNonnegative(bitsToFloat(0xFFC00000u)), 0.0f);  // negative NaN
  struct Case {
    float x, r;
  } unit[] = {{2.0f, 1.0f}, {-3.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  for (const Case& c : unit) EXPECT_EQ(FloatHack::Clamp01(c.x), c.r) << c.x;
  // Inside 0..1 the result is 1 - (1 - x), which may lose the last bits.
  EXPECT_EQ(FloatHack::Clamp01(1e-10f), 0.0f);
  struct AB {
    float x, a, b, r;
  } ab[] = {{15.0f, 10.0f, 20.0f, 15.0f}, {5.0f, 10.0f, 20.0f, 10.0f}, {25.0f, 10.0f, 20.0f, 20.0f},
            {-1.0f, -2.0f, 2.0f, -1.0f}};
  for (const AB& c : ab) EXPECT_EQ(FloatHack::ClampAB(c.x, c.a, c.b), c.r) << c.x;
}

TEST(FloatHackDeathTest, ClampsAssertOnTheirRanges) {
  // The sign bit decides what happens to a NaN: the negative one above is cleared to 0, while this
  // positive one is kept and fails the check.
  EXPECT_DEATH(FloatHack::ClampNonnegative(kNaN), "0 <= val.f");
  EXPECT_DEATH(FloatHack::Clamp01(kNaN), "");
  // The bounds must differ; an empty interval such as 2..2 is refused.
  EXPECT_DEATH(FloatHack::ClampAB(1.0f, 2.0f, 2.0f), "A < B");
  EXPECT_DEATH(FloatHack::FastSqrt2(-1.0f), "");
}

// IntLog2 takes the exponent field less 127, so denormals all give -127. IntLog2Exact looks for
// the highest set fraction bit instead: pattern 3 has bit 1 on top, and 1 - 149 = -148.
TEST(FloatHack, IntegerLogarithms) {
  struct Case {
    float x;
    int log2, exact;
  } cases[] = {
      {1.0f, 0, 0},           {0.75f, -1, -1},      {2.0f, 1, 1},          {3.9f, 1, 1},
      {1024.5f, 10, 10},      {kMinDenormal, -127, -149},
      {bitsToFloat(0x00400000u), -127, -127},      {bitsToFloat(0x00200000u), -127, -128},
      {bitsToFloat(0x007FFFFFu), -127, -127},      {bitsToFloat(0x00000003u), -127, -148},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatHack::IntLog2(c.x), c.log2) << c.x;
    EXPECT_EQ(FloatHack::IntLog2Exact(c.x), c.exact) << c.x;
  }
}

TEST(FloatHackDeathTest, LogarithmsNeedPositiveArguments) {
  EXPECT_DEATH(FloatHack::IntLog2(0.0f), "fval > 0");
  EXPECT_DEATH(FloatHack::IntLog2Exact(-1.0f), "fval > 0");
}

TEST(FloatHack, DumpFloatWritesValuePatternAndSignedPattern) {
  std::ostringstream os;
  FloatHack::DumpFloat(-2.0f, os);
  EXPECT_EQ(os.str(), "-2\t c0000000\t -1073741824\n");
  // If the hexadecimal mode of the pattern column stayed on, this would print ff.
  os << 255;  // left in decimal mode
  EXPECT_EQ(os.str(), "-2\t c0000000\t -1073741824\n255");
}

TEST(Random, SequencesFromKnownSeedsAreFixed) {
  struct Case {
    unsigned seed;
    int values[5];
  } cases[] = {
      {0, {38, 7719, 21238, 2437, 8855}},
      {1, {41, 18467, 6334, 26500, 19169}},
  };
  for (const Case& c : cases) {
    tMath::iRandomSeed(c.seed);
    // Seeding stores the seed itself in the global state. It is read here before a draw can change
    // it.
    EXPECT_EQ(tMath::GMathGlobal, c.seed);
    for (int v : c.values) EXPECT_EQ(tMath::iRandom(), v) << "seed " << c.seed;
  }
  // An all-ones seed pushes the arithmetic to its upper end, and the results must still stay
  // within 15 bits, 0 to 32767.
  tMath::iRandomSeed(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    int v = tMath::iRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

}  // namespace

namespace {

// Keeps what is written until a number of lines, then fails the stream: the
// walk over all 2^24 NaN patterns is too long to run whole in a test.
class FirstLines : public std::streambuf {
public:
  explicit FirstLines(long maxLines) : mMaxLines(maxLines) {}
  std::string text;

protected:
  int overflow(int c) override {
    // Called with EOF there is no character to store, and returning something other than EOF
    // reports success.
    if (c == EOF) return 0;
    // Tested before storing, so the text ends right after the last permitted newline. The EOF
    // returned makes the stream set badbit.
    if (mLines == mMaxLines) return EOF;
    text.push_back((char)c);
    if (c == '\n') ++mLines;
    return c;
  }

private:
  long mMaxLines;
  long mLines = 0;
};

// Expected lines come from DumpFloat itself, so the number line test checks which patterns appear
// and in what order, while the format is checked separately.
std::string dumped(std::uint32_t bits) {
  std::ostringstream line;
  FloatHack::DumpFloat(FloatHack::FromBits(bits), line);
  return line.str();
}

TEST(FloatHack, NumberLineDumpsEachClassThenWalksTheNaNs) {
  // The table takes 67 lines up to and including the EXTRA heading, and three more show the start
  // of the walk. Adding or removing a table line means changing this count.
  const long tableLines = 67;
  FirstLines buf(tableLines + 3);
  std::ostream os(&buf);
  // Without this mask a failed write would merely set a flag and the walk could run on. The
  // exception is what ends it.
  os.exceptions(std::ios::badbit);
  EXPECT_THROW(FloatHack::MakeNumberLine(os), std::ios_base::failure);

  std::string expectStart = "Negative NaNs\n" + dumped(0xFFFFFFFFu) + dumped(0xFFFFFFFEu) + dumped(0xFFFFFFFDu) +
                            "...\n" + dumped(0xFF800003u) + dumped(0xFF800002u) + dumped(0xFF800001u) +
                            "\nNegative infinity\n" + dumped(0xFF800000u) + "\nNegative normalized\n";
  EXPECT_EQ(buf.text.compare(0, expectStart.size(), expectStart), 0) << buf.text.substr(0, 400);
  EXPECT_NE(buf.text.find("\nNegative zero\n-0\t 80000000\t -2147483648\n\nPositive zero\n0\t 0\t 0\n"),
            std::string::npos);
  // The largest denormal is 0x007FFFFF, so the first pattern after the dots is the third from the
  // end of its group.
  EXPECT_NE(buf.text.find("...\n" + dumped(0x007FFFFDu)), std::string::npos);
  // This C library never prints a NaN with a 'Q', so the walk dumps every
  // pattern from positive infinity upward.
  std::string expectEnd = dumped(0x7FFFFFFFu) + "\nEXTRA***********************\n" + dumped(0x7F800000u) +
                          dumped(0x7F800001u) + dumped(0x7F800002u);
  ASSERT_GE(buf.text.size(), expectEnd.size());
  EXPECT_EQ(buf.text.substr(buf.text.size() - expectEnd.size()), expectEnd);
}

}  // namespace
