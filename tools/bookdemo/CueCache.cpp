// The binary ".cub" beside a cue file: what the engine's own sequencer makes
// of the XML, written in the cache's layout and read back before it is kept.
#include "BookDemo.h"
#include "IStage/ISSequencer.h"
#include "tools/cubwriter/CubWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace bookdemo {

namespace {

namespace fs = std::filesystem;

// The ".cub" bytes of a loaded package, its cues in id order.
std::string cueCacheBytes(int package, const std::string& cuePath, const std::string& folder,
                          const IStage::ISSequencer::MapNameToCue& model) {
  cubwriter::CubFile file;
  file.version = IStage::ISSequencer::kCueFileVersion;
  file.package = package;
  file.cuePath = cuePath;
  file.audioFolder = folder;
  for (const auto& [id, name] : model.namesById) {
    const IStage::ISSequencer::SoundCue* cue = model.Find(name.c_str());
    if (!cue) return std::string();  // no cache that would lose a cue
    cubwriter::CubCue out{cue->name, cue->sequenceName, cue->SequenceId, {}};
    for (const IStage::ISSequencer::SeqNode& n : cue->nodes)
      out.nodes.push_back({n.kind, n.value, n.file, n.highlight, n.subId});
    file.cues.push_back(std::move(out));
  }
  return cubwriter::cubBytes(file);
}

}  // namespace

bool WriteCueCache(const std::string& title, int package, const std::string& cuePath, const std::string& folder) {
  const std::string binPath = cuePath.substr(0, cuePath.rfind('.')) + ".cub";
  std::error_code ec;
  fs::remove(title + "/" + binPath, ec);  // a cache left by an earlier build would be read in place of the XML
  // The sequencer reads its paths from the title folder, as in the title.
  IStage::ISSequencer::MapNameToCue model;
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool loaded = false;
  if (here >= 0 && ::chdir(title.c_str()) == 0) {
    loaded = IStage::ISSequencer::Load(folder, cuePath, package, model) == 0 && model.version == 0 &&
             !model.cuesByName.empty();
    loaded = ::fchdir(here) == 0 && loaded;
  }
  if (here >= 0) ::close(here);
  const std::string bytes = loaded ? cueCacheBytes(package, cuePath, folder, model) : std::string();
  IStage::ISSequencer::MapNameToCue back;
  const bool same = loaded &&
                    back.LoadFromBinBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), binPath) &&
                    cueCacheBytes(package, cuePath, folder, back) == bytes;
  if (!same || !writeFile(title + "/" + binPath, bytes)) {
    std::fprintf(stderr, "bookdemo: cannot write the cue cache of %s\n", cuePath.c_str());
    return false;
  }
  return true;
}

}  // namespace bookdemo
