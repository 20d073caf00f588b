#include "TileFixtures.h"

#include <png.h>

#include <cstring>

namespace tiles {

namespace {

void put16(Bytes& b, int v) {
  b.push_back((unsigned char)(v & 0xFF));
  b.push_back((unsigned char)((v >> 8) & 0xFF));
}

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}

void putString(Bytes& b, const std::string& s) {
  put16(b, (int)s.size());
  b.insert(b.end(), s.begin(), s.end());
}

}  // namespace

Bytes makeBank(const std::vector<Image>& images, std::uint32_t word3, std::uint32_t word4, std::uint32_t magic) {
  Bytes b;
  put32(b, magic);
  put32(b, (std::uint32_t)images.size());
  put32(b, word3);
  put32(b, word4);
  for (const Image& image : images) {
    put16(b, image.paddedWidth);
    put16(b, image.paddedHeight);
    put16(b, image.width);
    put16(b, image.height);
    put16(b, (int)image.tiles.size());
    for (const Tile& t : image.tiles)
      b.insert(b.end(), {(unsigned char)t.page, (unsigned char)t.cellColumn, (unsigned char)t.cellRow,
                         (unsigned char)t.tileColumn, (unsigned char)t.tileRow});
  }
  return b;
}

Bytes makeMap(const std::string& rootPrefix, const std::vector<MapEntry>& entries) {
  Bytes b;
  put16(b, (int)entries.size());
  putString(b, rootPrefix);
  for (const MapEntry& e : entries) {
    putString(b, e.bankFile);
    putString(b, e.key);
    put16(b, e.imageIndex);
  }
  return b;
}

sbtest::Rgba cellColour(int page, int column, int row) {
  return {40 + 80 * column, 40 + 80 * row, 60 + 120 * (page % 2), 255};
}

bool writePage(const std::string& path, int page, bool transparentCorner) {
  const int size = 64;
  Bytes rows((std::size_t)size * size * 4, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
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

ExactBuffer::ExactBuffer(const Bytes& b, std::size_t n) : data(new unsigned char[n ? n : 1]), size(n) {
  if (n) std::memcpy(data, b.data(), n);
}

}  // namespace tiles
