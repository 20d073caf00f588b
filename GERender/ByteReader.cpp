#include "GERender/ByteReader.h"

#include "GEBase/WholeFile.h"

#include <cstring>

bool ByteReader::skip(std::size_t n) {
  if (n > remaining()) return false;
  mPos += n;
  return true;
}

bool ByteReader::bytes(void* out, std::size_t n) {
  if (n > remaining()) return false;
  if (n) std::memcpy(out, mData + mPos, n);
  mPos += n;
  return true;
}

bool ByteReader::u8(std::uint8_t& out) { return bytes(&out, 1); }

bool ByteReader::u16(std::uint16_t& out) {
  unsigned char b[2];
  if (!bytes(b, 2)) return false;
  out = loadLE16(b);
  return true;
}

bool ByteReader::s16(std::int16_t& out) {
  std::uint16_t v;
  if (!u16(v)) return false;
  out = (std::int16_t)v;
  return true;
}

bool ByteReader::u32(std::uint32_t& out) {
  unsigned char b[4];
  if (!bytes(b, 4)) return false;
  out = loadLE32(b);
  return true;
}

bool ByteReader::s32(std::int32_t& out) {
  std::uint32_t v;
  if (!u32(v)) return false;
  out = (std::int32_t)v;
  return true;
}

bool ByteReader::f32(float& out) {
  std::uint32_t v;
  if (!u32(v)) return false;
  std::memcpy(&out, &v, 4);
  return true;
}

bool readFileBytes(const char* path, std::vector<unsigned char>& out) { return readWholeFile(path, out); }
