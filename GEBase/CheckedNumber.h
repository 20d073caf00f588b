#pragma once
// The one way a number from outside the program (a scene file, a script, a
// configuration) becomes an integer. Casting a double that is not finite or
// does not fit the integer type is undefined, and a value that fits can still
// be more than the device holds; so every such number is truncated toward
// zero here and checked against the caller's bounds before it is cast,
// allocated or handed to a fatal check.
#include <cmath>
#include <limits>
#include <type_traits>

namespace ge {

namespace checked_detail {

// 2^digits: the first whole number past Int's largest value, exact in double.
template <typename Int>
double pastTop() {
  return std::ldexp(1.0, std::numeric_limits<Int>::digits);
}

// t (a whole number) as an Int, when Int can hold it.
template <typename Int>
bool representable(double t) {
  return t >= (double)std::numeric_limits<Int>::lowest() && t < pastTop<Int>();
}

}  // namespace checked_detail

// v truncated toward zero, when v is finite and the result lies in [lo, hi]:
// stored in out and true. Otherwise false and out is left alone (the caller
// refuses the value).
template <typename Int>
bool ToIntChecked(double v, Int lo, Int hi, Int& out) {
  static_assert(std::is_integral_v<Int>, "whole-number types only");
  const double t = std::trunc(v);  // NaN and infinities stay as they are
  if (!checked_detail::representable<Int>(t)) return false;
  const Int i = static_cast<Int>(t);
  if (i < lo || i > hi) return false;
  out = i;
  return true;
}

// v truncated toward zero and kept within [lo, hi]: below lo (or minus
// infinity) gives lo, above hi (or infinity) gives hi, and not-a-number
// counts as 0 (so it gives the bound nearest 0 when 0 is outside).
template <typename Int>
Int ClampToInt(double v, Int lo, Int hi) {
  static_assert(std::is_integral_v<Int>, "whole-number types only");
  const double t = std::isnan(v) ? 0.0 : std::trunc(v);
  if (t < (double)std::numeric_limits<Int>::lowest()) return lo;
  if (t >= checked_detail::pastTop<Int>()) return hi;
  const Int i = static_cast<Int>(t);
  return i < lo ? lo : (i > hi ? hi : i);
}

// ClampToInt over the whole range of Int.
template <typename Int>
Int ClampToInt(double v) {
  return ClampToInt<Int>(v, std::numeric_limits<Int>::lowest(), std::numeric_limits<Int>::max());
}

}  // namespace ge
