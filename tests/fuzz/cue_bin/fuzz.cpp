// Binary cue files: any bytes are refused whole or read into cues whose
// names and ids are unique, whose ids all lead back to their cue, whose waits
// are capped and whose sound files name no folder.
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
    for (const auto& node : cue->nodes) {
      if (node.kind == IStage::ISSequencer::eNK_Wait && (node.value < 0 || node.value > IStage::ISSequencer::kMaxWaitMs))
        std::abort();
      if (node.file.find_first_of("/\\") != std::string::npos || node.file == "..") std::abort();
    }
    auto id = map.namesById.find(cue->SequenceId);
    if (id == map.namesById.end() || id->second != name) std::abort();
  }
  if (nodes > size / 4) std::abort();  // every node costs at least its kind word
  if (map.namesById.size() != map.cuesByName.size() || map.packageId != -1 || !map.audioFolder.empty()) std::abort();
  return 0;
}
