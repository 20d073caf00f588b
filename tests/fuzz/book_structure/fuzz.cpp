// The book-structure file: any file either opens into spread descriptions
// (with their pages and Flash file names) and a reading path, or is refused.
// Seeds: tests/Vireo/support/BookSeeds.h, checked by Vireo_engine_tests.
#include "FuzzSupport.h"
#include "DataBase/FlowChart.h"
#include "DataBase/SpreadResource.h"
#include "Vireo/WqEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  const std::string path = sbfuzz::writeFile(data, size, "book.xml");
  std::size_t seen = 0;
  if (engine->loadBook(path)) {
    for (int i = 0; i < engine->spreadNum(); ++i) {
      SpreadResource* s = engine->getSpreadResource(i);
      if (!s || s->m_index != i) __builtin_trap();
      seen += s->m_name.size() + s->m_path.size() + s->m_flashFile.size() + (std::size_t)engine->pageNum(i);
    }
    if (FlowChart* path = engine->getFlowChart()) seen += path->Nodes().size();
  }
  // A fresh engine for the next input.
  Vireo::WqEngine::shutDown();
  return seen == SIZE_MAX ? -1 : 0;
}
