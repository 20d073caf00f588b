// Binary cue files: any bytes are refused whole or read into cues whose
// names are unique and whose ids all lead back to a cue.
#include "FuzzSupport.h"
#include "IStage/ISSequencer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStage::ISSequencer::MapNameToCue map;
  bool ok = map.LoadFromBinBytes(data, size);
  if (!ok && (!map.cuesByName.empty() || !map.namesById.empty())) std::abort();
  std::size_t nodes = 0;
  for (const auto& [name, cue] : map.cuesByName) {
    if (!cue || cue->name != name) std::abort();
    nodes += cue->nodes.size();
  }
  if (nodes > size / 4) std::abort();  // every node costs at least its kind word
  for (const auto& [id, name] : map.namesById)
    if (!map.cuesByName.count(name)) std::abort();
  return 0;
}
