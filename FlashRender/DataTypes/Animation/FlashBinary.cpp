/*
 * Checks a stored record count against the bytes left and derives cache file names by swapping
 * extensions.
 */
#include "FlashRender/DataTypes/Animation/FlashBinary.h"

namespace FlashBinary {

bool ReadCount(FlashBinaryReader& r, int& count, unsigned minBytes) {
  std::uint32_t n = 0;
  if (!r.Read(n)) return false;
  // Dividing avoids the overflow a multiplication could have; 100 bytes left at 16 each admit 6
  // records.
  if (n > r.Remaining() / minBytes) return false;
  count = (int)n;
  return true;
}

std::string ReplaceExtension(const std::string& path, const char* ext) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + ext;
}

}  // namespace FlashBinary
