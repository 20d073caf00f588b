// The drawing game's thumbnail map: any text either leaves the map as it was
// or gives file numbers 0..2 once each and picture indexes within range, and
// a map read back from its own text is the same map.
#include "MiniGames/DrawAndRecord/PictureMap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  PictureMap map = DefaultPictureMap();
  if (!ParsePictureMap(text, 5, map)) {
    if (FormatPictureMap(map) != FormatPictureMap(DefaultPictureMap())) std::abort();
    return 0;
  }
  bool seen[3] = {false, false, false};
  for (const PictureMapEntry& e : map) {
    if (e.fileNumber < 0 || e.fileNumber > 2 || seen[e.fileNumber]) std::abort();
    seen[e.fileNumber] = true;
    if (e.pictureIndex < -1 || e.pictureIndex > 4) std::abort();
  }
  PictureMap again = DefaultPictureMap();
  if (!ParsePictureMap(FormatPictureMap(map), 5, again) || FormatPictureMap(again) != FormatPictureMap(map))
    std::abort();
  return 0;
}
