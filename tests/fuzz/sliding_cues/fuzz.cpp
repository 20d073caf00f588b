// The sliding-phoneme cue XML: any bytes are refused or give words whose
// letters answer lookups and that survive a cache round trip.
#include "../sliding_cache/SlidingCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SlidingSisiBase db;
  if (db.loadFromXmlMemory(data, size)) checkLoadedSliding(db);
  return 0;
}
