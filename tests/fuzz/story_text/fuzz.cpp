// Story-text tables (".stb"): any bytes are refused or give a table whose
// entries can be looked up and whose texts can be split again.
#include "DataBase/StoryText.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StoryTextDatabase* db = openStoryTextFromMemory(data, size);
  if (!db) return 0;
  for (auto& entry : db->m_entries) {
    if (getStoryText(db, entry.first) != &entry.second) __builtin_trap();
    getStoryTextWithWildcard(db, entry.first);
    StoryText split;
    initStoryText(entry.second.m_text, split);
    for (const Word& w : entry.second.m_words) initStoryText(w.m_text, split);
  }
  closeStoryText(db, nullptr);
  return 0;
}
