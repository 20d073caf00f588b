// Block pools against the system allocator for the block sizes the engine
// pools: one block taken and given back, and a frame's worth of blocks taken
// then given back in the order the owners do it.
#include "GEBase/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The system allocator behind the pools' Malloc/Free shape, so each
// benchmark below is written once for all three.
class SystemHeap {
public:
  SystemHeap(unsigned blockSize, unsigned) : mSize(blockSize) {}
  void* Malloc() { return std::malloc(mSize); }
  void Free(void* p) { std::free(p); }

private:
  std::size_t mSize;
};

template <class Pool>
void OneBlock(benchmark::State& state) {
  Pool pool((unsigned)state.range(0), 64);
  for (auto _ : state) {
    void* p = pool.Malloc();
    benchmark::DoNotOptimize(p);
    pool.Free(p);
  }
}

// 32 blocks taken, then released oldest first (a queue draining).
constexpr int kBatch = 32;

template <class Pool>
void Batch(benchmark::State& state) {
  Pool pool((unsigned)state.range(0), kBatch);
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.Malloc();
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) pool.Free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

#define SIZES ->Arg(16)->Arg(20)->Arg(44)->Arg(4072)
BENCHMARK(OneBlock<FXMemoryPool_Simple>)->Name("PoolSimple_OneBlock") SIZES;
BENCHMARK(OneBlock<FXMemoryPool_List>)->Name("PoolList_OneBlock") SIZES;
BENCHMARK(OneBlock<SystemHeap>)->Name("Malloc_OneBlock") SIZES;
BENCHMARK(Batch<FXMemoryPool_Simple>)->Name("PoolSimple_Batch") SIZES;
BENCHMARK(Batch<FXMemoryPool_List>)->Name("PoolList_Batch") SIZES;
BENCHMARK(Batch<SystemHeap>)->Name("Malloc_Batch") SIZES;

}  // namespace

BENCHMARK_MAIN();
