/*
 * Float 4 x 4 products are looked up by operand values; a miss computes the product and inserts
 * it, which may also sweep idle entries. The functions above it supply the cache's hash, clock and
 * sweep trigger.
 */
#include "GEBase/Math/Mat4x4MulCache.h"

#include "GEBase/System.h"

// Addition ignores order, so a * b and b * a share a hash; the bytewise comparison tells them
// apart.
unsigned int GcMat4x4MulComparisonStrategy::hash(const Mat4x4Pair& key) const {
  static const int kHashed[] = {0, 1, 2, 4, 5, 8, 10, 12, 13};
  unsigned int h = 0;
  for (int i : kHashed) h += FloatHack::Bits(key.a[i]) + FloatHack::Bits(key.b[i]);
  return h;
}

float GcMat4x4MulGenerationStrategy::now() const { return sys::getTime(); }

bool GcMat4x4MulSweepingStrategy::sweepable() {
  // The first call starts the interval, shared by every instance of the strategy.
  static float past = sys::getTime();
  float now = sys::getTime();
  if (now - past > 0.1f) {
    past = now;
    return true;
  }
  return false;
}

namespace tMath {

template <>
tMatrix<float, 4, 4>& tMatrixMultiply<float, 4, 4, 4, 4>(tMatrix<float, 4, 4>& out, const tMatrix<float, 4, 4>& a,
                                                          const tMatrix<float, 4, 4>& b) {
  Mat4x4MulGcCacheManager& cache = Mat4x4MulCache::instance();
  if (!cache.isEnabled()) {
    out = FMatrixMultiply_4x4(a, b);
    return out;
  }
  Mat4x4Pair key{a, b};  // copied before out (which may be a or b) is written
  if (Mat4x4MulGcCacheManager::GcBlock* hit = cache.find(key)) {
    out = hit->value;
    return out;
  }
  out = FMatrixMultiply_4x4(key.a, key.b);
  cache.insert(key, out);
  return out;
}

}  // namespace tMath
