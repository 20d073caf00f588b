#pragma once
// One word of the picture-dictionary word collection. The save file keeps the
// word text and the locked flag of every word the child has unlocked.
#include <string>

struct PLBWord {
  std::string mFirst;  // the collection's first text (not saved)
  std::string mWord;   // the word text
  bool mLocked = true;
};
