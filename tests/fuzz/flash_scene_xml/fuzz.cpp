// The XML scene file from arbitrary bytes, through the safe XML entry. What
// loads must save to a binary form that reads again, and every scene and
// animated element it holds must build and play.
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), flashtest::registerPlainLayer(), true);
  (void)ready;
  FlashFile file;
  if (!file.LoadXmlFromMemory(data, (unsigned)size, "Data/Scenes")) return 0;
  const std::vector<unsigned char> bytes = file.SaveToMemory();
  FlashFile copy;
  if (!copy.LoadFromMemory(bytes.data(), (unsigned)bytes.size()) && !flashtest::binaryFormMayBeRefused(file))
    std::abort();
  flashtest::playEverything(file);
  return 0;
}
