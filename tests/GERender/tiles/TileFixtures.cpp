/*
 * Builds test input byte by byte: bank and map files with little-endian numbers, and page images
 * whose colours tell which cell a pixel came from. Field values are not checked, so a test can
 * describe damaged files too. makeBank and makeMap only return bytes for the caller to store or
 * parse, while writePage stores its PNG itself and returns false on failure.
 */
#include "TileFixtures.h"

#include <png.h>

#include <cstring>

namespace tiles {

namespace {

using sbtest::putLE16;
using sbtest::putLE32;

void putString(Bytes& b, const std::string& s) {
  putLE16(b, (int)s.size());
  b.insert(b.end(), s.begin(), s.end());
}

}  // namespace

Bytes makeBank(const std::vector<Image>& images, std::uint32_t word3, std::uint32_t word4, std::uint32_t magic) {
  Bytes b;
  putLE32(b, magic);
  putLE32(b, (std::uint32_t)images.size());
  putLE32(b, word3);
  putLE32(b, word4);
  for (const Image& image : images) {
    putLE16(b, image.paddedWidth);
    putLE16(b, image.paddedHeight);
    putLE16(b, image.width);
    putLE16(b, image.height);
    putLE16(b, (int)image.tiles.size());
    for (const Tile& t : image.tiles)
      sbtest::putTile5(b, t.page, t.cellColumn, t.cellRow, t.tileColumn, t.tileRow);
  }
  return b;
}

Bytes makeMap(const std::string& rootPrefix, const std::vector<MapEntry>& entries) {
  Bytes b;
  putLE16(b, (int)entries.size());
  putString(b, rootPrefix);
  for (const MapEntry& e : entries) {
    putString(b, e.bankFile);
    putString(b, e.key);
    putLE16(b, e.imageIndex);
  }
  return b;
}

// Columns and rows 0 to 2 give 40, 120 and 200. Blue alternates between 60 and 180, so pages 0 and
// 2 look alike.
sbtest::Rgba cellColour(int page, int column, int row) {
  return {40 + 80 * column, 40 + 80 * row, 60 + 120 * (page % 2), 255};
}

bool writePage(const std::string& path, int page, bool transparentCorner) {
  const int size = 64;
  Bytes rows((std::size_t)size * size * 4, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // A cell is 16 pixels plus a one-pixel frame on each side. 3 x 18 = 54, so pixels 54 to 63
      // stay transparent.
      const int column = x / 18, row = y / 18;
      if (column > 2 || row > 2) continue;
      sbtest::Rgba c = cellColour(page, column, row);
      if (transparentCorner && column == 0 && row == 2 && x % 18 < 9) c.a = 0;
      unsigned char* p = &rows[((std::size_t)y * size + x) * 4];
      p[0] = (unsigned char)c.r;
      p[1] = (unsigned char)c.g;
      p[2] = (unsigned char)c.b;
      p[3] = (unsigned char)c.a;
    }
  return sbtest::writeBytes(path, sbtest::encodePng(size, size, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows));
}

}  // namespace tiles
