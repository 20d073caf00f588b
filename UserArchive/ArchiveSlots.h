#pragma once
// Reading and writing the save file's slot forms shared by the records. A
// byte or flag fills one slot and is read back from the slot's first byte
// only. Every read takes a whole slot or nothing, so a record cut short keeps
// the values it had for what it did not reach.
#include "GEBase/BinaryAccess.h"

#include <array>
#include <cstdint>

namespace archive_slots {

using Writer = BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>;
using Reader = BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>;

inline void writeByte(Writer& w, std::uint8_t v) { w << (std::uint32_t)v; }
inline void writeFlag(Writer& w, bool v) { writeByte(w, v ? 1 : 0); }

inline bool readByte(Reader& r, std::uint8_t& v) {
  std::uint32_t slot;
  if (!r.Read(slot)) return false;
  v = (std::uint8_t)(slot & 0xFFu);
  return true;
}
inline bool readFlag(Reader& r, bool& v) {
  std::uint8_t b;
  if (!readByte(r, b)) return false;
  v = b != 0;
  return true;
}

template <class T, std::size_t N>
void writeArray(Writer& w, const std::array<T, N>& a) {
  for (const T& v : a) w << v;
}
// Reads the elements while data remains; false when the data ended first.
template <class T, std::size_t N>
bool readArray(Reader& r, std::array<T, N>& a) {
  for (T& v : a)
    if (!r.Read(v)) return false;
  return true;
}

// A list count stored in the file bounds nothing by itself: each element must
// still fit in what remains, at `minSlots` slots per element at least.
inline std::uint32_t fittingCount(const Reader& r, std::uint32_t count, unsigned minSlots) {
  std::uint32_t most = r.Remaining() / (4u * minSlots);
  return count < most ? count : most;
}

}  // namespace archive_slots
