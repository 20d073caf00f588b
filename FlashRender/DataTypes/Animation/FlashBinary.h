#pragma once
// The binary scene file's reader and writer, and the checked reads its
// loaders use: a missing slot, a string running past the data or a count
// larger than the remaining bytes can hold makes the load fail.
#include "GEBase/BinaryAccess.h"

#include <cstdint>
#include <string>

using FlashBinaryReader = BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>;
using FlashBinaryWriter = BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>;

namespace FlashBinary {

template <class T>
bool Read(FlashBinaryReader& r, T& v) {
  return r.Read(v);
}
// A count of records each at least minBytes long: refused when the data left
// cannot hold them.
bool ReadCount(FlashBinaryReader& r, int& count, unsigned minBytes);
// The name of a binary cache beside a file: the file name's extension (not a
// "." of a folder) replaced by ext, or ext appended when it has none.
std::string ReplaceExtension(const std::string& path, const char* ext);

// Smallest records of the binary form, for ReadCount.
constexpr unsigned kMinFrameBytes = 4 + 21 * 4;  // name, then 21 slots
constexpr unsigned kMinLayerBytes = 4 + 4 + 4 + 4;  // type, name, count, duration
constexpr unsigned kMinSymbolBytes = 4 + 4 + 4 + 4;  // name, duration, two counts
constexpr unsigned kMinEntryBytes = 4 + 4;           // name and path strings

}  // namespace FlashBinary
