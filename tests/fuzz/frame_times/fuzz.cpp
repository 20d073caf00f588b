// --frame-times @FILE: the input is the file, read through the runner's
// bounded reader and parsed as a frame-time pattern. Every frame accepted
// lasts from 0.1 ms to kMaxFrameMs, and a pattern holds at most
// kMaxFrameTimes frames.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "Options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sbfuzz::writeFile(data, size, "frames.txt");
  std::string text, error;
  if (runner::readFrameTimeFile(path, text, error) != (size <= runner::kMaxFrameTimeFileBytes)) std::abort();
  if (size > runner::kMaxFrameTimeFileBytes) return 0;
  if (text.size() != size || (size && std::memcmp(text.data(), data, size) != 0)) std::abort();
  std::vector<std::uint32_t> frames;
  error.clear();
  if (!runner::parseFrameTimes(text, frames, error)) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  if (frames.empty() || frames.size() > runner::kMaxFrameTimes) std::abort();
  for (std::uint32_t us : frames)
    if (us < 100 || us > std::uint32_t(runner::kMaxFrameMs * 1000)) std::abort();
  return 0;
}
