// bookcallgrind: runs the demo book headless under callgrind once per page,
// one callgrind dump per frame, and prints for every page the engine's
// instructions per frame and the draw calls it made per frame, then the
// busiest page against the goals (1.3 million instructions and 6 draw calls
// a frame on a steady page), the start-up to the first page with its most
// expensive frame (the title's start, entering the book's scene: goal 6.7
// million instructions, one frame of the device), and the most expensive
// frames of all runs and the frames with the most draw calls against the
// goals for any one frame (5 million instructions, 6 draw calls). The engine's instructions of a frame are those of the title's
// EgApp::Update with the libraries it calls (C and C++ libraries, Box2D,
// Lua, FreeType), less its calls into the GL driver and the host platform
// (the device's services); the title library's own code alone is shown
// beside them. A dump holds the frame's thread alone (callgrind writes a
// file a thread, and a dump before EgApp::Update only the thread that calls
// it): the loading worker's work, on its own thread beside the frames, is
// no frame's. Run by hand, never by the tests: each page takes a minute or
// more under callgrind.
//
//   bookcallgrind [--out DIR] [--frames N] [--settle N] [--only NAME,...] [--keep] [--title DIR]
//   bookcallgrind --input FILE --frames N [--only NAME] [--out DIR] [--keep] [--title DIR]
//
// Each run starts the launcher, which starts the book on the page measured
// (a copy of the title folder whose configuration names that page as the
// start page), for N frames (default 360; on the virtual clock a spread's
// load ends on its second frame, which waits for the loading worker). The
// page's figures are the means over its
// frames from the one in which it is activated, leaving out the first
// --settle frames (default 30: intro and landing). The frame lists take
// every frame from the one in which the page's spread was handed over by
// the loading worker (the post step) to the one in which the run leaves the
// page (a reading page turns itself): the load's last frames, the page's
// start and its turn are in them. The start-up is every frame before the
// page's activation, the title's start (EgApp::Enter) included; for the
// first page, Meadow1, it is the book's start-up. No input is given:
// reading pages read, activity pages run their first question, the toy lies
// on the meadow. --title measures another copy of the book's title folder
// (one kept from before a change, say) in place of this build tree's.
//
// The copies the runs play (the title folder, the device folder, the
// player's data) lie in a folder of a fixed length made for the run
// (/tmp/bookcallgrind-XXXXXX), whatever --out names: the engine's work on a
// path (copying, comparing, looking it up) grows with its length, and a
// figure must not depend on where it is written. --out holds the dumps and
// the logs; the copies are removed at the end.
//
// With --input, one run plays the book from its first page with the
// runner's input script FILE (lines "frame command", as the end-to-end tests
// write them; the whole-book test writes its own where SB_WHOLE_BOOK_INPUT
// names a file) for N frames, and the frame lists take every frame of the
// run, numbered from the run's first: the whole book with page turns,
// loads, popups and answers, against the goals for any one frame, but for
// the title's start (the frame that enters the book's scene), shown on its
// own against its goal. With
// --only NAME the run starts on that page instead (an activity played
// through without the pages before it).
//
// Build it in a tree without the sanitizers (valgrind cannot run them), in
// RelWithDebInfo for figures close to the device's optimised title.
#include "CallgrindDump.h"
#include "RunProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kInstructionGoal = 1.3e6;
constexpr double kDrawCallGoal = 6.0;
constexpr double kFrameInstructionGoal = 5e6;
constexpr double kFrameDrawCallGoal = 6.0;
// The title's start, one frame of the start-up.
constexpr double kTitleStartGoal = 6.7e6;
constexpr std::size_t kWorstFrames = 10;

// The demo book's pages, with their spread and their number in it (from 1,
// as "Root.StartPage" counts).
struct Page {
  const char* name;
  int spread, page;
};
const Page kPages[] = {
    {"Meadow1", 0, 1},       {"Meadow2", 0, 2},        {"River1", 1, 1},          {"River2", 1, 2},
    {"LearnShake", 2, 1},    {"LearnMarksman", 2, 2},  {"LearnStrandfall", 2, 3}, {"LearnWordBuild", 2, 4},
    {"LearnDragDrop", 2, 5}, {"LearnTracing", 2, 6},   {"LearnEOB", 2, 7},        {"Play1", 3, 1},
    {"Play2", 3, 2},         {"Play3", 3, 3},          {"Play4", 3, 4},
};

// One frame of a run, numbered from the page's activation.
struct Frame {
  const char* page;
  long index;
  std::uint64_t engine, draws;
};

struct Figures {
  long frames = 0, measured = 0;
  double engine = 0, own = 0, total = 0, draws = 0;  // means per measured frame
  std::uint64_t engineMax = 0, drawsMax = 0;
  std::uint64_t startup = 0;  // engine instructions up to the activation, that frame included
  Frame startupMost{};         // the start-up's most expensive frame (numbered from the run's first)
  std::vector<Frame> listed;  // from the load's post step to the page's end
  bool ok = false;

  // Adds a measured frame's figures (summed; the means are taken at the end).
  void measure(const bookbench::DumpFigures& d) {
    ++measured;
    engine += (double)d.engine();
    own += (double)d.objectSelf;
    total += (double)d.total;
    draws += (double)d.prefixCalls;
    engineMax = std::max(engineMax, d.engine());
    drawsMax = std::max(drawsMax, d.prefixCalls);
  }
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, ',');)
    if (!piece.empty()) out.push_back(piece);
  return out;
}

int run(const std::vector<std::string>& args, const std::string& log) {
  return benchbook::runProcess(args, log, log, [] {
    // Mesa draws on the calling thread: no driver threads under callgrind.
    setenv("LP_NUM_THREADS", "0", 1);
    // Named draw entry points (GlDrawNames.cpp).
    setenv("LD_PRELOAD", SB_GL_DRAW_NAMES, 1);
  });
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets the value of the configuration property `name` (written by the
// generator as <P name="NAME" type=".." value=".."/>).
bool setProperty(std::string& xml, const std::string& name, const std::string& value) {
  const std::size_t at = xml.find("name=\"" + name + "\"");
  if (at == std::string::npos) return false;
  const std::size_t v = xml.find("value=\"", at);
  const std::size_t end = v == std::string::npos ? v : xml.find('"', v + 7);
  if (end == std::string::npos || xml.find('>', at) < v) return false;
  xml.replace(v + 7, end - v - 7, value);
  return true;
}

// The tree at `from` again at `to`: every file hard-linked (copied where
// it cannot be), links within it kept; `skip` leaves files out (paths
// relative to `from`).
bool copyTree(const fs::path& from, const fs::path& to, bool (*skip)(const fs::path&)) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(from);  // by the text: fs::relative would follow links
    if (skip && skip(rel)) continue;
    if (it->is_symlink(ec)) fs::copy_symlink(it->path(), to / rel, ec);
    else if (it->is_directory(ec)) fs::create_directories(to / rel, ec);
    else {
      fs::create_hard_link(it->path(), to / rel, ec);
      if (ec) fs::copy_file(it->path(), to / rel, ec);
    }
    if (ec) return false;
  }
  return !ec;
}

const fs::path kConfigDir = fs::path("Data") / "DemoBook";

bool isConfiguration(const fs::path& rel) {
  return rel == kConfigDir / "config.xml" || rel == kConfigDir / "config.par";
}

// A title folder that starts on `page`: every file of the book's folder
// hard-linked (the title opens no file whose real path leaves its folder, so
// links to the book's folder would not do), links within it kept, but its
// configuration, which is a copy naming that start page, in the form the
// folder ships: the binary form, written by the converter from the build's
// XML source, or the XML form where the folder holds one (a copy kept from
// before the title shipped only the binary form). The converter's source
// and log go to `work`.
bool makeTitle(const fs::path& from, const fs::path& to, const Page& page, const fs::path& work) {
  std::error_code ec;
  const fs::path configDir = kConfigDir;
  fs::create_directories(to / configDir, ec);
  if (ec || !copyTree(from, to, isConfiguration)) return false;
  const bool shipsXml = fs::exists(from / configDir / "config.xml", ec);
  std::string config = readText(shipsXml ? from / configDir / "config.xml" : fs::path(SB_CONFIG_XML));
  if (!setProperty(config, "StartSpread", std::to_string(page.spread)) ||
      !setProperty(config, "StartPage", std::to_string(page.page)))
    return false;
  if (shipsXml) {
    std::ofstream(to / configDir / "config.xml", std::ios::binary) << config;
    return true;
  }
  // The XML source goes beside the copy, never into it.
  const fs::path source = work / "config.xml";
  {
    std::ofstream out(source, std::ios::binary);
    if (!(out << config) || !out.flush()) return false;
  }
  const std::string log = (work / "config2par.log").string();
  return benchbook::runProcess({SB_CONFIG2PAR, source.string(), (to / configDir / "config.par").string()}, log, log,
                               nullptr) == 0;
}

// `place`: the run's folder of a fixed length, holding the device folder's
// copy; the page's title folder and player data are made there afresh.
Figures measure(const fs::path& title, const fs::path& place, const fs::path& dir, long frames, long settle,
                bool keep, const Page& page, const std::string& input) {
  Figures f;
  const bool whole = !input.empty();
  std::error_code gone;
  fs::remove_all(place / "title", gone);
  fs::remove_all(place / "data", gone);
  fs::create_directories(dir, gone);
  if (!makeTitle(title, place / "title", page, dir)) {
    std::fprintf(stderr, "bookcallgrind: cannot make a title folder for %s in %s\n", page.name, place.c_str());
    return f;
  }
  const std::vector<std::string> cmd = {
      "valgrind", "--tool=callgrind", "--callgrind-out-file=" + (dir / "cg.out").string(),
      "--dump-before=EgApp::Update()", "--compress-strings=no", "--compress-pos=no",
      // A file a thread: the loading worker's instructions, and its calls
      // into the host, are not the frame's.
      "--separate-threads=yes",
      SB_RUNNER, "--headless", "--library", SB_LAUNCHER_LIBRARY, "--title", (place / "title").string() + "/",
      "--base", (place / "device").string() + "/", "--data", (place / "data").string(), "--frames",
      std::to_string(frames),
      // Valgrind runs the code some fifty times slower: the scripts' calls
      // get fifty times the device's time bound, so that the run measured is
      // the one the device makes (the budget of instructions is the same).
      "--script-time-bound", "2500",
      // Valgrind reads a library's symbols from the file it is mapped from,
      // which a copy in memory is not.
      "--library-through-file"};
  std::vector<std::string> args = cmd;
  if (whole) args.insert(args.end(), {"--input", fs::absolute(input).string()});
  const int rc = run(args, (dir / "run.log").string());
  if (rc != 0) {
    std::fprintf(stderr, "bookcallgrind: %s: the run ended with %d (see %s)\n", page.name, rc,
                 (dir / "run.log").c_str());
    return f;
  }
  // Dump n is written as frame n - 1 starts: it holds frame n - 2 (dump 1
  // the start-up). Launcher frames run no engine code.
  const bookbench::DumpQuery query{"libstorybook.so",
                                   {"???", "libGL", "libEGL", "libglapi", "_dri.so", "gallium", "sbgldrawnames",
                                    "libdeviceplatform"},
                                   {"glDrawArrays", "glDrawElements"},
                                   {"EgApp::Update()", "EgApp::Enter()"},
                                   {"SpreadPage::Activate()", "LoadTexture(void*)", "GameScene::EnterScene(RDataStreamShell&)"}};
  // Dump 1 holds what ran before the first frame (the title's start among it).
  long page0 = -1, index = 0;
  bool collecting = false, wasPosted = false;
  std::vector<Frame> before;  // frames before the activation, from the last post step's first
  // Dump n of thread t is cg.out.n-tt.
  std::map<long, std::vector<std::string>> dumps;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, gone)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("cg.out.", 0) != 0) continue;
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + 7, &end, 10);
    if (end && *end == '-' && n > 0) dumps[n].push_back(e.path().string());
  }
  for (long n = 1;; ++n, ++index) {
    const auto found = dumps.find(n);
    if (found == dumps.end()) break;
    const bookbench::DumpFigures d = bookbench::readThreadDumps(found->second, query);
    if (!keep)  // a whole book's dumps would fill the disk
      for (const std::string& file : found->second) fs::remove(file, gone);
    const bool activated = d.markerCalls[0] > 0, posted = d.markerCalls[1] > 0;
    ++f.frames;
    if (whole) {
      if (n == 1) {
        f.startup = d.engine();
        continue;
      }
      // Dump n holds frame n - 2 of the run. The frame that enters the
      // book's scene is the title's start, which has a goal of its own.
      const Frame frame{page.name, index - 1, d.engine(), d.prefixCalls};
      if (d.markerCalls[2] > 0) f.startupMost = frame;
      else f.listed.push_back(frame);
      f.measure(d);
      continue;
    }
    if (page0 < 0) {
      f.startup += d.engine();
      if (d.engine() > f.startupMost.engine) f.startupMost = {page.name, index - 1, d.engine(), d.prefixCalls};
      if (posted && !wasPosted) {
        collecting = true;
        before.clear();
      }
      wasPosted = posted;
      if (collecting) before.push_back({page.name, index, d.engine(), d.prefixCalls});
      if (activated) {
        page0 = index;
        for (Frame& fr : before) {
          fr.index -= page0;
          f.listed.push_back(fr);
        }
      }
      continue;
    }
    f.listed.push_back({page.name, index - page0, d.engine(), d.prefixCalls});
    if (activated) break;  // the page was left: its turn is the last frame listed
    if (index < page0 + settle) continue;
    f.measure(d);
  }
  // A dump a frame is large: only the figures are kept.
  std::error_code ec;
  if (!keep)
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
      if (e.path().filename().string().rfind("cg.out", 0) == 0) fs::remove(e.path(), ec);
  if (f.measured == 0) {
    std::fprintf(stderr, "bookcallgrind: %s was %s\n", page.name,
                 page0 < 0 ? "never activated" : "left before it settled");
    return f;
  }
  f.engine /= (double)f.measured;
  f.own /= (double)f.measured;
  f.total /= (double)f.measured;
  f.draws /= (double)f.measured;
  f.ok = true;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SB_SANITIZED_BUILD
  std::fprintf(stderr,
               "bookcallgrind: this build tree uses the sanitizers, which valgrind cannot run; build it in a tree "
               "configured without STORYBOOK_SANITIZE (RelWithDebInfo for figures like the device's)\n");
  return 2;
#endif
  std::string out = "bookcallgrind-out";
  fs::path title = SB_TITLE_DIR;
  long frames = 360, settle = 30;
  bool keep = false;
  std::vector<std::string> only;
  std::string input;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::atol(argv[++i]);
    } else if (a == "--settle" && i + 1 < argc) {
      settle = std::atol(argv[++i]);
    } else if (a == "--only" && i + 1 < argc) {
      only = split(argv[++i]);
    } else if (a == "--input" && i + 1 < argc) {
      input = argv[++i];
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--title" && i + 1 < argc) {
      title = fs::absolute(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: bookcallgrind [--out DIR] [--frames N] [--settle N] [--only NAME,...] [--keep] [--title DIR]\n"
                   "       bookcallgrind --input FILE --frames N [--only NAME] [--out DIR] [--keep] [--title DIR]\n");
      return 2;
    }
  }
  std::error_code ec;
  const fs::path root = fs::absolute(out);
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "bookcallgrind: cannot create %s\n", root.c_str());
    return 1;
  }

  // The copies the runs play, at a place whose length does not depend on --out.
  char placeName[] = "/tmp/bookcallgrind-XXXXXX";
  if (!::mkdtemp(placeName) || !copyTree(SB_DEVICE_DIR, fs::path(placeName) / "device", nullptr)) {
    std::fprintf(stderr, "bookcallgrind: cannot make the run's folder %s with a copy of %s\n", placeName, SB_DEVICE_DIR);
    return 1;
  }
  const fs::path place = placeName;
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removePlace{place};

  std::printf("%-16s %7s %8s %16s %14s %14s %14s %11s %9s %14s\n", "page", "frames", "measured", "engine Ir/frame",
              "engine Ir max", "own code Ir", "all Ir/frame", "draws/frame", "draws max", "start-up Ir");
  const Page* busiest = nullptr;
  Figures most;
  std::vector<Frame> listedFrames;
  std::uint64_t firstStartup = 0;
  Frame startupMost{};
  // The whole book: one run from the first page (or the one --only names)
  // with the input given.
  const bool whole = !input.empty();
  if (whole && !fs::is_regular_file(input)) {
    std::fprintf(stderr, "bookcallgrind: no input script %s\n", input.c_str());
    return 2;
  }
  const Page* first = whole && !only.empty() ? nullptr : &kPages[0];
  for (const Page& page : kPages)
    if (whole && only.size() == 1 && only[0] == page.name) first = &page;
  if (!first) {
    std::fprintf(stderr, "bookcallgrind: with --input, --only names one page of the book\n");
    return 2;
  }
  const Page book[] = {{first == &kPages[0] ? "Book" : first->name, first->spread, first->page}};
  const std::vector<Page> pages = whole ? std::vector<Page>(std::begin(book), std::end(book))
                                        : std::vector<Page>(std::begin(kPages), std::end(kPages));
  for (const Page& page : pages) {
    if (!whole && !only.empty() && std::find(only.begin(), only.end(), page.name) == only.end()) continue;
    std::fprintf(stderr, "bookcallgrind: %s...\n", page.name);
    const Figures f = measure(title, place, root / page.name, frames, settle, keep, page, input);
    if (!f.ok) continue;
    std::printf("%-16s %7ld %8ld %16.0f %14llu %14.0f %14.0f %11.1f %9llu %14llu\n", page.name, f.frames, f.measured,
                f.engine, (unsigned long long)f.engineMax, f.own, f.total, f.draws, (unsigned long long)f.drawsMax,
                (unsigned long long)f.startup);
    std::fflush(stdout);
    listedFrames.insert(listedFrames.end(), f.listed.begin(), f.listed.end());
    if (whole) {
      startupMost = f.startupMost;
    } else if (page.name == kPages[0].name) {
      firstStartup = f.startup;
      startupMost = f.startupMost;
    }
    if (!busiest || f.engine > most.engine) {
      busiest = &page;
      most = f;
    }
  }
  if (!busiest) {
    std::fprintf(stderr, "bookcallgrind: no page could be measured\n");
    return 1;
  }
  if (!whole) {
    std::printf("\nbusiest page: %s\n", busiest->name);
    std::printf("  engine instructions per frame: %.0f (goal %.0f: %s)\n", most.engine, kInstructionGoal,
                most.engine <= kInstructionGoal ? "met" : "missed");
    std::printf("  draw calls per frame:          %.1f (goal %.0f: %s)\n", most.draws, kDrawCallGoal,
                most.draws <= kDrawCallGoal ? "met" : "missed");
    if (firstStartup) {
      std::printf("\nstart-up to the first page (%s): %llu engine instructions\n", kPages[0].name,
                  (unsigned long long)firstStartup);
      // The title's start: entering the book's scene, in one frame.
      std::printf("  most expensive start-up frame: %ld, %llu engine instructions, %llu draws (goal %.0f: %s)\n",
                  startupMost.index, (unsigned long long)startupMost.engine, (unsigned long long)startupMost.draws,
                  kTitleStartGoal, (double)startupMost.engine <= kTitleStartGoal ? "met" : "missed");
    }
  }

  if (whole && startupMost.engine > 0)
    std::printf("\nthe title's start: frame %ld, %llu engine instructions, %llu draws (goal %.0f: %s)\n",
                startupMost.index, (unsigned long long)startupMost.engine, (unsigned long long)startupMost.draws,
                kTitleStartGoal, (double)startupMost.engine <= kTitleStartGoal ? "met" : "missed");

  // The frames of all runs from each load's post step to the page's turn
  // (frame numbers from the page's activation), or every frame of the whole
  // book's run (frame numbers of the run).
  auto list = [&listedFrames](const char* title, bool byDraws, double goal) {
    std::vector<Frame> sorted = listedFrames;
    std::stable_sort(sorted.begin(), sorted.end(), [byDraws](const Frame& a, const Frame& b) {
      return byDraws ? a.draws > b.draws : a.engine > b.engine;
    });
    std::printf("\n%s\n  %-16s %7s %14s %6s\n", title, "page", "frame", "engine Ir", "draws");
    for (std::size_t i = 0; i < sorted.size() && i < kWorstFrames; ++i)
      std::printf("  %-16s %7ld %14llu %6llu\n", sorted[i].page, sorted[i].index, (unsigned long long)sorted[i].engine,
                  (unsigned long long)sorted[i].draws);
    const double worst = sorted.empty() ? 0.0 : (double)(byDraws ? sorted[0].draws : sorted[0].engine);
    std::printf("  worst %.0f (goal %.0f: %s)\n", worst, goal, worst <= goal ? "met" : "missed");
  };
  list("most expensive frames:", false, kFrameInstructionGoal);
  list("frames with the most draw calls:", true, kFrameDrawCallGoal);
  if (!keep) fs::remove_all(root, ec);
  return 0;
}
