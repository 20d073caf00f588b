// The sprite-sheet XML from arbitrary bytes, through the safe XML entry. What
// loads must save to a binary atlas that reads again, and every region must
// be bound to a page of the sheet.
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), true);
  (void)ready;
  SpriteSheet sheet;
  if (!sheet.LoadXmlFromMemory(data, (unsigned)size)) return 0;
  for (int i = 0; i < sheet.GetFrameCount(); ++i)
    for (const SpriteFrameRegion& r : sheet.GetFrame(i)->regions)
      if (r.page != sheet.GetPageAt(r.PageIndex) || !r.page) std::abort();
  const std::vector<unsigned char> bytes = sheet.SaveToMemory();
  SpriteSheet copy;
  if (!copy.LoadFromMemory(bytes.data(), (unsigned)bytes.size())) std::abort();
  return 0;
}
