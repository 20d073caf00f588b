#pragma once
// Whether two loaded cue packages hold the same cues: every cue by name with
// its sequence name, id and nodes, the names by id, the package and folder.
// Used to check a ".cub" against the XML it was made from.
#include "IStage/ISSequencer.h"

#include <algorithm>

namespace cubwriter {

inline bool sameCues(const IStage::ISSequencer::MapNameToCue& a, const IStage::ISSequencer::MapNameToCue& b) {
  auto sameNode = [](const IStage::ISSequencer::SeqNode& x, const IStage::ISSequencer::SeqNode& y) {
    return x.kind == y.kind && x.value == y.value && x.file == y.file && x.highlight == y.highlight &&
           x.subId == y.subId;
  };
  auto sameCue = [&](const auto& x, const auto& y) {
    return x.first == y.first && x.second->name == y.second->name &&
           x.second->sequenceName == y.second->sequenceName && x.second->SequenceId == y.second->SequenceId &&
           std::equal(x.second->nodes.begin(), x.second->nodes.end(), y.second->nodes.begin(),
                      y.second->nodes.end(), sameNode);
  };
  return std::equal(a.cuesByName.begin(), a.cuesByName.end(), b.cuesByName.begin(), b.cuesByName.end(), sameCue) &&
         a.namesById == b.namesById && a.audioFolder == b.audioFolder && a.packageId == b.packageId;
}

}  // namespace cubwriter
