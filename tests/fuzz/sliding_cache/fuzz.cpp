// The sliding-phoneme cache (".sldb"): any bytes are refused, or the words
// they hold answer lookups and are written back into a cache that reads the same.
#include "SlidingCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SlidingSisiBase db;
  if (db.loadFromBinMemory(data, size)) checkLoadedSliding(db);
  return 0;
}
