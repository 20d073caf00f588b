// fontstart: what the sound font costs a start, side by side in one run.
// The runner starts the launcher, which starts the title, headless, up to
// the title's first page (the first spread made active, as the title
// traces it); the run is ended there. Each title runs in turn with the
// installed sound font and with none (SB_SOUNDFONT naming no file), so that
// the machine's load falls on both alike:
//   the demo book, which plays a song: goal within 1.1x of no font;
//   a copy of it holding no song (its song file removed): goal 1.05x.
// Printed per title and way: the median over the runs of the wall time and
// the processor time (the runner's threads) from the start to the first
// page, and the peak resident memory then; and whether any run traced a
// script stopped by a bound. Run by hand, never by the tests:
//
//   fontstart [--runs N] [--runner PATH] [--launcher PATH] [--title DIR] [--device DIR]
//
// The paths default to this build tree's runner, launcher and demo book.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstPage = "Spread::Active";
constexpr int kMostSeconds = 120;

struct Start {
  double wallS = -1, cpuS = -1;
  long peakKb = -1;
  bool stopped = false;  // a script stopped by a bound
};

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The processor time of the process so far (all its threads), in seconds.
double cpuOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

long peakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// One start of the runner, its output on a terminal of its own (so that the
// title's trace reaches us line by line), ended once the first page is
// active.
Start runOnce(const std::vector<std::string>& args, bool font, const fs::path& data) {
  fs::remove_all(data);
  fs::create_directories(data);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Start s;
  int terminal = -1;
  const double from = now();
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return s;
  if (pid == 0) {
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!font) setenv("SB_SOUNDFONT", "/nonexistent/no-font.sf2", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, (std::size_t)n);
    if (seen.find(kFirstPage) != std::string::npos) {
      s.wallS = now() - from;
      s.cpuS = cpuOf(pid);
      s.peakKb = peakOf(pid);
      break;
    }
    if (now() - from > kMostSeconds) break;
  }
  s.stopped = seen.find("stopped: it ") != std::string::npos || seen.find(" stopped (") != std::string::npos;
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(terminal);
  return s;
}

template <class T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T() : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string runner = SB_RUNNER, launcher = SB_LAUNCHER_LIBRARY, title = SB_TITLE_DIR, device = SB_DEVICE_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--runner" && i + 1 < argc) runner = argv[++i];
    else if (a == "--launcher" && i + 1 < argc) launcher = argv[++i];
    else if (a == "--title" && i + 1 < argc) title = argv[++i];
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else {
      std::fprintf(stderr, "usage: fontstart [--runs N] [--runner PATH] [--launcher PATH] [--title DIR] [--device DIR]\n");
      return 2;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("fontstart-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The copy holding no song: the demo book without its song files.
  const fs::path songless = dir / "songless";
  fs::copy(title, songless, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::size_t removed = 0;
  for (const auto& e : fs::recursive_directory_iterator(songless)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && (ext == ".mid" || ext == ".midi")) removed += fs::remove(e.path());
  }
  struct Title {
    const char* name;
    std::string folder;
    double goal;
  };
  const Title titles[] = {{"demo book (a song)", title, 1.10}, {"demo book without its song", songless.string(), 1.05}};
  int failed = 0;
  for (const Title& t : titles) {
    const std::vector<std::string> args = {runner,   "--headless", "--library", launcher,
                                           "--title", t.folder + "/", "--base",  device + "/",
                                           "--data",  (dir / "data").string(), "--frames", "100000"};
    std::vector<double> wall[2], cpu[2];
    std::vector<long> peak[2];
    bool stopped = false;
    for (int r = 0; r < runs; ++r)
      for (int way = 0; way < 2; ++way) {
        const Start s = runOnce(args, way == 0, dir / "data");
        if (s.wallS < 0) {
          std::fprintf(stderr, "fontstart: %s never reached its first page\n", t.name);
          return 1;
        }
        wall[way].push_back(s.wallS);
        cpu[way].push_back(s.cpuS);
        peak[way].push_back(s.peakKb);
        stopped = stopped || s.stopped;
      }
    const double ratio = median(wall[0]) / median(wall[1]);
    std::printf("%s, %d runs each, start to the first page (medians):\n", t.name, runs);
    std::printf("  with the font: %.3f s wall, %.3f s processor, peak %ld kB\n", median(wall[0]), median(cpu[0]),
                median(peak[0]));
    std::printf("  with no font:  %.3f s wall, %.3f s processor, peak %ld kB\n", median(wall[1]), median(cpu[1]),
                median(peak[1]));
    std::printf("  wall %.3fx (goal within %.2fx: %s), processor %.3fx, peak %.3fx; a script stopped: %s\n", ratio,
                t.goal, ratio <= t.goal ? "met" : "NOT met", median(cpu[0]) / median(cpu[1]),
                (double)median(peak[0]) / (double)median(peak[1]), stopped ? "YES" : "no");
    failed += ratio > t.goal || stopped;
  }
  if (removed == 0) std::printf("(the title held no song file to remove)\n");
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
