#pragma once
// Little-endian words, the byte order of every file the engine reads and
// writes, whatever the host's order is.
#include <cstdint>

inline std::uint16_t loadLE16(const unsigned char* p) { return (std::uint16_t)(p[0] | (p[1] << 8)); }
inline std::uint32_t loadLE32(const unsigned char* p) {
  return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
         ((std::uint32_t)p[3] << 24);
}
inline std::uint64_t loadLE64(const unsigned char* p) {
  return (std::uint64_t)loadLE32(p) | ((std::uint64_t)loadLE32(p + 4) << 32);
}
inline void storeLE32(unsigned char* p, std::uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
