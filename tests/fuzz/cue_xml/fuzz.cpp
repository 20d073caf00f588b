// Cue XML in any of its three dialects: any bytes load or are refused, and
// what loads keeps waits capped and file names free of folders.
#include "FuzzSupport.h"
#include "IStage/ISSequencer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = sbfuzz::writeFile(data, size, "cues.xml");
  IStage::ISSequencer::MapNameToCue map;
  IStage::ISSequencer::Load("audio/", path, 3, map);
  for (const auto& [name, cue] : map.cuesByName) {
    for (const auto& node : cue->nodes) {
      if (node.kind == IStage::ISSequencer::eNK_Wait && node.value > IStage::ISSequencer::kMaxWaitMs) std::abort();
      if (node.file.find_first_of("/\\") != std::string::npos) std::abort();
    }
    auto id = map.namesById.find(cue->SequenceId);
    if (id == map.namesById.end() || id->second != name) std::abort();
  }
  return 0;
}
