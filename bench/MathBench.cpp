// Float tricks against the math library, and the 4 x 4 float product with
// and without the matrix-product cache.
#include "GEBase/Math/FloatHack.h"
#include "GEBase/Math/Mat4x4MulCache.h"
#include "GEBase/Math/tMath.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Calls f on a moving argument, step by step, and keeps the sum alive.
template <typename F>
void overArguments(benchmark::State& state, float start, float step, F f) {
  float x = start;
  decltype(f(x)) sum = 0;
  for (auto _ : state) {
    sum += f(x);
    x += step;
    if (x > 4000000.0f) x = start;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_InvSqrt(benchmark::State& state) { overArguments(state, 1.0f, 0.25f, FloatHack::InvSqrt); }
void BM_LibraryInvSqrt(benchmark::State& state) {
  overArguments(state, 1.0f, 0.25f, [](float x) { return 1.0f / std::sqrt(x); });
}
void BM_FloatToInt(benchmark::State& state) { overArguments(state, 0.5f, 0.75f, FloatHack::FloatToInt); }
void BM_LibraryFloatToInt(benchmark::State& state) {
  overArguments(state, 0.5f, 0.75f, [](float x) { return std::lrint(x); });
}
BENCHMARK(BM_InvSqrt);
BENCHMARK(BM_LibraryInvSqrt);
BENCHMARK(BM_FloatToInt);
BENCHMARK(BM_LibraryFloatToInt);

tMath::tMatrix<float, 4, 4> operand(float seed) {
  tMath::tMatrix<float, 4, 4> m;
  for (int i = 0; i < 16; ++i) m[i] = seed + 0.5f * (float)i;
  return m;
}

// Range(0): how many distinct operand pairs are multiplied in turn.
void matrixProduct(benchmark::State& state, bool cached) {
  Mat4x4MulGcCacheManager& cache = Mat4x4MulCache::instance();
  cache.clear();
  cache.setEnabled(cached);
  const int pairs = (int)state.range(0);
  tMath::tMatrix<float, 4, 4> b = operand(2.0f), out;
  int i = 0;
  for (auto _ : state) {
    tMath::tMatrix<float, 4, 4> a = operand((float)i);
    tMath::tMatrixMultiply(out, a, b);
    benchmark::DoNotOptimize(out);
    if (++i == pairs) i = 0;
  }
  cache.setEnabled(false);
  cache.clear();
}
void BM_MatrixProductUncached(benchmark::State& state) { matrixProduct(state, false); }
void BM_MatrixProductCached(benchmark::State& state) { matrixProduct(state, true); }
BENCHMARK(BM_MatrixProductUncached)->Arg(1)->Arg(64);
BENCHMARK(BM_MatrixProductCached)->Arg(1)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
