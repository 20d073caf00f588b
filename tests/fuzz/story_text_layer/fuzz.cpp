// Scene files holding story-text layers, from arbitrary bytes: the binary
// form, or the XML form when the bytes start with '<'. What loads must save
// to a binary form that reads again, and every element must build its
// story-text nodes and play. The seeds are written by the scene file's own
// writer (IStage_storytext_tests checks them; SB_WRITE_CORPUS=1
// writes them again).
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "FuzzSupport.h"
#include "IStage/StoryTextLayer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), IStage::RegisterStoryTextLayer(), true);
  (void)ready;
  FlashFile file;
  const bool xml = size > 0 && data[0] == '<';
  if (!(xml ? file.LoadXmlFromMemory(data, (unsigned)size, "Data/Scenes") : file.LoadFromMemory(data, (unsigned)size)))
    return 0;
  const std::vector<unsigned char> bytes = file.SaveToMemory();
  FlashFile copy;
  if (!copy.LoadFromMemory(bytes.data(), (unsigned)bytes.size()) && !flashtest::binaryFormMayBeRefused(file))
    std::abort();
  flashtest::playEverything(file);
  return 0;
}
