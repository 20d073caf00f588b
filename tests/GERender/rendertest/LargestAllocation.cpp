/*
 * Tracks the largest single allocation request while a LargestAllocation lives, through hooks that
 * are installed once and then stay. The hook ignores requests while the watcher count is zero, so
 * the constructor clears the maximum before raising the count. The maximum is shared by the whole
 * process: a second instance resets what the first has seen, and allocations from other threads
 * count too.
 */
#include "rendertest/LargestAllocation.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SBTEST_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SBTEST_HAS_ASAN 1
#endif
#endif

#ifdef SBTEST_HAS_ASAN
// The sanitizer runtime's hook installer (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace sbtest {

namespace {

std::atomic<int> g_watchers{0};
std::atomic<std::size_t> g_largest{0};

#ifdef SBTEST_HAS_ASAN
void onAllocate(const volatile void*, std::size_t size) {
  if (g_watchers.load(std::memory_order_relaxed) == 0) return;
  std::size_t seen = g_largest.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends when this size is stored or another thread
  // has stored one at least as large.
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
void onFree(const volatile void*) {}

// The sanitizer takes a few hook pairs per process and never removes them.
void installOnce() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree) != 0;
  (void)installed;
}
#else
void installOnce() {}
#endif

}  // namespace

LargestAllocation::LargestAllocation() {
  installOnce();
  g_largest = 0;
  ++g_watchers;
}

LargestAllocation::~LargestAllocation() { --g_watchers; }

bool LargestAllocation::available() {
#ifdef SBTEST_HAS_ASAN
  return true;
#else
  return false;
#endif
}

std::size_t LargestAllocation::bytes() const { return g_largest.load(); }

}  // namespace sbtest
