// Each binary cache of the demo book against the XML it is made from, loaded
// the way the title loads it: the cue package (".cub"), the scenes (".flb"),
// the sprite sheets (".ssb") and the configuration (".par"). The book's data
// folder is copied twice, once whole and once without its caches, so the same
// paths read one form or the other. After the table, each kind's XML time
// over its cache time.
#include "BenchRatio.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISSequencer.h"
#include "IStage/StoryTextLayer.h"
#include "tools/cubwriter/SameCues.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kBook = "Data/DemoBook";

// The two copies of the book's data folder, made once.
struct Copies {
  std::string root, cached, xmlOnly;
  std::vector<std::string> scenes, sheets;  // XML paths relative to a copy
  bool ok = false;

  Copies() {
    char folder[] = "/tmp/sbcachebenchXXXXXX";
    if (!::mkdtemp(folder)) return;
    root = folder;
    cached = root + "/cached/";
    xmlOnly = root + "/xml/";
    std::error_code ec;
    for (const std::string& to : {cached, xmlOnly}) {
      fs::create_directories(to + "Data", ec);
      fs::copy(std::string(SB_DEMOBOOK_TITLE_DIR) + "/" + kBook, to + kBook, fs::copy_options::recursive, ec);
      if (ec) return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(xmlOnly + kBook)) {
      const std::string ext = entry.path().extension().string();
      const std::string xml = fs::relative(entry.path(), xmlOnly).replace_extension(".xml").string();
      if (!fs::exists(xmlOnly + xml)) continue;  // a cache made without an XML beside it
      if (ext == ".flb") scenes.push_back(xml);
      if (ext == ".ssb") sheets.push_back(xml);
    }
    for (const auto& entry : fs::recursive_directory_iterator(xmlOnly + kBook)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".flb" || ext == ".ssb" || ext == ".cub" || ext == ".par") fs::remove(entry.path(), ec);
    }
    ok = !scenes.empty() && !sheets.empty();
  }
  ~Copies() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

const Copies& copies() {
  static Copies c;
  return c;
}

// Runs load() in the copy with or without the caches.
template <class Load>
void run(benchmark::State& state, bool cached, Load load) {
  const Copies& c = copies();
  if (!c.ok || ::chdir((cached ? c.cached : c.xmlOnly).c_str()) != 0) {
    state.SkipWithError("no copy of the demo book");
    return;
  }
  for (auto _ : state)
    if (!load()) state.SkipWithError("not loaded");
}

const std::string kCueFolder = std::string(kBook) + "/Audio/";
const std::string kCueFile = kCueFolder + "Narration.xml";

// Both forms give the same package, and the cache's copy holds a ".cub"
// that loads: what the two benchmarks time is the same result, read from
// one form or the other.
bool cueFormsAgree() {
  static const bool agree = [] {
    const Copies& c = copies();
    IStage::ISSequencer::MapNameToCue fromXml, fromCub, binOnly;
    return c.ok && ::chdir(c.xmlOnly.c_str()) == 0 &&
           IStage::ISSequencer::Load(kCueFolder, kCueFile, 0, fromXml) == 0 && fromXml.version == 0 &&
           ::chdir(c.cached.c_str()) == 0 && binOnly.LoadFromBin(kCueFile) &&
           IStage::ISSequencer::Load(kCueFolder, kCueFile, 0, fromCub) == 0 && !fromXml.cuesByName.empty() &&
           cubwriter::sameCues(fromXml, fromCub);
  }();
  return agree;
}

// `fromCache`: the package must come from its ".cub" (whose version it
// keeps); else from the XML (version 0: no binary was read).
template <bool fromCache>
bool loadCues() {
  IStage::ISSequencer::MapNameToCue map;
  return IStage::ISSequencer::Load(kCueFolder, kCueFile, 0, map) == 0 && !map.cuesByName.empty() &&
         map.version == (fromCache ? (int)IStage::ISSequencer::kCueFileVersion : 0);
}
void BM_CuesXml(benchmark::State& state) {
  if (!cueFormsAgree()) return state.SkipWithError("the cue package's two forms differ");
  run(state, false, loadCues<false>);
}
void BM_CuesCub(benchmark::State& state) {
  if (!cueFormsAgree()) return state.SkipWithError("the cue package's two forms differ");
  run(state, true, loadCues<true>);
}
BENCHMARK(BM_CuesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CuesCub)->Unit(benchmark::kMicrosecond);

// The book's scenes use its own layer kind, registered before any scene
// loads as the title does; without it a ".flb" holding that kind is refused
// and its XML is read instead. `fromCache`: each scene must come from its
// ".flb", so that the figure is never the XML's under the cache's name.
template <bool fromCache>
bool loadScenes() {
  static const bool registered = (IStage::RegisterStoryTextLayer(), true);
  (void)registered;
  for (const std::string& path : copies().scenes) {
    FlashFile file;
    if (!file.Load(path)) return false;
    if (fromCache && FlashFile::BinaryName(path) != file.GetSourceName()) return false;
  }
  return true;
}
void BM_ScenesXml(benchmark::State& state) { run(state, false, loadScenes<false>); }
void BM_ScenesFlb(benchmark::State& state) { run(state, true, loadScenes<true>); }
BENCHMARK(BM_ScenesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScenesFlb)->Unit(benchmark::kMicrosecond);

bool loadSheets() {
  for (const std::string& path : copies().sheets) {
    SpriteSheet sheet;
    if (!sheet.Load(fs::path(path).stem().string(), path)) return false;
  }
  return true;
}
void BM_SheetsXml(benchmark::State& state) { run(state, false, loadSheets); }
void BM_SheetsSsb(benchmark::State& state) { run(state, true, loadSheets); }
BENCHMARK(BM_SheetsXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetsSsb)->Unit(benchmark::kMicrosecond);

void BM_ConfigXml(benchmark::State& state) {
  run(state, false, [] {
    ConfigFile config;
    return config.loadFromXMLFile((std::string(kBook) + "/config.xml").c_str());
  });
}
void BM_ConfigPar(benchmark::State& state) {
  run(state, true, [] {
    ConfigFile config;
    return config.loadFromBinaryFile((std::string(kBook) + "/config.par").c_str());
  });
}
BENCHMARK(BM_ConfigXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigPar)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setTraceLevel(0);  // the load-duration traces would fill the table
  return sbbench::runWithRatios(argc, argv,
                                {{"BM_CuesXml", "BM_CuesCub", "the narration cues: XML over .cub"},
                                 {"BM_ScenesXml", "BM_ScenesFlb", "the book's scenes: XML over .flb"},
                                 {"BM_SheetsXml", "BM_SheetsSsb", "the book's sprite sheets: XML over .ssb"},
                                 {"BM_ConfigXml", "BM_ConfigPar", "the book's configuration: XML over .par"}});
}
