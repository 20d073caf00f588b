/*
 * Defines the Fixed 2D normalization, computed in float, and two start-up hooks that return 0.
 */
#include "GEBase/Math/tMath.h"

namespace tMath {

template <>
tVector<Fixed, 2> tVectorNormalize<Fixed, 2>(const tVector<Fixed, 2>& v) {
  float x = v.x.toFloat(), y = v.y.toFloat();
  // For (3, 4) the sum is 25, s about 0.2 and the result about (0.6, 0.8).
  float s = FloatHack::InvSqrt(x * x + y * y);
  return {Fixed::fromFloat(s * x), Fixed::fromFloat(s * y)};
}

int generateFixedTrigonometricFunctionTable() { return 0; }
int generateFloatTrigonometricFunctionTable() { return 0; }

}  // namespace tMath
