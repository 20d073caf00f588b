#include "FlashRender/DataTypes/Animation/FlashBinary.h"

namespace FlashBinary {

bool ReadCount(FlashBinaryReader& r, int& count, unsigned minBytes) {
  std::uint32_t n = 0;
  if (!r.Read(n)) return false;
  if (n > r.Remaining() / minBytes) return false;
  count = (int)n;
  return true;
}

}  // namespace FlashBinary
