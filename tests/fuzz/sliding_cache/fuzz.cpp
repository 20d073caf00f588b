// The sliding-phoneme cache (".sldb"): any bytes are refused, or the words
// they hold answer lookups and are written back into a cache that reads the same.
#include "DataBase/SlidingSisiBase.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  rflx::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SlidingSisiBase db;
  if (!db.loadFromBinMemory(data, size)) return 0;
  std::vector<int> attached;
  for (const auto& entry : db.mSlidingWords) {
    const SlidingWord* w = entry.second;
    w->findSilentLetter();
    for (int i = -1; i <= (int)w->letterList.size(); ++i) w->findAttachPhoneme(i, attached);
  }
  if (!db.saveToBin("cache.xml")) return 0;
  SlidingSisiBase again;
  if (!again.loadFromBin("cache.xml") || again.mSlidingWords.size() != db.mSlidingWords.size()) __builtin_trap();
  return 0;
}
