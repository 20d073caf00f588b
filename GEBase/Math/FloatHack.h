#pragma once
// Bit-level tricks on 32-bit IEEE-754 floats, and the engine's pseudo-random
// generator. Hot paths use these in place of library calls; every result is
// defined by the operations on the bit pattern, so it is the same on every
// machine.
#include <cstdint>
#include <cstring>
#include <iosfwd>

class FloatHack {
public:
  // The float's 32 bits read as an unsigned integer, and back.
  static std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }
  static std::int32_t SignedBits(float f) { return (std::int32_t)Bits(f); }
  static float FromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }

  static bool TestArchitecture() { return true; }

  static bool IsNaN(float f) { return (Bits(f) & 0x7F800000u) == 0x7F800000u && (Bits(f) & 0x7FFFFFu) != 0; }
  // Zero is not denormalised.
  static bool IsDenormalized(float f) { return (Bits(f) & 0x7F800000u) == 0 && (Bits(f) & 0x7FFFFFu) != 0; }
  static bool IsInfinity(float f) { return (Bits(f) & 0x7FFFFFFFu) == 0x7F800000u; }
  static bool IsValid(float f) { return (Bits(f) & 0x7F800000u) != 0x7F800000u; }

  // Sign bit cleared: -0 gives +0 and NaNs lose their sign.
  static float FastAbs(float f) { return FromBits(Bits(f) & 0x7FFFFFFFu); }
  static float Negate(float f) { return FromBits(Bits(f) + 0x80000000u); }

  // One Newton-Raphson step from a magic first guess; no guard: 0 gives a
  // large finite value, negative arguments a meaningless one.
  static float InvSqrt(float x) {
    float h = x * 0.5f;
    float y = FromBits(0x5F375A86u - (std::uint32_t)(SignedBits(x) >> 1));
    float t = h * y;
    t = y * t;
    t = 1.5f - t;
    return y * t;
  }
  // 0 for zero, negative and denormal arguments.
  static float FastSqrt1(float x);
  // Halves the biased exponent: exact for even powers of two, linear between.
  static float FastSqrt2(float x);

  // Round to nearest, ties to even, through the double bias 2^52 + 2^31.
  static std::int32_t FloatToLong(float x) {
    double d = (double)x + FromBits64(0x4330000080000000ull);
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return (std::int32_t)((std::uint32_t)u - 0x80000000u);
  }

  // Decided on the signed patterns; -0 is less than +0.
  static bool LessThan(float a, float b) {
    std::int32_t ia = SignedBits(a), ib = SignedBits(b);
    if (ia < 0 && ib < 0) return ib < ia;
    return ia < ib;
  }
  static bool GreaterThan(float a, float b) {
    std::int32_t ia = SignedBits(a), ib = SignedBits(b);
    if (ia < 0 && ib < 0) return ia < ib;
    return ib < ia;
  }

  static float MakeFloat(unsigned sign, unsigned exponent, unsigned fraction) {
    return FromBits((sign << 31) | ((exponent << 23) & 0x7F800000u) | (fraction & 0x7FFFFFu));
  }
  static void SplitFloat(float f, unsigned& sign, unsigned& exponent, unsigned& fraction) {
    std::uint32_t u = Bits(f);
    sign = u >> 31;
    exponent = (u >> 23) & 0xFFu;
    fraction = u & 0x7FFFFFu;
  }

  // True when a and b lie within maxUlps representable floats of each other.
  static bool LomontCompare(float a, float b, int maxUlps);

  // Exact conversions through the bias 1.5 * 2^23, for |value| <= 4194303
  // (fatal assertion outside). FloatToInt rounds to nearest, ties to even.
  static float IntToFloat(int i);
  static int FloatToInt(float x);

  static float ClampNonnegative(float x);
  static float Clamp01(float x);
  static float ClampAB(float x, float A, float B);

  // Unbiased exponent (-127 for denormals); IntLog2Exact is floor(log2 x)
  // also for denormals. Both need x > 0.
  static int IntLog2(float x);
  static int IntLog2Exact(float x);

  static void DumpFloat(float x, std::ostream& os);
  // Diagnostic table of the float classes.
  static void MakeNumberLine(std::ostream& os);

private:
  static double FromBits64(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }
};

namespace tMath {

// Generator state: one word for the process, 0 until seeded. Main thread only.
extern std::uint32_t GMathGlobal;

void iRandomSeed(unsigned seed);
// Next value 0..32767.
int iRandom();

}  // namespace tMath
