#pragma once
#include "PngFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

// The frame the title last drew, as RGBA rows from the top.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Reads the current GL read buffer (the title's surface). False when no GL
// context is current on this thread.
bool grabFrame(Frame& out);
inline bool writePng(const std::string& path, const Frame& frame) {
  return writePngRgba(path, frame.width, frame.height, frame.rgba.data());
}

}  // namespace runner
