// Spread descriptions: any file either loads into pages that can be read whole
// and unloaded, or is refused. Seeds: tests/DataBase/support/BookContentSeeds.h.
#include "FuzzSupport.h"
#include "DataBase/SpreadResource.h"
#include "tests/DataBase/support/BookContentFixtures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  booktest::LinkedDoubles links;
  SpreadResource spread;
  spread.m_path = sbfuzz::writeFile(data, size, "spread.xml");
  spread.Load();
  // Touch what was read, so every stored text is really there (libFuzzer
  // takes -1 as "do not add to the corpus", never reached in practice).
  std::size_t seen = 0;
  for (const PageResource* page : spread.m_pages) {
    seen += page->m_name.size() + page->m_indicators.size() + page->m_sceneEvents.size();
    for (const Indicator& i : page->m_indicators)
      for (const std::string& cue : i.m_sequences) seen += cue.size();
    if (page->m_curriculum) seen += booktest::fake(page->m_curriculum).code.size();
    if (spread.GetPageResource(page->m_name) == nullptr) __builtin_trap();
  }
  spread.Unload();
  return seen == SIZE_MAX ? -1 : 0;
}
