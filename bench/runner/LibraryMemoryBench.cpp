// librarymemory: the runner's memory at the end of a 1,200-frame run of the
// demo book (the launcher starting it, headless, no input), as the runner
// counts it: its resident pages with every page the sealed copies of its
// libraries hold, mapped or not. Beside it, what a library loaded straight
// from its file would leave the run holding: the same figure less the
// copies' pages no mapping shows (the pages mapped are resident either way).
// Goal: within 1.05x of that. Run by hand, never by the tests:
//
//   librarymemory [--frames N] [--runner PATH] [--launcher PATH] [--title DIR] [--device DIR]
#include "../book/RunProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  long frames = 1200;
  std::string runner = SB_RUNNER, launcher = SB_LAUNCHER_LIBRARY, title = SB_TITLE_DIR, device = SB_DEVICE_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::atol(argv[++i]);
    else if (a == "--runner" && i + 1 < argc) runner = argv[++i];
    else if (a == "--launcher" && i + 1 < argc) launcher = argv[++i];
    else if (a == "--title" && i + 1 < argc) title = argv[++i];
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: librarymemory [--frames N] [--runner PATH] [--launcher PATH] [--title DIR] [--device DIR]\n");
      return 2;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("librarymemory-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.txt") << frames << " memory\n" << frames + 1 << " exit\n";
  const int code = benchbook::runProcess(
      {runner, "--headless", "--library", launcher, "--title", title + "/", "--base", device + "/", "--data",
       (dir / "data").string(), "--input", (dir / "input.txt").string(), "--frames", std::to_string(frames + 10)},
      (dir / "out.txt").string(), (dir / "err.txt").string(), [] {
        setenv("LP_NUM_THREADS", "0", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=1", 1);
      });
  long counted = -1, unmapped = -1;
  std::ifstream out(dir / "out.txt");
  for (std::string line; std::getline(out, line);) {
    const std::size_t at = line.find("sbrunner: memory at frame ");
    if (at == std::string::npos) continue;
    const std::size_t colon = line.find(": ", at + 26);
    const std::size_t of = line.find(" (", colon);
    if (colon == std::string::npos || of == std::string::npos) continue;
    counted = std::atol(line.c_str() + colon + 2);
    unmapped = std::atol(line.c_str() + of + 2);
  }
  if (code != 0 || counted < 0) {
    std::fprintf(stderr, "librarymemory: the run ended with %d and said no memory (see %s)\n", code, dir.c_str());
    return 1;
  }
  const long plain = counted - unmapped;
  const double ratio = (double)counted / (double)plain;
  std::printf("memory at frame %ld: %ld kB counted with the libraries' copies (%ld kB of them no mapping shows)\n",
              frames, counted, unmapped);
  std::printf("as a library loaded from its file would leave it: %ld kB; %.3fx (goal within 1.05x: %s)\n", plain,
              ratio, ratio <= 1.05 ? "met" : "NOT met");
  fs::remove_all(dir);
  return ratio <= 1.05 ? 0 : 1;
}
