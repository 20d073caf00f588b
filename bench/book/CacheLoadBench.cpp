// Each binary cache of the demo book against the XML it is made from, loaded
// the way the title loads it: the cue packages (".cub"; the narration's, the
// smallest, also alone), the scenes (".flb"), the sprite sheets (".ssb") and
// the configuration (".par"). The book's data folder is copied twice, once
// whole and once without its caches, so the same paths read one form or the
// other. After the table, each kind's XML time over its cache time.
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
  std::vector<std::string> scenes, sheets, cues;  // XML paths relative to a copy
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
      if (ext == ".cub") cues.push_back(xml);
    }
    for (const auto& entry : fs::recursive_directory_iterator(xmlOnly + kBook)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".flb" || ext == ".ssb" || ext == ".cub" || ext == ".par") fs::remove(entry.path(), ec);
    }
    ok = !scenes.empty() && !sheets.empty() && !cues.empty();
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

// The narration's package: the smallest, where reading the file weighs most.
const std::vector<std::string> kNarration = {std::string(kBook) + "/Audio/Narration.xml"};

// A package's audio folder is only checked and kept: its cue file's own.
std::string folderOf(const std::string& cueFile) { return fs::path(cueFile).parent_path().string() + "/"; }

// Every package of the book with a ".cub" gives the same cues from either
// form, and the cache's copy holds a ".cub" that loads: what the benchmarks
// time is the same result, read from one form or the other.
bool cueFormsAgree() {
  static const bool agree = [] {
    const Copies& c = copies();
    if (!c.ok || std::find(c.cues.begin(), c.cues.end(), kNarration[0]) == c.cues.end()) return false;
    for (const std::string& file : c.cues) {
      IStage::ISSequencer::MapNameToCue fromXml, fromCub, binOnly;
      const bool same = ::chdir(c.xmlOnly.c_str()) == 0 &&
                        IStage::ISSequencer::Load(folderOf(file), file, 0, fromXml) == 0 && fromXml.version == 0 &&
                        ::chdir(c.cached.c_str()) == 0 && binOnly.LoadFromBin(file) &&
                        IStage::ISSequencer::Load(folderOf(file), file, 0, fromCub) == 0 &&
                        !fromXml.cuesByName.empty() && cubwriter::sameCues(fromXml, fromCub);
      if (!same) return false;
    }
    return true;
  }();
  return agree;
}

// `fromCache`: each package must come from its ".cub" (whose version it
// keeps); else from the XML (version 0: no binary was read).
template <bool fromCache>
bool loadCues(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    IStage::ISSequencer::MapNameToCue map;
    if (IStage::ISSequencer::Load(folderOf(file), file, 0, map) != 0 || map.cuesByName.empty() ||
        map.version != (fromCache ? (int)IStage::ISSequencer::kCueFileVersion : 0))
      return false;
  }
  return true;
}
template <bool fromCache>
void cueBenchmark(benchmark::State& state, const std::vector<std::string>& files) {
  if (!cueFormsAgree()) return state.SkipWithError("a cue package's two forms differ");
  run(state, fromCache, [&] { return loadCues<fromCache>(files); });
}
void BM_CuesXml(benchmark::State& state) { cueBenchmark<false>(state, copies().cues); }
void BM_CuesCub(benchmark::State& state) { cueBenchmark<true>(state, copies().cues); }
void BM_NarrationCuesXml(benchmark::State& state) { cueBenchmark<false>(state, kNarration); }
void BM_NarrationCuesCub(benchmark::State& state) { cueBenchmark<true>(state, kNarration); }
BENCHMARK(BM_CuesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CuesCub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrationCuesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrationCuesCub)->Unit(benchmark::kMicrosecond);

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
                                {{"BM_CuesXml", "BM_CuesCub", "the book's cue packages: XML over .cub"},
                                 {"BM_NarrationCuesXml", "BM_NarrationCuesCub", "the narration's cues alone: XML over .cub"},
                                 {"BM_ScenesXml", "BM_ScenesFlb", "the book's scenes: XML over .flb"},
                                 {"BM_SheetsXml", "BM_SheetsSsb", "the book's sprite sheets: XML over .ssb"},
                                 {"BM_ConfigXml", "BM_ConfigPar", "the book's configuration: XML over .par"}});
}
