#pragma once
// Helpers of the render-layer fuzz targets (header only: the image targets
// need no GL, the texture and font targets link deviceplatform for it).
#include <cstddef>
#include <cstdint>

namespace sbfuzz {

inline volatile unsigned touchSink = 0;

// Reads every byte of a decoded buffer, so the sanitizers see a buffer that
// is shorter than its record claims.
inline void touch(const void* data, std::size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += p[i];
  touchSink = sum;
}

}  // namespace sbfuzz
