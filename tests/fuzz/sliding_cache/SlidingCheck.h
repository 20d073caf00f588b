#pragma once
// What both phoneme fuzz targets ask of a database that loaded: its words
// answer lookups, and it is written into a cache that reads back as many words.
#include "DataBase/SlidingSisiBase.h"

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
