// Block pools against the system allocator for the block sizes the engine
// pools: one block taken and given back, and a frame's worth of blocks taken
// then given back in the order the owners do it.
#include "GEBase/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void PoolSimple_OneBlock(benchmark::State& state) {
  FXMemoryPool_Simple pool((unsigned)state.range(0), 64);
  for (auto _ : state) {
    void* p = pool.Malloc();
    benchmark::DoNotOptimize(p);
    pool.Free(p);
  }
}

void PoolList_OneBlock(benchmark::State& state) {
  FXMemoryPool_List pool((unsigned)state.range(0), 64);
  for (auto _ : state) {
    void* p = pool.Malloc();
    benchmark::DoNotOptimize(p);
    pool.Free(p);
  }
}

void Malloc_OneBlock(benchmark::State& state) {
  std::size_t size = (std::size_t)state.range(0);
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

// 32 blocks taken, then released oldest first (a queue draining).
constexpr int kBatch = 32;

void PoolSimple_Batch(benchmark::State& state) {
  FXMemoryPool_Simple pool((unsigned)state.range(0), kBatch);
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.Malloc();
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) pool.Free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void PoolList_Batch(benchmark::State& state) {
  FXMemoryPool_List pool((unsigned)state.range(0), kBatch);
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.Malloc();
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) pool.Free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void Malloc_Batch(benchmark::State& state) {
  std::size_t size = (std::size_t)state.range(0);
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& b : blocks) b = std::malloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) std::free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

#define SIZES ->Arg(16)->Arg(20)->Arg(44)->Arg(4072)
BENCHMARK(PoolSimple_OneBlock) SIZES;
BENCHMARK(PoolList_OneBlock) SIZES;
BENCHMARK(Malloc_OneBlock) SIZES;
BENCHMARK(PoolSimple_Batch) SIZES;
BENCHMARK(PoolList_Batch) SIZES;
BENCHMARK(Malloc_Batch) SIZES;

}  // namespace

BENCHMARK_MAIN();
