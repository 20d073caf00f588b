#pragma once
#include <cstdint>
#include <string>

namespace runner {

// Writes rows of RGBA bytes, top row first, as an 8-bit RGBA PNG file. False
// (and no file left behind) when it cannot be written.
bool writePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba);

}  // namespace runner
