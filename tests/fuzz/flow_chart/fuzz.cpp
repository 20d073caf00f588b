// Reading-path graphs: any file either is refused or gives a graph whose
// walks all end, bound to a small fixed book whose engine double refuses some
// pages. Seeds: tests/DataBase/support/BookContentSeeds.h.
#include "FuzzSupport.h"
#include "DataBase/FlowChart.h"
#include "DataBase/SpreadResource.h"
#include "tests/DataBase/support/BookContentSeeds.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// The fixed book, unloaded at exit like the engine's descriptions.
struct Book {
  std::vector<SpreadResource*> spreads;
  ~Book() {
    for (SpreadResource* s : spreads) {
      s->Unload();
      delete s;
    }
  }
} gBookHolder;
std::vector<SpreadResource*>& gBook = gBookHolder.spreads;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  int index = 0;
  for (const auto& s : booktest::seedBookSpreads()) {
    auto* spread = new SpreadResource;
    spread->m_name = s.first;
    spread->m_index = index++;
    spread->m_path = sbfuzz::writeFile(reinterpret_cast<const std::uint8_t*>(s.second.data()),
                                       s.second.size(), (s.first + ".xml").c_str());
    spread->Load();
    gBook.push_back(spread);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  booktest::LinkedDoubles links;
  links.engine.spreads = gBook;
  // Which pages the engine refuses follows from the input, so walks over
  // refused pages are explored too.
  const unsigned salt = size ? data[size / 2] : 0u;
  for (int s = 0; s < (int)gBook.size(); ++s)
    for (int p = 0; p < (int)gBook[s]->m_pages.size(); ++p)
      if ((salt >> ((s * 5 + p) % 8)) & 1u) links.engine.refused.insert({s, p});

  FlowChart chart;
  if (!chart.Init(sbfuzz::writeFile(data, size, "path.xml"))) return 0;
  chart.BridgeTo(gBook);
  chart.GoToFirstPage();
  for (int i = 0; i < 8; ++i) {
    chart.GoToNextPage();
    chart.IsLastPage();
    chart.IsBranch();
  }
  chart.GetPrevPageId(false);
  chart.GoToPrevPage();
  chart.GoToPrevPage();
  chart.GoToOldPage();
  for (int id = -1; id < 10; ++id) {
    chart.IsNormalPage(id);
    chart.GetTurningPairFromPageId(id);
  }
  chart.GoToPage(PageTurningPair{1, 3});
  chart.IsFirstPage();
  return 0;
}
