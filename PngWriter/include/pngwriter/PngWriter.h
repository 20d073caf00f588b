#pragma once
// The one PNG encoder: pictures of 8-bit channels (grey, grey and alpha, RGB or
// RGBA) to the
// bytes of a PNG file. Rows are stored unfiltered and deflated at the fastest
// level (or, when asked, not deflated at all): the pictures written
// (drawings, screenshots, photos of flat colour) pack about as small so, at
// a sixth of the instructions of libpng's defaults, and a reader skips
// undoing a filter on every row (bench/png/PngEncodeBench --instructions
// under callgrind, on a photo of a page: 5.6 KB for 8.2 M instructions,
// where the defaults give 3.7 KB for 51.8 M).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngwriter {

struct Picture {
  int width = 0, height = 0;
  int channels = 4;                      // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  const std::uint8_t* pixels = nullptr;  // top row first
  std::size_t rowBytes = 0;              // from one row's start to the next
  // When set, turns each stored row into the file's row (width x channels
  // bytes), for pixels stored in another form.
  void (*convertRow)(const std::uint8_t* stored, std::uint8_t* row, int width) = nullptr;
  // Rows kept as they are in the file, not deflated: the encoder then costs
  // about half the fastest deflate's instructions on a full screen (the
  // checksums and the copy; PngEncodeBench), for a file as large as its rows.
  bool stored = false;
};

// The largest side encoded.
constexpr int kMaxSide = 1 << 14;

// Appends nothing and gives the reason when the picture cannot be encoded.
bool encode(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace pngwriter
