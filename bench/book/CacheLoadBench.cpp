// Each binary cache of the demo book against the source it is made from,
// loaded the way the title loads it: the cue packages (".cub"; the
// narration's, the smallest, also alone), the scenes (".flb" for an ".xml"
// or ".flx"), the sprite sheets (".ssb"), the configuration (".par"), the
// sliding-phoneme words (".sldb") and the story texts (".stb", whose source
// is the readable text that stbmake compiles). The book's data folder is
// copied twice, once whole and once without its caches, so the same paths
// read one form or the other; the story texts' sources are written into the
// second copy from the tables (and checked to compile to the same tables).
//
//   CacheLoadBench [benchmark options]
//     the times of each kind in both forms, then each kind's XML time over
//     its cache time.
//   valgrind --tool=callgrind --collect-atstart=no CacheLoadBench --instructions
//     the instructions of one load of each cache and of its source (the
//     freeing of what was loaded, the same for both, left out), the ratio of
//     the two and the goal (8), by file and by kind.
//   CacheLoadBench --load NAME xml|cache N
//     loads the cache NAME (its file name, "Narration.cub") or its source N
//     times and exits: for timing whole processes (N 0: the set-up alone).
#include "BenchRatio.h"
#include "CallgrindCount.h"
#include "DataBase/SlidingSisiBase.h"
#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISSequencer.h"
#include "IStage/StoryTextLayer.h"
#include "tools/cubwriter/SameCues.h"
#include "tools/stbmake/StbSource.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kBook = "Data/DemoBook";

// A cache of the book and the source it stands for, as paths relative to a
// copy of the book's folder.
struct CacheFile {
  std::string kind;  // the cache's extension: "cub", "flb", ...
  std::string cache, source;
  // The source's folder (with its '/') and its name without extension, made
  // once: what the title has at hand when it loads the file.
  std::string folder, stem;
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the story texts' sources -------------------------------------------

// A float as the source writes it: enough digits to come back the same.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", (double)v);
  return text;
}

std::string exactText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\\\"") : c == '\\' ? std::string("\\\\") : c == '\t' ? std::string("\\t") : std::string(1, c);
  return out + "\"";
}

// The source of a table: each entry's text, the times of its words, their
// picture-dictionary marks and pronunciation keys, its box and the words'
// extras.
std::string sourceOf(const StoryTextDatabase& db) {
  std::string out = "leading = " + std::to_string(db.m_leading) + "\n";
  for (const auto& [key, entry] : db.m_entries) {
    std::string times, attributes, extras;
    bool first = true;
    for (const Word& w : entry.m_words) {
      if (w.m_flags & kWordSeparator) continue;
      if (!first) {
        times += ";";
        attributes += ";";
        extras += ";";
      }
      first = false;
      times += number(w.m_time);
      std::string a = (w.m_flags & kWordPictureDictionary) ? "VD:True" : "";
      if (!w.m_pronunciation.empty()) a += (a.empty() ? "VPW:" : ",VPW:") + w.m_pronunciation;
      attributes += a;
      extras += w.m_extra;
    }
    out += "[" + key + "]\ntext = " + exactText(entry.m_text) + "\ntimes = " + exactText(times) + "\nattributes = " +
           exactText(attributes) + "\nextra = " + exactText(extras) + "\n";
    if (entry.m_position.x != -1.0f || entry.m_size.x != -1.0f)
      out += "geometry = X:" + number(entry.m_position.x) + ",Y:" + number(entry.m_position.y) + ",Width:" +
             number(entry.m_size.x) + ",Height:" + number(entry.m_size.y) + "\n";
  }
  return out;
}

std::vector<unsigned char> encoded(const StoryTextDatabase& db) {
  return encodeStoryTextFile(db.m_leading, {db.m_entries.begin(), db.m_entries.end()});
}

// The table a source makes, as the title would hold it; null when it cannot
// be read.
std::unique_ptr<StoryTextDatabase> tableOfSource(const std::string& path) {
  stbsource::Table table;
  std::string error;
  if (!stbsource::parse(readText(path), table, error)) return nullptr;
  auto db = std::make_unique<StoryTextDatabase>();
  db->m_leading = table.leading;
  for (auto& [key, entry] : table.entries) db->m_entries[key] = std::move(entry);
  return db;
}

// ---- the two copies -------------------------------------------------------

// The two copies of the book's data folder, made once.
struct Copies {
  std::string root, cached, xmlOnly;
  std::vector<CacheFile> files;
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
    // The title ships its configuration in the binary form only: its XML
    // source lies beside the title folder.
    fs::copy_file(SB_DEMOBOOK_CONFIG_XML, xmlOnly + kBook + "/config.xml", fs::copy_options::skip_existing, ec);
    if (ec) return;
    std::vector<fs::path> caches;
    for (const auto& entry : fs::recursive_directory_iterator(xmlOnly + kBook)) caches.push_back(entry.path());
    std::sort(caches.begin(), caches.end());
    for (const fs::path& path : caches) {
      const std::string ext = path.extension().string(), rel = fs::relative(path, xmlOnly).string();
      auto with = [&rel](const char* e) { return fs::path(rel).replace_extension(e).string(); };
      CacheFile f{ext.empty() ? ext : ext.substr(1), rel, with(".xml"), {}, {}};
      if (ext == ".flb" && !fs::exists(xmlOnly + f.source)) f.source = with(".flx");
      f.folder = fs::path(rel).parent_path().string() + "/";
      f.stem = fs::path(rel).stem().string();
      if (ext == ".stb") {
        // The story texts: their source in place of the table.
        f.source = with(".txt");
        StoryTextDatabase* db = openStoryText((xmlOnly + with(".xml")).c_str());
        if (!db) return;
        std::ofstream(xmlOnly + f.source, std::ios::binary) << sourceOf(*db);
        const std::unique_ptr<StoryTextDatabase> back = tableOfSource(xmlOnly + f.source);
        const bool same = back && encoded(*back) == encoded(*db);
        closeStoryText(db, nullptr);
        if (!same) return;
      }
      const bool known = ext == ".cub" || ext == ".flb" || ext == ".ssb" || ext == ".par" || ext == ".sldb" || ext == ".stb";
      if (!known) continue;
      fs::remove(path, ec);
      // A cache made without a source beside it has nothing to compare with.
      if (fs::exists(xmlOnly + f.source)) files.push_back(f);
    }
    ok = !files.empty();
  }
  ~Copies() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }

  std::vector<CacheFile> ofKind(const std::string& kind) const {
    std::vector<CacheFile> out;
    for (const CacheFile& f : files)
      if (f.kind == kind) out.push_back(f);
    return out;
  }
};

const Copies& copies() {
  static Copies c;
  return c;
}

// ---- loading one file as the title does -----------------------------------

// The book's scenes use its own layer kind, registered before any scene
// loads as the title does; without it a ".flb" holding that kind is refused
// and its XML is read instead.
void registerBookLayers() {
  static const bool registered = (IStage::RegisterStoryTextLayer(), true);
  (void)registered;
}

// What a load made, kept until the caller lets it go: the instruction
// counts leave out the freeing, which is the same for either form.
using Kept = std::vector<std::shared_ptr<void>>;

// Loads `f` in the current copy, from its cache or from its source; false
// when it cannot, or when the cache was asked for and the source was read
// (so that a figure is never the source's under the cache's name).
bool load(const CacheFile& f, bool fromCache, Kept& kept) {
  if (f.kind == "cub") {
    // A package's audio folder is only checked and kept: its cue file's own.
    auto map = std::make_shared<IStage::ISSequencer::MapNameToCue>();
    kept.push_back(map);
    // A package read from its ".cub" keeps that file's version; from XML, 0.
    return IStage::ISSequencer::Load(f.folder, f.source, 0, *map) == 0 && !map->cuesByName.empty() &&
           map->version == (fromCache ? (int)IStage::ISSequencer::kCueFileVersion : 0);
  }
  if (f.kind == "flb") {
    registerBookLayers();
    auto file = std::make_shared<FlashFile>();
    kept.push_back(file);
    // The cache's name is the source's with ".flb" for its extension; asked
    // of the path already made, so the check adds nothing to a load's count.
    return file->Load(f.source) && (!fromCache || file->GetSourceName() == f.cache);
  }
  if (f.kind == "ssb") {
    auto sheet = std::make_shared<SpriteSheet>();
    kept.push_back(sheet);
    return sheet->Load(f.stem, f.source);
  }
  if (f.kind == "par") {
    auto config = std::make_shared<ConfigFile>();
    kept.push_back(config);
    return fromCache ? config->loadFromBinaryFile(f.cache.c_str()) : config->loadFromXMLFile(f.source.c_str());
  }
  if (f.kind == "sldb") {
    auto words = std::make_shared<SlidingSisiBase>();
    kept.push_back(words);
    return (fromCache ? words->loadFromBin(f.source) : words->load(f.source)) && !words->mSlidingWords.empty();
  }
  if (f.kind == "stb") {
    std::shared_ptr<StoryTextDatabase> db;
    if (fromCache) db.reset(openStoryText(f.source.c_str()), [](StoryTextDatabase* d) { closeStoryText(d, nullptr); });
    else db = tableOfSource(f.source);
    kept.push_back(db);
    return db != nullptr;
  }
  return false;
}

bool enter(bool cached) {
  const Copies& c = copies();
  return c.ok && ::chdir((cached ? c.cached : c.xmlOnly).c_str()) == 0;
}

bool loadAll(const std::vector<CacheFile>& files, bool fromCache, Kept& kept) {
  for (const CacheFile& f : files)
    if (!load(f, fromCache, kept)) return false;
  return true;
}
bool loadAll(const std::vector<CacheFile>& files, bool fromCache) {
  Kept kept;
  return loadAll(files, fromCache, kept);
}

// Puts the working directory back, however the scope ends: a check that reads
// both copies leaves the caller in the one it chose.
class KeepWorkingDirectory {
public:
  KeepWorkingDirectory() {
    char here[4096];
    if (::getcwd(here, sizeof here)) mFolder = here;
  }
  ~KeepWorkingDirectory() {
    if (!mFolder.empty() && ::chdir(mFolder.c_str()) != 0) std::fprintf(stderr, "cannot go back to %s\n", mFolder.c_str());
  }
  KeepWorkingDirectory(const KeepWorkingDirectory&) = delete;
  KeepWorkingDirectory& operator=(const KeepWorkingDirectory&) = delete;

private:
  std::string mFolder;
};

// Every package of the book with a ".cub" gives the same cues from either
// form: what the benchmarks time is the same result, read from one form or
// the other.
bool cueFormsAgree() {
  static const bool agree = [] {
    const KeepWorkingDirectory keep;
    for (const CacheFile& f : copies().ofKind("cub")) {
      IStage::ISSequencer::MapNameToCue fromXml, fromCub;
      const bool same = enter(false) && IStage::ISSequencer::Load(f.folder, f.source, 0, fromXml) == 0 &&
                        enter(true) && IStage::ISSequencer::Load(f.folder, f.source, 0, fromCub) == 0 &&
                        !fromXml.cuesByName.empty() && cubwriter::sameCues(fromXml, fromCub);
      if (!same) return false;
    }
    return true;
  }();
  return agree;
}

// ---- the timed benchmarks ---------------------------------------------------

// The benchmark library faults when every repetition of a benchmark ends in an
// error (--benchmark_repetitions=3 ends in a segmentation fault): what the
// benchmarks load is loaded once, both forms of every kind, before any of them
// runs, and the program stops with the reason when something does not load.
bool everyFormLoads() {
  const KeepWorkingDirectory keep;
  const Copies& c = copies();
  if (!c.ok) {
    std::fprintf(stderr, "no copy of the demo book\n");
    return false;
  }
  if (!cueFormsAgree()) {
    std::fprintf(stderr, "a cue package's two forms differ\n");
    return false;
  }
  for (const CacheFile& f : c.files)
    for (const bool cached : {false, true})
      if (!enter(cached) || !loadAll({f}, cached)) {
        std::fprintf(stderr, "%s not loaded from its %s\n", f.cache.c_str(), cached ? "cache" : "source");
        return false;
      }
  return true;
}

void run(benchmark::State& state, bool cached, const std::vector<CacheFile>& files) {
  if (files.empty() || !enter(cached)) return state.SkipWithError("no copy of the demo book");
  if (files[0].kind == "cub" && !cueFormsAgree()) return state.SkipWithError("a cue package's two forms differ");
  for (auto _ : state)
    if (!loadAll(files, cached)) state.SkipWithError("not loaded");
}

// The narration's package: the smallest, where reading the file weighs most.
std::vector<CacheFile> narration() {
  std::vector<CacheFile> out = copies().ofKind("cub");
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const CacheFile& f) { return fs::path(f.cache).filename() != "Narration.cub"; }),
            out.end());
  return out;
}

void BM_CuesXml(benchmark::State& state) { run(state, false, copies().ofKind("cub")); }
void BM_CuesCub(benchmark::State& state) { run(state, true, copies().ofKind("cub")); }
void BM_NarrationCuesXml(benchmark::State& state) { run(state, false, narration()); }
void BM_NarrationCuesCub(benchmark::State& state) { run(state, true, narration()); }
void BM_ScenesXml(benchmark::State& state) { run(state, false, copies().ofKind("flb")); }
void BM_ScenesFlb(benchmark::State& state) { run(state, true, copies().ofKind("flb")); }
void BM_SheetsXml(benchmark::State& state) { run(state, false, copies().ofKind("ssb")); }
void BM_SheetsSsb(benchmark::State& state) { run(state, true, copies().ofKind("ssb")); }
void BM_ConfigXml(benchmark::State& state) { run(state, false, copies().ofKind("par")); }
void BM_ConfigPar(benchmark::State& state) { run(state, true, copies().ofKind("par")); }
void BM_SlidingXml(benchmark::State& state) { run(state, false, copies().ofKind("sldb")); }
void BM_SlidingSldb(benchmark::State& state) { run(state, true, copies().ofKind("sldb")); }
void BM_StoryTextSource(benchmark::State& state) { run(state, false, copies().ofKind("stb")); }
void BM_StoryTextStb(benchmark::State& state) { run(state, true, copies().ofKind("stb")); }
BENCHMARK(BM_CuesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CuesCub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrationCuesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrationCuesCub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScenesXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScenesFlb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetsXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetsSsb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigPar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidingXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidingSldb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoryTextSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoryTextStb)->Unit(benchmark::kMicrosecond);

// ---- one file loaded N times, for timing whole processes --------------------

int loadTimes(const std::string& name, const std::string& form, long times) {
  if (form != "xml" && form != "cache") {
    std::fprintf(stderr, "the form is xml or cache, not %s\n", form.c_str());
    return 2;
  }
  for (const CacheFile& f : copies().files)
    if (fs::path(f.cache).filename() == name) {
      const bool fromCache = form == "cache";
      if (!enter(fromCache)) return 1;
      for (long i = 0; i < times; ++i)
        if (!loadAll({f}, fromCache)) {
          std::fprintf(stderr, "%s not loaded from its %s\n", f.cache.c_str(), form.c_str());
          return 1;
        }
      return 0;
    }
  std::fprintf(stderr, "no cache named %s in the demo book\n", name.c_str());
  return 2;
}

// ---- instructions under callgrind -------------------------------------------

#ifdef SB_HAVE_CALLGRIND
constexpr double kGoal = 8.0;
constexpr int kLoads = 10;  // loads counted per form; the figures are per load

std::string startFolder;  // where callgrind writes its dumps, with its '/'

// The instructions of one load of `files` in the form asked for, after a
// load that is not counted (first-use set-up, the files' pages in memory).
// What the loads made is freed after the count.
long long instructionsOf(const std::vector<CacheFile>& files, bool fromCache, int& dump) {
  if (!enter(fromCache) || !loadAll(files, fromCache)) return -1;
  Kept kept;
  kept.reserve(files.size() * kLoads);
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  bool ok = true;
  for (int i = 0; i < kLoads; ++i) ok = loadAll(files, fromCache, kept) && ok;
  CALLGRIND_TOGGLE_COLLECT;
  kept.clear();
  CALLGRIND_DUMP_STATS;
  const long long n = sbbench::dumpedInstructions(startFolder, ++dump);
  return ok && n > 0 ? n / kLoads : -1;
}

void printRow(const std::string& what, long long source, long long cache) {
  const double ratio = (double)source / (double)cache;
  std::printf("%-44s %12lld %12lld %8.2f  %s\n", what.c_str(), source, cache, ratio,
              ratio >= kGoal ? "met" : "missed");
}

int countLoads() {
  char here[4096];
  if (!::getcwd(here, sizeof here)) return 1;
  startFolder = std::string(here) + "/";
  const Copies& c = copies();
  if (!c.ok || !cueFormsAgree()) {
    std::fprintf(stderr, "no copy of the demo book, or a cue package's two forms differ\n");
    return 1;
  }
  std::printf("instructions of one load (goal: the source at least %.0f times the cache)\n", kGoal);
  std::printf("%-44s %12s %12s %8s\n", "cache", "source Ir", "cache Ir", "ratio");
  int dump = 0;
  std::vector<std::string> kinds;
  for (const CacheFile& f : c.files) {
    if (std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) kinds.push_back(f.kind);
    const long long source = instructionsOf({f}, false, dump), cache = instructionsOf({f}, true, dump);
    if (source <= 0 || cache <= 0) {
      std::fprintf(stderr, "%s: not loaded, or no callgrind dump (run in a writable folder without --callgrind-out-file)\n",
                   f.cache.c_str());
      return 1;
    }
    printRow(f.cache.substr(std::strlen(kBook) + 1), source, cache);
  }
  std::printf("\nby kind (all files of the kind, one load each):\n");
  for (const std::string& kind : kinds) {
    const std::vector<CacheFile> files = c.ofKind(kind);
    printRow("." + kind + " (" + std::to_string(files.size()) + " files)", instructionsOf(files, false, dump),
             instructionsOf(files, true, dump));
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  setTraceLevel(0);  // the load-duration traces would fill the table
  // The sliding-phoneme words are reflected classes, registered as the title does.
  if (rflx::initialize() != 0) return 1;
  if (argc == 5 && std::strcmp(argv[1], "--load") == 0) return loadTimes(argv[2], argv[3], std::atol(argv[4]));
  if (argc == 2 && std::strcmp(argv[1], "--instructions") == 0) {
#ifdef SB_HAVE_CALLGRIND
    return sbbench::countInstructions(countLoads);
#else
    return sbbench::countInstructions(nullptr);
#endif
  }
  if (!everyFormLoads()) return 1;
  return sbbench::runWithRatios(argc, argv,
                                {{"BM_CuesXml", "BM_CuesCub", "the book's cue packages: XML over .cub"},
                                 {"BM_NarrationCuesXml", "BM_NarrationCuesCub", "the narration's cues alone: XML over .cub"},
                                 {"BM_ScenesXml", "BM_ScenesFlb", "the book's scenes: XML over .flb"},
                                 {"BM_SheetsXml", "BM_SheetsSsb", "the book's sprite sheets: XML over .ssb"},
                                 {"BM_ConfigXml", "BM_ConfigPar", "the book's configuration: XML over .par"},
                                 {"BM_SlidingXml", "BM_SlidingSldb", "the sliding-phoneme words: XML over .sldb"},
                                 {"BM_StoryTextSource", "BM_StoryTextStb", "the story texts: source over .stb"}});
}
