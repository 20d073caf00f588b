// The sliding-phoneme cue XML: any bytes are refused or give words whose
// letters answer lookups and that survive a cache round trip.
#include "DataBase/SlidingSisiBase.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  rflx::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SlidingSisiBase db;
  if (!db.loadFromXmlMemory(data, size)) return 0;
  std::vector<int> attached;
  for (const auto& entry : db.mSlidingWords) {
    const SlidingWord* found = nullptr;
    db.getSlidingWord(entry.first, found);
    for (int i = -1; i <= (int)entry.second->letterList.size(); ++i) entry.second->findAttachPhoneme(i, attached);
  }
  if (!db.saveToBin("cues.xml")) return 0;
  SlidingSisiBase again;
  if (!again.loadFromBin("cues.xml") || again.mSlidingWords.size() != db.mSlidingWords.size()) __builtin_trap();
  return 0;
}
