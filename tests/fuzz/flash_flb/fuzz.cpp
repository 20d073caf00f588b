// The binary scene file (".flb") from arbitrary bytes. Whatever is accepted
// must write back to a form that reads again, and play. The seeds are written by the
// scene file's own writer (FlashRender_files_tests regenerates them).
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), flashtest::registerPlainLayer(), true);
  (void)ready;
  FlashFile file;
  if (!file.LoadFromMemory(data, (unsigned)size)) return 0;
  const std::vector<unsigned char> again = file.SaveToMemory();
  FlashFile copy;
  if (!copy.LoadFromMemory(again.data(), (unsigned)again.size())) std::abort();
  flashtest::playEverything(file);
  return 0;
}
