// Cue files: the binary ".cub" form and the three XML dialects, and the
// package table they fill.
#include "GEBase/ContentPath.h"
#include "GEBase/File.h"
#include "GEBase/PassedOver.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"
#include "GERender/ByteReader.h"
#include "IStage/ISSequencer.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace IStage {

namespace {
const char* const kSource = "IStage/ISCueFile";

// Element and attribute names of the dialects.
const char* const StrSoundCueInXml = "SoundCue";
const char* const StrSoundNodeInXml = "SoundNode";
const char* const StrSoundCueNameInXml = "SoundCueName";
const char* const StrSequenceNameInXml = "SequenceName";
const char* const StrSoundCueInNewXml = "Sequence";
const char* const StrSoundNodeInNewXml = "SeqNode";
const char* const StrSequenceNameInNewXml = "Name";
const char* const StrWaitTimeInXml = "WaitTime";
const char* const StrWaitTimeInNewXml = "Wait";
const char* const StrVolumeInXml = "Volume";
const char* const StrSignalInXml = "Signal";
const char* const StrFilePathInXml = "FilePath";
const char* const StrTypeInXml = "Type";
const char* const StrTypeAudio = "Audio";
const char* const StrTypeWait = "Wait";
const char* const StrTypeSignal = "Signal";
const char* const StrSisiText = "Text";
const char* const StrSisiSoundNode = "Sound";
const char* const StrSisiHightText = "Highlight";
const char* const StrSisiSubId = "SubId";
const char* const StrSoundsPath = "";

int intAttr(const TiXmlElement* e, const char* name) {
  int v = 0;
  if (e->QueryIntAttribute(name, &v) != TIXML_SUCCESS) v = 0;
  return v;
}

std::string textAttr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? std::string(v) : std::string();
}

// The file's base name: folders in either slash style dropped. A name that
// is only a folder step ("." or "..") names no file.
std::string baseName(const std::string& file) {
  std::string path = std::string(StrSoundsPath) + file;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return (base == "." || base == "..") ? std::string() : base;
}

const char* const kDefaultClamp = "Sequence Delay Time Too Long in File %s! Please Check! Current quota is %d.\n";
const char* const kNewClamp = "Sequence Delay Time Too Long in File %s! Please Check!";

// What each form warns with when it caps a wait, once per run.
struct WaitWarning {
  const char* format;
  bool warned;
};
WaitWarning gWarnDefault{kDefaultClamp, false}, gWarnOld{kNewClamp, false}, gWarnSisi{kNewClamp, false},
    gWarnBin{kNewClamp, false};

// The checks every cue passes, whichever form it was read from: waits within
// 0 .. the cap (the first cap of each form warns), sound files reduced to
// their base name so that no cue reaches outside its package's audio folder
// (a sound node left with no file plays nothing).
void settleNodes(ISSequencer::SoundCue& cue, WaitWarning& warning, const std::string& cuePath) {
  for (ISSequencer::SeqNode& node : cue.nodes) {
    if (node.kind == ISSequencer::eNK_Wait) {
      if (node.value > ISSequencer::kMaxWaitMs) {
        if (!warning.warned) {
          warning.warned = true;
          GE_TRACE(kSource, warning.format, cuePath.c_str(), ISSequencer::kMaxWaitMs);
        }
        node.value = ISSequencer::kMaxWaitMs;
      } else if (node.value < 0) {
        node.value = 0;
      }
    } else if (node.kind == ISSequencer::eNK_Audio || node.kind == ISSequencer::eNK_SisiSound) {
      // Most names are base names already and are kept as they are.
      const std::string_view file = node.file;
      const bool hasFolder = std::memchr(file.data(), '/', file.size()) || std::memchr(file.data(), '\\', file.size());
      if (hasFolder || file == "." || file == "..")
        node.file = baseName(node.file);
      if (node.file.empty()) node = ISSequencer::SeqNode();
    }
  }
}

ISSequencer::SeqNode makeNode(int kind, int value, std::string file = {}) {
  ISSequencer::SeqNode n;
  n.kind = kind;
  n.value = value;
  n.file = std::move(file);
  return n;
}

// Enters a cue read from XML; a name already present discards it and keeps
// the id counter where it was.
void acceptXmlCue(std::unique_ptr<ISSequencer::SoundCue> cue, int& nextId, ISSequencer::MapNameToCue& map,
                  WaitWarning& warning, const std::string& cuePath) {
  settleNodes(*cue, warning, cuePath);
  cue->SequenceId = nextId;
  std::string name = cue->name;
  if (!map.Add(std::move(cue))) {
    TraceCategoryGuard guard(4);
    trace(kSource, __LINE__, false, false, false, "Redundant Sequence name : %s", name.c_str());
    return;
  }
  map.namesById[nextId] = name;
  ++nextId;
}

// A text of the binary form: u32 length, the bytes, zero padding to 4. The
// view points into `in`'s bytes.
bool readText(ByteReader& in, std::string_view& out) {
  std::uint32_t len = 0;
  if (!in.u32(len) || len > in.remaining()) return false;
  out = std::string_view(reinterpret_cast<const char*>(in.here()), len);
  // The padding of the last text may be cut off.
  in.skip(std::min<std::size_t>(len + ((4 - (len & 3u)) & 3u), in.remaining()));
  return true;
}

// Into a string that is still empty: made at its length at once (assigning
// to the empty string would grow it first).
bool readText(ByteReader& in, std::string& out) {
  std::string_view text;
  if (!readText(in, text)) return false;
  out = std::string(text);
  return true;
}

// Small cue files are read on the stack, without a buffer from the heap.
constexpr std::size_t kSmallCueFile = 4096;

}  // namespace

ISSequencer::MapNameToCue* ISSequencer::s_NameToSoundCue[kPackageCount] = {};

const ISSequencer::SoundCue* ISSequencer::MapNameToCue::Find(const char* name) const {
  if (!name) return nullptr;
  auto it = cuesByName.find(std::string_view(name));
  return it == cuesByName.end() ? nullptr : it->second.get();
}

bool ISSequencer::MapNameToCue::Add(std::unique_ptr<SoundCue> cue) {
  const std::string_view key = cue->name;  // the cue's own name, which moves with it
  return cuesByName.emplace(key, std::move(cue)).second;
}

const ISSequencer::SoundCue* ISSequencer::FindCue(int package, const char* name) {
  if (package < 0 || package >= kPackageCount || !s_NameToSoundCue[package]) return nullptr;
  return s_NameToSoundCue[package]->Find(name);
}

bool ISSequencer::MapNameToCue::LoadFromBin(const std::string& cuePath) {
  cuesByName.clear();
  namesById.clear();
  std::size_t dot = cuePath.rfind('.');
  std::size_t slash = cuePath.find_last_of("/\\");
  // Only the file name's extension is replaced, never a folder's dot.
  std::string binPath = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                            ? cuePath + ".cub"
                            : cuePath.substr(0, dot + 1) + "cub";
  unsigned char small[kSmallCueFile];
  ReadBuffer large;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!readWholeFile(binPath.c_str(), small, sizeof small, large, data, size)) {
    passedover::name("SoundCues: cue file", binPath.c_str(), "its XML is read instead");
    return false;
  }
  if (!LoadFromBinBytes(data, size, binPath)) return false;
  // The XML the cache stands for is not read; something else in its place is named.
  passedover::name("SoundCues: cue file", cuePath.c_str(), ("its cache " + binPath + " is read").c_str());
  return true;
}

bool ISSequencer::MapNameToCue::LoadFromBinBytes(const unsigned char* data, std::size_t size,
                                                 const std::string& source) {
  cuesByName.clear();
  namesById.clear();
  // A refused file leaves nothing behind: whatever it held would leave the
  // package half filled while looking loaded.
  auto refuse = [&](const char* reason) {
    GE_TRACE(kSource, "%s (%s)", reason, source.c_str());
    cuesByName.clear();
    namesById.clear();
    return false;
  };
  ByteReader in(data, size);
  std::uint32_t ver = 0;
  const bool hasVersion = in.u32(ver);
  version = (int)ver;
  if (!hasVersion || ver != kCueFileVersion) return refuse("SoundCues: invalid file version!");
  // The package, the cue file's path and the audio folder it stores are the
  // writer's: the package is loaded where the caller says, from its folder.
  std::int32_t pkg = 0;
  std::string_view path, folder;
  std::uint32_t count = 0;
  if (!in.s32(pkg) || !readText(in, path) || !readText(in, folder) || !in.u32(count))
    return refuse("SoundCues: binary cue file cut short!");
  for (std::uint32_t c = 0; c < count; ++c) {
    std::string_view name;
    if (!readText(in, name)) return refuse("SoundCues: binary cue file cut short!");
    // One search finds both whether the name is taken and where it goes. The
    // cues come in the order of their ids, which mostly is their names' too:
    // a name after the last one goes at the end without a search.
    auto at = cuesByName.end();
    if (!cuesByName.empty() && !(cuesByName.rbegin()->first < name)) at = cuesByName.lower_bound(name);
    if (at != cuesByName.end() && at->first == name)
      return refuse("Sound Sequencer load bin file failed! A cue name is given twice.");
    std::string_view sequenceName;
    std::int32_t id = 0;
    std::uint32_t nodeCount = 0;
    if (!readText(in, sequenceName) || !in.s32(id) || !in.u32(nodeCount))
      return refuse("SoundCues: binary cue file cut short!");
    // Ids mostly come in order, so the search starts at the end. (A cue
    // refused later takes its entry with everything else.)
    const std::size_t ids = namesById.size();
    namesById.try_emplace(namesById.end(), id, name);
    if (namesById.size() == ids) return refuse("Sound Sequencer load bin file failed! A cue id is given twice.");
    // Every node takes at least its 4-byte kind word.
    if (nodeCount > in.remaining() / 4) return refuse("SoundCues: binary cue file cut short!");
    // Each string made at its length, the nodes at their count.
    std::unique_ptr<SoundCue> cue(
        new SoundCue{std::string(name), std::string(sequenceName), id, std::vector<SeqNode>(nodeCount)});
    for (SeqNode& node : cue->nodes) {
      std::int32_t kind = 0, value = 0;
      if (!in.s32(kind)) return refuse("SoundCues: binary cue file cut short!");
      node.kind = kind;
      bool ok = true;
      switch (kind) {
        case eNK_Audio:
          ok = in.s32(value) && readText(in, node.file);
          break;
        case eNK_Wait:
        case eNK_Signal:
          ok = in.s32(value);
          break;
        case eNK_SisiSound:
          ok = readText(in, node.highlight) && readText(in, node.subId) && in.s32(value) && readText(in, node.file);
          break;
        default:
          break;
      }
      if (!ok) return refuse("SoundCues: binary cue file cut short!");
      node.value = value;
    }
    settleNodes(*cue, gWarnBin, source);
    const std::string_view key = cue->name;  // the cue's own name, which moves with it
    cuesByName.emplace_hint(at, key, std::move(cue));
  }
  return true;
}

void ISSequencer::Unload(MapNameToCue& map) {
  map.cuesByName.clear();
  map.audioFolder.clear();
  map.packageId = -1;
}

int ISSequencer::Load(const std::string& audioFolder, const std::string& cuePath, int package, MapNameToCue& map) {
  // The configured paths are the title's own: one whose text leads out of
  // the title folder is refused before anything is read (where its links
  // lead is judged by the door as each file is opened).
  std::string resolved;
  for (const std::string* path : {&cuePath, &audioFolder}) {
    if (!contentpath::resolve(*path, resolved)) {
      GE_TRACE(kSource, "SoundCues: package %d refused: %s leads out of the title folder", package, path->c_str());
      return 1;
    }
  }
  // A failed attempt leaves the package as it was before the call.
  MapNameToCue fresh;
  if (!fresh.LoadFromBin(cuePath)) {
    TiXmlDocument doc;
    bool missing = false;
    if (!sbxml::LoadFile(doc, cuePath.c_str(), nullptr, &missing)) {
      if (missing) GE_TRACE(kSource, "SoundCues: file %s not found!", cuePath.c_str());
      else GE_TRACE(kSource, "Load SoundCues %s config failed.\n", cuePath.c_str());
      return 1;
    }
    const TiXmlElement* root = doc.FirstChildElement();
    if (root) {
      if (root->Attribute("Old_Fmt")) Load2(root, cuePath, package, fresh);
      else if (root->Attribute("SISIData")) LoadSisiData(root, cuePath, package, fresh);
      else Load1(root, cuePath, package, fresh);
    }
  }
  fresh.packageId = package;
  fresh.audioFolder = audioFolder;
  fresh.cueFilePath = cuePath;
  map = std::move(fresh);
  return 0;
}

void ISSequencer::Load1(const TiXmlElement* root, const std::string& cuePath, int, MapNameToCue& map) {
  int nextId = 1;
  for (const TiXmlElement* c = root->FirstChildElement(StrSoundCueInXml); c;
       c = c->NextSiblingElement(StrSoundCueInXml)) {
    auto cue = std::make_unique<SoundCue>();
    cue->name = textAttr(c, StrSoundCueNameInXml);
    cue->sequenceName = textAttr(c, StrSequenceNameInXml);
    for (const TiXmlElement* n = c->FirstChildElement(StrSoundNodeInXml); n;
         n = n->NextSiblingElement(StrSoundNodeInXml)) {
      int signal = intAttr(n, StrSignalInXml), wait = intAttr(n, StrWaitTimeInXml);
      std::string file = textAttr(n, StrFilePathInXml);
      if (signal != 0) cue->nodes.push_back(makeNode(eNK_Signal, signal));
      if (wait > 0) cue->nodes.push_back(makeNode(eNK_Wait, wait));
      if (!file.empty()) cue->nodes.push_back(makeNode(eNK_Audio, intAttr(n, StrVolumeInXml), file));
      else cue->nodes.push_back(makeNode(eNK_Empty, 0));
    }
    acceptXmlCue(std::move(cue), nextId, map, gWarnDefault, cuePath);
  }
}

void ISSequencer::Load2(const TiXmlElement* root, const std::string& cuePath, int, MapNameToCue& map) {
  int nextId = 1;
  for (const TiXmlElement* c = root->FirstChildElement(StrSoundCueInNewXml); c;
       c = c->NextSiblingElement(StrSoundCueInNewXml)) {
    auto cue = std::make_unique<SoundCue>();
    cue->name = cue->sequenceName = textAttr(c, StrSequenceNameInNewXml);
    for (const TiXmlElement* n = c->FirstChildElement(StrSoundNodeInNewXml); n;
         n = n->NextSiblingElement(StrSoundNodeInNewXml)) {
      std::string type = textAttr(n, StrTypeInXml);
      if (type == StrTypeAudio) {
        std::string file = textAttr(n, StrFilePathInXml);
        if (file.empty()) cue->nodes.push_back(makeNode(eNK_Empty, 0));
        else cue->nodes.push_back(makeNode(eNK_Audio, intAttr(n, StrVolumeInXml), file));
      } else if (type == StrTypeWait) {
        cue->nodes.push_back(makeNode(eNK_Wait, intAttr(n, StrWaitTimeInNewXml)));
      } else if (type == StrTypeSignal) {
        cue->nodes.push_back(makeNode(eNK_Signal, intAttr(n, StrSignalInXml)));
      }
    }
    acceptXmlCue(std::move(cue), nextId, map, gWarnOld, cuePath);
  }
}

void ISSequencer::LoadSisiData(const TiXmlElement* root, const std::string& cuePath, int, MapNameToCue& map) {
  int nextId = 1;
  for (const TiXmlElement* c = root->FirstChildElement(StrSoundCueInNewXml); c;
       c = c->NextSiblingElement(StrSoundCueInNewXml)) {
    if (!c->Attribute(StrSisiText)) continue;
    auto cue = std::make_unique<SoundCue>();
    cue->name = cue->sequenceName = textAttr(c, StrSequenceNameInNewXml);
    for (const TiXmlElement* n = c->FirstChildElement(StrSisiSoundNode); n;
         n = n->NextSiblingElement(StrSisiSoundNode)) {
      int wait = intAttr(n, StrWaitTimeInXml);
      std::string file = textAttr(n, StrFilePathInXml);
      if (wait > 0) cue->nodes.push_back(makeNode(eNK_Wait, wait));
      if (!file.empty()) {
        SeqNode node = makeNode(eNK_SisiSound, intAttr(n, StrVolumeInXml), file);
        node.highlight = textAttr(n, StrSisiHightText);
        node.subId = textAttr(n, StrSisiSubId);
        cue->nodes.push_back(std::move(node));
      }
    }
    acceptXmlCue(std::move(cue), nextId, map, gWarnSisi, cuePath);
  }
}

}  // namespace IStage
