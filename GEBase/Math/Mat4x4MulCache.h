#pragma once
// Memo cache of float 4 x 4 matrix products, keyed by both operands. Used by
// tMath::tMatrixMultiply<float, 4, 4, 4, 4> while enabled (off when built);
// entries live as many seconds of disuse as their generation (1..32).
#include "GEBase/Math/GcCache.h"
#include "GEBase/Math/tMath.h"
#include "GEBase/Singleton.h"

// The key: left operand, then right operand, compared byte for byte.
struct Mat4x4Pair {
  tMath::tMatrix<float, 4, 4> a;
  tMath::tMatrix<float, 4, 4> b;
};
static_assert(sizeof(Mat4x4Pair) == 32 * sizeof(float), "no gaps between the operands");

struct GcMat4x4MulComparisonStrategy : GcBytewiseEqual<Mat4x4Pair> {
  // Sum of the patterns of elements 0, 1, 2, 4, 5, 8, 10, 12 and 13 of both
  // operands; the others do not enter the hash.
  unsigned int hash(const Mat4x4Pair& key) const;
};

// Seconds of the global timer; a generation lives that many seconds.
struct GcMat4x4MulGenerationStrategy : GcLinearGeneration<float, unsigned int, 1> {
  float now() const;
};

// At most one sweep per 0.1 s.
struct GcMat4x4MulSweepingStrategy {
  bool sweepable();
};

class Mat4x4MulGcCacheManager
    : public GcCache<Mat4x4Pair, tMath::tMatrix<float, 4, 4>, unsigned int, GcMat4x4MulComparisonStrategy, float,
                     GcMat4x4MulGenerationStrategy, true, GcMat4x4MulSweepingStrategy,
                     GcReleaseTargetStrategy<tMath::tMatrix<float, 4, 4> > > {};

typedef Singleton<Mat4x4MulGcCacheManager, Tag_Singleton_Auto> Mat4x4MulCache;
