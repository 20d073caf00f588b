#pragma once
// The shared part of the two phoneme fuzz targets; each includes it from its
// one source file.
#include "DataBase/SlidingSisiBase.h"
#include "FuzzSupport.h"

// Both targets start the same way: quiet traces, a private folder for the
// caches they write, and the reflection registry the phoneme classes need.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  rflx::initialize();
  return 0;
}

// What both ask of a database that loaded: its words answer lookups, and it
// is written into a cache that reads back as many words.
inline void checkLoadedSliding(SlidingSisiBase& db) {
  std::vector<int> attached;
  for (const auto& entry : db.mSlidingWords) {
    const SlidingWord* w = entry.second;
    const SlidingWord* found = nullptr;
    db.getSlidingWord(entry.first, found);
    w->findSilentLetter();
    for (int i = -1; i <= (int)w->letterList.size(); ++i) w->findAttachPhoneme(i, attached);
  }
  if (!db.saveToBin("cache.xml")) return;
  SlidingSisiBase again;
  if (!again.loadFromBin("cache.xml") || again.mSlidingWords.size() != db.mSlidingWords.size()) __builtin_trap();
}
