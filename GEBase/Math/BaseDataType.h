#pragma once
// The 20.12 fixed-point number and the named constants of every arithmetic
// type (ttyper), so that the math templates are written once for float and
// Fixed.
#include <cstdint>
#include <limits>
#include <type_traits>

// value * 4096 in one signed 32-bit word: 20 integer bits (with the sign) and
// 12 fraction bits. An aggregate, so Fixed{2458} and brace lists of vectors
// hold raw words; use fromFloat / fromInt for values.
// Arithmetic wraps on overflow like the 32-bit words it is made of.
struct Fixed {
  std::int32_t raw;

  static constexpr int kFractionBits = 12;
  static constexpr std::int32_t kOne = 4096;

  static constexpr Fixed fromRaw(std::int32_t r) { return Fixed{r}; }
  static constexpr Fixed fromInt(int i) { return Fixed{(std::int32_t)((std::uint32_t)i << kFractionBits)}; }
  // Rounds half away from zero after scaling in single precision. Values
  // beyond the 32-bit range saturate and NaN gives 0, as the device's
  // float-to-integer instruction does.
  static Fixed fromFloat(float f) {
    float t = f * 4096.0f;
    t = f > 0.0f ? t + 0.5f : t - 0.5f;
    return Fixed{saturate(t)};
  }

  float toFloat() const { return (float)raw * (1.0f / 4096.0f); }
  // Integer part, rounded toward minus infinity.
  constexpr int toInt() const { return raw >> kFractionBits; }
  // 16.16 word as OpenGL ES takes it (a left shift of 4, wrapping).
  constexpr std::int32_t toGLFixed() const { return (std::int32_t)((std::uint32_t)raw << 4); }

  constexpr Fixed operator-() const { return Fixed{(std::int32_t)(0u - (std::uint32_t)raw)}; }
  constexpr Fixed operator+(Fixed o) const { return Fixed{(std::int32_t)((std::uint32_t)raw + (std::uint32_t)o.raw)}; }
  constexpr Fixed operator-(Fixed o) const { return Fixed{(std::int32_t)((std::uint32_t)raw - (std::uint32_t)o.raw)}; }
  // Exact 64-bit product shifted right 12 (toward minus infinity), low 32 bits.
  constexpr Fixed operator*(Fixed o) const {
    return Fixed{(std::int32_t)(std::uint32_t)(((std::int64_t)raw * o.raw) >> kFractionBits)};
  }
  // (a << 12) / b truncated toward zero, low 32 bits. A zero divisor
  // saturates toward the dividend's sign (0 / 0 is 0) instead of trapping.
  constexpr Fixed operator/(Fixed o) const {
    if (o.raw == 0) {
      return Fixed{raw > 0 ? std::numeric_limits<std::int32_t>::max()
                           : raw < 0 ? std::numeric_limits<std::int32_t>::min() : 0};
    }
    return Fixed{(std::int32_t)(std::uint32_t)(((std::int64_t)raw * kOne) / o.raw)};
  }
  Fixed& operator+=(Fixed o) { return *this = *this + o; }
  Fixed& operator-=(Fixed o) { return *this = *this - o; }
  Fixed& operator*=(Fixed o) { return *this = *this * o; }
  Fixed& operator/=(Fixed o) { return *this = *this / o; }

  constexpr bool operator==(Fixed o) const { return raw == o.raw; }
  constexpr bool operator!=(Fixed o) const { return raw != o.raw; }
  constexpr bool operator<(Fixed o) const { return raw < o.raw; }
  constexpr bool operator<=(Fixed o) const { return raw <= o.raw; }
  constexpr bool operator>(Fixed o) const { return raw > o.raw; }
  constexpr bool operator>=(Fixed o) const { return raw >= o.raw; }

private:
  static std::int32_t saturate(float t) {
    if (t != t) return 0;
    if (t >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (t <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return (std::int32_t)t;
  }
};
static_assert(sizeof(Fixed) == 4 && std::is_standard_layout<Fixed>::value, "Fixed is one raw word");

// The named constants after LimitMin, LimitMax and Epsilon, in declaration
// order: Half is 0.5, OneHalf 1.5, _a_b is a.b, _0_0_1 is 0.01, _0_0_0_1 0.001.
#define GE_TTYPER_CONSTANTS(X)                                                                   \
  X(Zero, 0.0) X(Half, 0.5) X(OneHalf, 1.5) X(_0_0, 0.0) X(_0_1, 0.1) X(_0_0_1, 0.01)            \
  X(_0_0_0_1, 0.001) X(_0_2, 0.2) X(_0_3, 0.3) X(_0_4, 0.4) X(_0_5, 0.5) X(_0_6, 0.6)            \
  X(_0_7, 0.7) X(_0_8, 0.8) X(_0_9, 0.9) X(_1_0, 1.0) X(_2_0, 2.0) X(_3_0, 3.0) X(_4_0, 4.0)     \
  X(_5_0, 5.0) X(_6_0, 6.0) X(_7_0, 7.0) X(_8_0, 8.0) X(_9_0, 9.0) X(_10_0, 10.0)               \
  X(_100_0, 100.0) X(_255_0, 255.0) X(One, 1.0) X(Two, 2.0) X(Three, 3.0)                        \
  X(Pi, 3.14159265358979323846) X(Pi2, 6.28318530717958647692) X(PiDiv2, 1.57079632679489661923) \
  X(PiDiv4, 0.78539816339744830962) X(PiDiv180, 0.01745329251994329577)                          \
  X(PiInvDiv180, 57.2957795130823208768) X(Sqrt2, 1.41421356237309504880)                        \
  X(Sqrt3, 1.73205080756887729353)

// Integer types: each constant truncated toward zero (255 for char is the
// byte 0xFF); Epsilon is 0. Floating types: the nearest value of each
// constant (from a literal of the type itself); LimitMin is the most negative
// finite value.
template <typename T, bool = std::is_floating_point<T>::value>
struct ttyper {
  static_assert(std::is_integral<T>::value, "ttyper is defined for arithmetic types and Fixed");
  static constexpr T LimitMin = std::numeric_limits<T>::min();
  static constexpr T LimitMax = std::numeric_limits<T>::max();
  static constexpr T Epsilon = 0;
#define GE_TTYPER_INT(name, v) static constexpr T name = (T)(long long)(v);
  GE_TTYPER_CONSTANTS(GE_TTYPER_INT)
#undef GE_TTYPER_INT
};

namespace ttyper_detail {
template <typename T>
constexpr T pick(float f, double d);
template <>
constexpr float pick<float>(float f, double) { return f; }
template <>
constexpr double pick<double>(float, double d) { return d; }
}  // namespace ttyper_detail

template <typename T>
struct ttyper<T, true> {
  static constexpr T LimitMin = -std::numeric_limits<T>::max();
  static constexpr T LimitMax = std::numeric_limits<T>::max();
  static constexpr T Epsilon = ttyper_detail::pick<T>(1e-6f, 1e-15);
#define GE_TTYPER_FLOATING(name, v) static constexpr T name = ttyper_detail::pick<T>(v##f, v);
  GE_TTYPER_CONSTANTS(GE_TTYPER_FLOATING)
#undef GE_TTYPER_FLOATING
};

// Fixed: each constant times 4096, rounded to nearest; Epsilon is one raw step.
template <>
struct ttyper<Fixed, false> {
  static constexpr Fixed LimitMin = Fixed{std::numeric_limits<std::int32_t>::min()};
  static constexpr Fixed LimitMax = Fixed{std::numeric_limits<std::int32_t>::max()};
  static constexpr Fixed Epsilon = Fixed{1};
#define GE_TTYPER_FIXED(name, v) static constexpr Fixed name = Fixed{(std::int32_t)((v) * 4096.0 + 0.5)};
  GE_TTYPER_CONSTANTS(GE_TTYPER_FIXED)
#undef GE_TTYPER_FIXED
};
