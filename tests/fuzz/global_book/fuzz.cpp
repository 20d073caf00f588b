// The shared cross-level file "GlobalBook.dat": any bytes read as no file
// (-1) or as a cross level 0..9, and what the writer makes reads back as the
// level it stored. Seeds: written by EncodeCrossLevelFile, checked by
// Vireo_book_tests.
#include "Vireo/CrossLevelFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int k = Vireo::DecodeCrossLevelFile(data, size);
  if (k < -1 || k > 9) __builtin_trap();
  if (k >= 0) {
    for (bool raised : {true, false}) {
      std::array<unsigned char, Vireo::kCrossLevelFileSize> again = Vireo::EncodeCrossLevelFile(k, raised);
      const int stored = raised ? k - 1 : k;
      const int back = Vireo::DecodeCrossLevelFile(again.data(), again.size());
      if (back != (stored < 0 ? 0 : stored)) __builtin_trap();
    }
  }
  return 0;
}
