/*
 * Works on the bit patterns of 32-bit floats to get approximate roots, tolerant comparisons, int
 * conversions, clamps and binary logarithms, and prints a diagnostic table of float classes. The
 * clamps build on each other: ClampAB scales into Clamp01, which applies ClampNonnegative twice.
 * These helpers keep no state and guard their ranges with assertions. The random generator at the
 * end is separate: its single global word is advanced by every draw, so the seed and the order of
 * calls fix the sequence.
 */
#include "GEBase/Math/FloatHack.h"

#include "GEBase/Assert.h"

#include <cstdio>
#include <ostream>

namespace {
const float kBias = 12582912.0f;  // 1.5 * 2^23
// 2^22 - 1 keeps bias + value between 2^23 and 2^24, where neighbouring floats are exactly 1
// apart; both conversions depend on that spacing.
const int kBiasRange = 4194303;
}  // namespace

float FloatHack::FastSqrt1(float x) {
  if (x <= 0.0f || (Bits(x) & 0x7F800000u) == 0) return 0.0f;
  return x * InvSqrt(x);
}

float FloatHack::FastSqrt2(float x) {
  GE_ASSERT(x >= 0.0f);
  std::int32_t i = (std::int32_t)(Bits(x) & 0x7FFFFFFFu) - 0x3F800000;
  // For 4.0 the offset 0x01000000 halves to 0x00800000, giving 2.0; for 2.0 the result is 1.5
  // rather than 1.414.
  return FromBits((std::uint32_t)((i >> 1) + 0x3F800000));
}

bool FloatHack::LomontCompare(float a, float b, int maxUlps) {
  std::uint32_t ia = Bits(a), ib = Bits(b);
  // Patterns of opposite sign are brought onto one scale, so +0 and -0 end up at distance 0 and
  // the smallest positive and negative denormals at 2.
  if ((ia ^ ib) & 0x80000000u) ia = 0x80000000u - ia;
  std::uint32_t d = ia - ib;
  std::uint32_t ulps = (std::uint32_t)maxUlps;
  return (std::int32_t)(d + ulps) >= 0 && (std::int32_t)(ulps - d) >= 0;
}

float FloatHack::IntToFloat(int i) {
  GE_ASSERT(i >= -kBiasRange && i <= kBiasRange);
  // 0x4B400000 is the pattern of kBias, so adding i to the pattern adds i to the value.
  return FromBits(0x4B400000u + (std::uint32_t)i) - kBias;
}

int FloatHack::FloatToInt(float x) {
  GE_ASSERT(x >= -(float)kBiasRange && x <= (float)kBiasRange);
  // The addition does the rounding: 2.5 becomes 12582914, whose low 23 bits are 0x400002, giving
  // 2.
  return (int)(Bits(x + kBias) & 0x7FFFFFu) - 0x400000;
}

float FloatHack::ClampNonnegative(float x) {
  // Testing the sign bit also turns -0 into +0.
  float r = (Bits(x) & 0x80000000u) ? 0.0f : x;
  GE_ASSERT_MSG(0.0f <= r, "0 <= val.f", __FILE__, __LINE__);
  return r;
}

float FloatHack::Clamp01(float x) {
  float y = ClampNonnegative(x);
  // The upper limit is a lower limit on 1 - y: for 1.5, -0.5 becomes 0 and the result is 1.
  float r = 1.0f - ClampNonnegative(1.0f - y);
  GE_ASSERT_MSG((0.0f <= r) && (r <= 1.0f), "(0 <= val.f) && (val.f <= 1.0f)", __FILE__, __LINE__);
  return r;
}

float FloatHack::ClampAB(float x, float A, float B) {
  GE_ASSERT_MSG(A < B, "A < B", __FILE__, __LINE__);
  float t = Clamp01((x - A) / (B - A));
  float r = (B - A) * t + A;
  GE_ASSERT_MSG((A <= r) && (r <= B), "(A <= fval) && (fval <= B)", __FILE__, __LINE__);
  return r;
}

int FloatHack::IntLog2(float x) {
  GE_ASSERT_MSG(x > 0.0f, "fval > 0", __FILE__, __LINE__);
  // No mask is needed because x > 0 leaves the sign bit clear; 10.0 gives 130 - 127 = 3.
  return (int)(Bits(x) >> 23) - 127;
}

int FloatHack::IntLog2Exact(float x) {
  GE_ASSERT_MSG(x > 0.0f, "fval > 0", __FILE__, __LINE__);
  std::uint32_t u = Bits(x);
  int exponent = (int)((u >> 23) & 0xFFu);
  if (exponent != 0) return exponent - 127;
  // Denormal: one less per position the highest fraction bit lies below 22.
  std::uint32_t fraction = u & 0x7FFFFFu;
  int result = -127;
  // Ends only because x > 0 guarantees a set fraction bit; the smallest denormal takes 22 steps,
  // giving -149.
  for (std::uint32_t bit = 0x400000u; !(fraction & bit); bit >>= 1) --result;
  return result;
}

void FloatHack::DumpFloat(float x, std::ostream& os) {
  // The stream's base is sticky, so std::dec must come back before the signed value.
  os << (double)x << "\t " << std::hex << Bits(x) << "\t " << std::dec << SignedBits(x) << std::endl;
}

namespace {

// One class of the number line: its heading, then its first three and last
// three patterns around "...", or a single pattern.
struct NumberClass {
  const char* heading;
  std::uint32_t first[3];
  std::uint32_t last[3];
  bool single;
};

const NumberClass kNumberLine[] = {
    {"Negative NaNs\n", {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu}, {0xFF800003u, 0xFF800002u, 0xFF800001u}, false},
    {"\nNegative infinity\n", {0xFF800000u}, {}, true},
    {"\nNegative normalized\n", {0xFF7FFFFFu, 0xFF7FFFFEu, 0xFF7FFFFDu}, {0x80800002u, 0x80800001u, 0x80800000u}, false},
    {"\nNegative denormalized\n", {0x807FFFFFu, 0x807FFFFEu, 0x807FFFFDu}, {0x80000003u, 0x80000002u, 0x80000001u}, false},
    {"\nNegative zero\n", {0x80000000u}, {}, true},
    {"\nPositive zero\n", {0x00000000u}, {}, true},
    {"\nPositive denormalized\n", {0x00000001u, 0x00000002u, 0x00000003u}, {0x007FFFFDu, 0x007FFFFEu, 0x007FFFFFu}, false},
    {"\nPositive normalized\n", {0x00800000u, 0x00800001u, 0x00800002u}, {0x7F7FFFFDu, 0x7F7FFFFEu, 0x7F7FFFFFu}, false},
    {"\nPositive infinity\n", {0x7F800000u}, {}, true},
    {"\nPositive NaNs\n", {0x7F800001u, 0x7F800002u, 0x7F800003u}, {0x7FFFFFFDu, 0x7FFFFFFEu, 0x7FFFFFFFu}, false},
};

// Dumps the NaN patterns above an infinity, skipping those the C library
// prints as quiet NaNs ('Q' at the given index of the "%f" text).
void walkNaNs(std::ostream& os, std::uint32_t from, unsigned quietIndex) {
  char text[64];
  // Covers all 2^23 fractions; n = 0 is the infinity itself, which is dumped too.
  for (std::uint32_t n = 0; n < 8388608u; ++n) {
    float f = FloatHack::FromBits(from + n);
    std::snprintf(text, sizeof text, "%f", (double)f);
    if (text[quietIndex] != 'Q') FloatHack::DumpFloat(f, os);
  }
}

}  // namespace

void FloatHack::MakeNumberLine(std::ostream& os) {
  for (const NumberClass& c : kNumberLine) {
    os << c.heading;
    if (c.single) {
      DumpFloat(FromBits(c.first[0]), os);
      continue;
    }
    for (std::uint32_t u : c.first) DumpFloat(FromBits(u), os);
    os << "...\n";
    for (std::uint32_t u : c.last) DumpFloat(FromBits(u), os);
  }
  os << "\nEXTRA***********************\n";
  walkNaNs(os, 0x7F800000u, 3);
  walkNaNs(os, 0xFF800000u, 4);
}

namespace tMath {

std::uint32_t GMathGlobal = 0;

void iRandomSeed(unsigned seed) { GMathGlobal = seed; }

int iRandom() {
  GMathGlobal = GMathGlobal * 214013u + 2531011u;
  // Returns bits 16 to 30 of the new state; after seed 0 the first value is 38.
  return (int)((GMathGlobal >> 16) & 0x7FFFu);
}

}  // namespace tMath
