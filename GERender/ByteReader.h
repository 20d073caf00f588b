#pragma once
#include "GEBase/Endian.h"
// Little-endian reading for every file format of the render layer. The
// bounded reader serves the packed formats (tiled banks and maps, sprite
// animation sets and layers): every read checks the bytes left first, so a
// truncated or lying file ends in a clean failure instead of a read past its
// data. The image readers check their headers' length once and use the plain
// loads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The little-endian value at p; the caller has checked the bytes are there.
class ByteReader {
public:
  ByteReader(const void* data, std::size_t size)
      : mData(static_cast<const unsigned char*>(data)), mSize(data ? size : 0) {}

  std::size_t remaining() const { return mSize - mPos; }
  std::size_t position() const { return mPos; }
  const unsigned char* here() const { return mData + mPos; }

  // Defined here: the readers call these once per field, in tight loops.
  bool skip(std::size_t n) {
    if (n > remaining()) return false;
    mPos += n;
    return true;
  }
  bool bytes(void* out, std::size_t n) {
    if (n > remaining()) return false;
    if (n) std::memcpy(out, mData + mPos, n);
    mPos += n;
    return true;
  }
  bool u8(std::uint8_t& out) { return bytes(&out, 1); }
  bool u16(std::uint16_t& out) { return word(out, loadLE16); }
  bool s16(std::int16_t& out) { return signedWord<std::uint16_t>(out, loadLE16); }
  bool u32(std::uint32_t& out) { return word(out, loadLE32); }
  bool s32(std::int32_t& out) { return signedWord<std::uint32_t>(out, loadLE32); }
  bool f32(float& out) {
    std::uint32_t v;
    if (!u32(v)) return false;
    std::memcpy(&out, &v, 4);
    return true;
  }

private:
  template <class U>
  bool word(U& out, U (*load)(const unsigned char*)) {
    if (remaining() < sizeof(U)) return false;
    out = load(mData + mPos);
    mPos += sizeof(U);
    return true;
  }
  template <class U, class S>
  bool signedWord(S& out, U (*load)(const unsigned char*)) {
    U v;
    if (!word(v, load)) return false;
    out = (S)v;
    return true;
  }

  const unsigned char* mData;
  std::size_t mSize;
  std::size_t mPos = 0;
};

// The whole file at path, in a buffer of exactly its size. False when it does
// not open or cannot be read whole.
bool readFileBytes(const char* path, std::vector<unsigned char>& out);
