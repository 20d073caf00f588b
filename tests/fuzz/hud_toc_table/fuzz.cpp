// A table-of-contents text of the spread HUD, parsed for both menus as the
// HUD parses its configured tables; every key made must be the menu's own
// name with a button number, and the input is also looked up as a name.
#include "UI/SpreadUI.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string table(reinterpret_cast<const char*>(data), size);
  for (const char* format : {"Content%d", "MiniGame%d"}) {
    std::map<std::string, PageTurningPair> map;
    SpreadUI::MakeTocMap(format, map, table);
    const std::string prefix(format, std::string(format).size() - 2);
    for (const auto& entry : map) {
      if (entry.first.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
      if (entry.second.pageIndex < -1 || entry.second.spreadIndex < -1) __builtin_trap();
    }
  }
  SpreadUI::GetSpreadTurningPair(table);
  SpreadUI::GetMiniGameTurningPair(table);
  return 0;
}
