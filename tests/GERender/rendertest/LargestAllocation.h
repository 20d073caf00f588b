#pragma once
// The largest single heap block asked for while an instance lives, seen
// through the address sanitizer's allocation hooks. Readers that size memory
// from a file header are checked with it: a lying header must not turn into
// a huge allocation, even one that is freed again at once.
#include <cstddef>

namespace sbtest {

class LargestAllocation {
public:
  LargestAllocation();
  ~LargestAllocation();
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  // False in a build without the address sanitizer (nothing is recorded).
  static bool available();
  std::size_t bytes() const;
};

}  // namespace sbtest
