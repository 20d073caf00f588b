// The binary sprite atlas (".ssb") from arbitrary bytes. Whatever is accepted
// must write back to a form that reads again. The seeds are written by the
// sheet's own writer (FlashRender_layers_tests regenerates them).
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), true);
  (void)ready;
  SpriteSheet sheet;
  if (!sheet.LoadFromMemory(data, (unsigned)size)) return 0;
  const std::vector<unsigned char> again = sheet.SaveToMemory();
  SpriteSheet copy;
  if (!copy.LoadFromMemory(again.data(), (unsigned)again.size())) std::abort();
  return 0;
}
