#pragma once
// Writes a picture held in memory as a PNG or JPEG file. A picture is its
// first pixel, a width and a height: rows top to bottom with no padding,
// pixel bytes in memory order (R, G, B, A for 32 bits per pixel). The file is encoded whole in memory and then
// written through the atomic replacement, so a failed write leaves no partial
// file and an old file of that name as it was.
class ArchivePicture {
public:
  // bitsPerPixel 32: RGBA; 24: RGB; 16: each pixel's two bytes as they are,
  // as grey and alpha; any other depth of 8 or more: grey, a byte a pixel,
  // from the first `width` bytes of each row, a row being width x
  // bitsPerPixel / 8 bytes of `pixels` (below 8: false).
  // False, with the reason traced or printed after "Problem :", when the
  // picture cannot be encoded or the file cannot be written.
  static bool SaveToPNG(const char* path, const unsigned char* pixels, int width, int height,
                        int bitsPerPixel);
  static bool SaveToPNG32(const char* path, const unsigned char* pixels, int width, int height);
  static bool SaveToPNG24(const char* path, const unsigned char* pixels, int width, int height);
  static bool SaveToPNG16(const char* path, const unsigned char* pixels, int width, int height);

  // JPEG at quality 100: RGB from 3-byte pixels, RGB from the first three
  // bytes of 4-byte pixels, or 4-byte CMYK pixels as they are.
  static bool SaveToJPG(const char* path, const unsigned char* pixels, int width, int height);
  static bool SaveToJPG32(const char* path, const unsigned char* pixels, int width, int height);
  static bool SaveToJPG32_CMYK(const char* path, const unsigned char* pixels, int width, int height);
};
