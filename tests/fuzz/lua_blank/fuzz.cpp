// A script as the title ships it (tools/luablank) against its source: any
// text, blanked, must be the same to Lua as before, the chunk it compiles
// to (line numbers included) or the message it is refused with.
#include "LuaBlank.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;  // the book's longest script is a few KiB
  const std::string source(reinterpret_cast<const char*>(data), size);
  const std::string shipped = luablank::blank(source);
  const std::string differs = luablank::difference(source, shipped, "@fuzz.lua");
  if (!differs.empty()) {
    std::fprintf(stderr, "blanked text is not its source to Lua: %s\n", differs.c_str());
    std::abort();
  }
  return 0;
}
