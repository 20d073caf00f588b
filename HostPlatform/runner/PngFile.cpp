/*
 * Encodes the whole picture in memory before opening the file, so a failed encode leaves whatever
 * was at the path untouched.
 */
#include "PngFile.h"

#include "pngwriter/PngWriter.h"

#include <cstdio>
#include <vector>

namespace runner {

bool writePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba) {
  pngwriter::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = rgba;
  picture.rowBytes = (std::size_t)(width > 0 ? width : 0) * 4;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!pngwriter::encode(picture, bytes, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes stdio's buffer, so a write error may show only here; it runs even after a
  // short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace runner
