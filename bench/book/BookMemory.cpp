// bookmemory: the demo book's memory over many passes through it. Runs the
// runner headless on the launcher and the book of this build tree, with a
// scripted input that goes round the book's first two spreads again and again
// (on the meadow a dictionary word with its popup, the page read aloud and a
// page turn; the contents of the HUD to the river, which loads and reads its
// first page aloud, and back to the meadow, which loads again), and has the
// runner print its resident memory at the end of each
// pass. Prints the resident memory after each pass and the growth from the
// first pass to the last against the goal: flat, within 5 %. Run by hand,
// never by the tests.
//
//   bookmemory [--passes N] [--keep DIR] [--journal]
//
// --journal has the runner keep its journal of platform calls (and write it
// at the end), to see what keeping it costs.
//
// In a build with the sanitizers the runner's freed blocks would sit in the
// sanitizer's quarantine; it is made small so that what stays is what the
// book holds.
#include "BookDemo.h"
#include "RunProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kGrowthGoal = 0.05;
// Frames a page turn gets, and a jump through the contents to load its
// spread, land and read the first page aloud (the loads run in real time).
constexpr long kTurnFrames = 60, kJumpFrames = 300;
// Frames the dictionary popup stays open (its word and description are
// heard), and frames the meadow's narration gets (about three seconds).
constexpr long kPopupFrames = 200, kReadFrames = 240;

// A tap (down, up two frames later) at `frame`; returns the frame `wait` later.
long tap(std::string& script, long frame, int x, int y, long wait) {
  const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
  script += std::to_string(frame) + " touch-down" + at;
  script += std::to_string(frame + 2) + " touch-up" + at;
  return frame + wait;
}

// The passes, each ending with "memory"; returns the frame after the script.
long writeScript(const fs::path& file, int passes) {
  using namespace bookdemo;
  std::string script;
  long frame = 60;  // the first spread has landed
  for (int pass = 0; pass < passes; ++pass) {
    // The meadow's dictionary word speaks and opens its popup; closed, the
    // page is read aloud; then the page turns.
    frame = tap(script, frame, kStoryTextX + 14, kStoryTextY + 12, kPopupFrames);
    frame = tap(script, frame, kDictionaryCloseX, kDictionaryCloseY, 20);
    frame = tap(script, frame, kReadButtonX + 20, kReadButtonY + 20, kReadFrames);
    frame = tap(script, frame, kNextX, kNextY, kTurnFrames);
    for (int spread : {2, 1}) {
      frame = tap(script, frame, kHudMenuX, kHudMenuY, 10);
      frame = tap(script, frame, HudTocSpreadX(spread), kHudTocSpreadY, kJumpFrames);
    }
    script += std::to_string(frame) + " memory\n";
    frame += 2;
  }
  script += std::to_string(frame) + " exit\n";
  std::ofstream(file) << script;
  return frame + 1;
}

int run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  return benchbook::runProcess(args, out.string(), err.string(), [] {
    setenv("LP_NUM_THREADS", "0", 1);
    // Sanitized builds: no leak report at exit, a small quarantine.
    setenv("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=1", 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 10;
  std::string keep;
  bool journal = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--passes" && i + 1 < argc) passes = std::atoi(argv[++i]);
    else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
    else if (a == "--journal") journal = true;
    else {
      std::fprintf(stderr, "usage: bookmemory [--passes N] [--keep DIR] [--journal]\n");
      return 2;
    }
  }
  if (passes < 2) {
    std::fprintf(stderr, "bookmemory: at least two passes\n");
    return 2;
  }
  fs::path dir = keep.empty() ? fs::temp_directory_path() / ("bookmemory-" + std::to_string(getpid())) : fs::path(keep);
  fs::create_directories(dir);
  const long frames = writeScript(dir / "input.txt", passes);
  std::vector<std::string> args = {SB_RUNNER, "--headless", "--library", SB_LAUNCHER_LIBRARY, "--title",
                                   std::string(SB_TITLE_DIR) + "/", "--base", std::string(SB_DEVICE_DIR) + "/",
                                   "--data", (dir / "data").string(), "--input", (dir / "input.txt").string(),
                                   "--frames", std::to_string(frames + 10)};
  if (journal) {
    args.push_back("--journal");
    args.push_back((dir / "journal.txt").string());
  }
  const int code = run(args, dir / "out.txt", dir / "err.txt");

  std::vector<long> rss;
  std::ifstream out(dir / "out.txt");
  for (std::string line; std::getline(out, line);) {
    const std::size_t at = line.find("sbrunner: memory at frame ");
    if (at == std::string::npos) continue;
    const std::size_t colon = line.find(": ", at + 26);
    if (colon != std::string::npos) rss.push_back(std::atol(line.c_str() + colon + 2));
  }
  if (code != 0 || (int)rss.size() != passes) {
    std::fprintf(stderr, "bookmemory: the run ended with %d after %zu of %d passes (see %s)\n", code, rss.size(),
                 passes, dir.c_str());
    return 1;
  }
  std::printf("pass  resident kB\n");
  for (std::size_t i = 0; i < rss.size(); ++i) std::printf("%4zu  %10ld\n", i + 1, rss[i]);
  const double growth = (double)(rss.back() - rss.front()) / (double)rss.front();
  std::printf("after pass %d against pass 1: %+ld kB (%+.1f %%), goal within %.0f %%: %s\n", passes,
              rss.back() - rss.front(), 100 * growth, 100 * kGrowthGoal, growth <= kGrowthGoal ? "met" : "NOT met");
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
