#pragma once
// The engine's own image file, ".udi": a 36-byte little-endian header and
// pixel data ready for upload, stored raw or compressed with zlib.
//
//   0  magic "UDI\0"            20 compression: 0 stored, 1 zlib
//   8  36 + decompressed size   24 pixel-format code    25 bits per pixel
//  12  36 + stored size (the    27 palette kind: 0 none, 1 sixteen entries
//      whole file's length)        with 4-bit indices, 2 256 entries
//  16  width    18 height       36 the pixel data
#include <cstdint>

struct BMPData;

namespace UDImage {

extern const char HEADER_TAG[4];

struct PixelFormatEntry {
  const char* name;
  const char* description;
  unsigned bitsPerPixel;
};
// Indexed by the pixel-format code, 0 to 7.
extern const PixelFormatEntry PreDefinePixelFormatTable[8];

class UserDefineImage {
public:
  UserDefineImage() = default;
  ~UserDefineImage();
  UserDefineImage(const UserDefineImage&) = delete;
  UserDefineImage& operator=(const UserDefineImage&) = delete;

  // Reads and checks a file; true with the fields and the data set.
  bool Load(const char* path);
  void Clear();

  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // Header bytes 24 to 35: format code, bits per pixel, (unused), palette
  // kind, eight unused bytes.
  unsigned char info[12] = {0};
  unsigned char* data = nullptr;  // the decompressed pixel data
  std::uint32_t dataSize = 0;     // its length in bytes
  unsigned char flag = 0;

  unsigned formatCode() const { return info[0]; }
  unsigned bitsPerPixel() const { return info[1]; }
  unsigned paletteKind() const { return info[3]; }
};

// Bytes of pixel data an image of this shape needs (palette included).
std::uint64_t PixelDataBytes(unsigned width, unsigned height, unsigned bits, unsigned paletteKind);

}  // namespace UDImage

// 0 with `out` filled, -2 on any failure.
int LoadUDIFile(const char* path, BMPData* out);
