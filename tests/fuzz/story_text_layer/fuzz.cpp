// Scene files holding story-text layers, from arbitrary bytes: the binary
// form, or the XML form when the bytes start with '<'. What loads must save
// to a binary form that reads again, and every element must build its
// story-text nodes and play. The seeds are written by the scene file's own
// writer (IStage_storytext_tests checks them; SB_WRITE_CORPUS=1
// writes them again).
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/File.h"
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
  if (!copy.LoadFromMemory(bytes.data(), (unsigned)bytes.size())) {
    // A binary form is refused when a sheet it names has no file (one left
    // out for leading out of the title folder among them) or a value no
    // scene could play, as a damaged cache; the XML form plays what it can.
    bool sheetMissing = false;
    for (const FlashFile::SpriteSheetEntry& e : file.GetSpriteSheetEntries())
      if (!File::isFileExist(e.path.c_str()) && !File::isFileExist(SpriteSheet::BinaryName(e.path).c_str()))
        sheetMissing = true;
    if (!sheetMissing && file.UnplayableValue().empty()) std::abort();
  }
  flashtest::playEverything(file);
  return 0;
}
