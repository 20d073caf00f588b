#pragma once
// Helpers of the tests that write and cut binary content files.
//
// ExactBuffer: the first `size` bytes of a file image in a heap block of exactly that
// size, so that a reader going past the end is caught by the address
// sanitizer (a vector may hold spare capacity behind its data).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sbtest {

// Little-endian fields appended to a file image.
inline void putLE16(std::vector<unsigned char>& b, int v) {
  b.push_back((unsigned char)(v & 0xFF));
  b.push_back((unsigned char)((v >> 8) & 0xFF));
}
inline void putLE32(std::vector<unsigned char>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}

// The 5-byte tile record shared by tiled banks and sprite layers: page,
// cell column, cell row, tile column, tile row.
inline void putTile5(std::vector<unsigned char>& b, int page, int cellColumn, int cellRow, int tileColumn,
                     int tileRow) {
  b.insert(b.end(), {(unsigned char)page, (unsigned char)cellColumn, (unsigned char)cellRow,
                     (unsigned char)tileColumn, (unsigned char)tileRow});
}

struct ExactBuffer {
  ExactBuffer(const std::vector<unsigned char>& bytes, std::size_t n)
      : data(new unsigned char[n ? n : 1]), size(n) {
    if (n) std::memcpy(data, bytes.data(), n);
  }
  ~ExactBuffer() { delete[] data; }
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  unsigned char* data;
  std::size_t size;
};

}  // namespace sbtest
