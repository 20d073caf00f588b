#pragma once
// Small image files made in the tests, byte by byte or through the encoders.
#include <cstdint>
#include <string>
#include <vector>

namespace sbtest {

using Bytes = std::vector<unsigned char>;

// A BMP with 40-byte information header; `pixels` are rows top row first in
// the file's own byte order (blue, green, red [, alpha]). Rows are padded to
// four bytes. A positive height stores the rows bottom-up.
Bytes makeBmp(int width, int height, int bits, const Bytes& pixels, bool bottomUp = true);
// The same with compression 3 and the colour masks (red, green, blue and,
// when four are given, alpha) after the information header; four masks make
// it a 56-byte header that holds them.
Bytes makeMaskedBmp(int width, int height, int bits, const Bytes& pixels, const std::vector<std::uint32_t>& masks);
// A true-colour TGA, raw (type 2) or run-length (type 10, given the packets).
Bytes makeTga(int width, int height, int bits, int descriptor, const Bytes& body, bool rle = false);
// PNG through libpng: colour type and bit depth as libpng names them.
Bytes encodePng(int width, int height, int colourType, int bitDepth, const Bytes& rows,
                const Bytes& palette = Bytes());
// JPEG through libjpeg, 1 (grey) or 3 (RGB) components; a restart marker
// every `restartRows` rows of blocks when not 0.
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 100,
                 int restartRows = 0);
// A .udi file: header fields as given, data stored or zlib-compressed.
Bytes makeUdi(int width, int height, int formatCode, int bits, int paletteKind, const Bytes& data,
              bool compress);

std::string bytesToString(const Bytes& b);
bool writeBytes(const std::string& path, const Bytes& b);

}  // namespace sbtest
