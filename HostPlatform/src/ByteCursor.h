#pragma once
// A read position over bytes held in memory. Every read is checked against
// what remains: a read that does not fit fails and leaves the position as it
// was. The platform stand-in has no engine below it, so it keeps its own.
#include <cstddef>
#include <cstdint>

namespace host {

class ByteCursor {
public:
  ByteCursor(const void* data, std::size_t size) : mData(static_cast<const std::uint8_t*>(data)), mSize(data ? size : 0) {}

  std::size_t remaining() const { return mSize - mPos; }
  std::size_t position() const { return mPos; }
  const std::uint8_t* here() const { return mData + mPos; }

  bool skip(std::size_t n) {
    if (n > remaining()) return false;
    mPos += n;
    return true;
  }
  bool bytes(std::size_t n, const std::uint8_t*& out) {
    if (n > remaining()) return false;
    out = mData + mPos;
    mPos += n;
    return true;
  }
  bool u8(std::uint8_t& v) {
    if (remaining() < 1) return false;
    v = mData[mPos++];
    return true;
  }
  bool le16(std::uint16_t& v) { return word(2, false, v); }
  bool le32(std::uint32_t& v) { return word(4, false, v); }
  bool be16(std::uint16_t& v) { return word(2, true, v); }
  bool be32(std::uint32_t& v) { return word(4, true, v); }
  // A MIDI variable-length number: at most four bytes, seven bits each.
  bool varlen(std::uint32_t& v) {
    std::size_t start = mPos;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!u8(b)) break;
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        v = value;
        return true;
      }
    }
    mPos = start;
    return false;
  }

private:
  template <class T>
  bool word(int n, bool bigEndian, T& v) {
    if (remaining() < (std::size_t)n) return false;
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      std::uint32_t b = mData[mPos + (bigEndian ? i : n - 1 - i)];
      value = (value << 8) | b;
    }
    mPos += n;
    v = (T)value;
    return true;
  }

  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPos = 0;
};

}  // namespace host
