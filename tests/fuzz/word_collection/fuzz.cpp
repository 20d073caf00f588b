// The word collection: any file is refused or loads words and letters that
// answer lookups and save their lock states.
#include <vector>

#include "DataBase/PlimbWordBase.h"
#include "FuzzSupport.h"

namespace {
std::vector<PLBWord> gSaved;
std::vector<PLBWord>* saved() { return &gSaved; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  setPlbSavedWordsProvider(&saved);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gSaved.clear();
  const std::string path = sbfuzz::writeFile(data, size, "collection.dt");
  if (loadPlbDatabase(path.c_str())) {
    std::vector<PLBWord*> list;
    for (auto& entry : gPLBWordBase.m_wordMap) {
      if (!findPlbWord(entry.second->m_name)) __builtin_trap();
      getPlbWordList(list, entry.first);
    }
    for (auto& entry : gPLBWordBase.m_letterMap) getPlbLetter(entry.first);
    setAllPlbWordLocked(false);
    savePlbDatabase();
  }
  gPLBWordBase.clear();
  return 0;
}
