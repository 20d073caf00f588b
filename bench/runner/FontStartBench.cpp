// fontstart: what the sound font costs a start, side by side in one run.
// The runner starts the launcher, which starts the title, headless, up to
// its first page shown: the start of the frame after the one in which the
// title traces its first spread's load as done and makes the page current
// (that frame has drawn it). A first run of each title, its frames marked
// by the runner's "memory" input, finds that frame (the same in every run
// on the virtual clock); each measured run marks that frame alone and is
// ended there. Two titles run in turn, pair by pair, each run pinned
// to one processor as on the device, both with the installed sound font:
//   the demo book, whose only song plays on a page after the first;
//   a copy of it without its song file.
// A start pays for the font only where a page plays a song, so the book's
// first page costs what its copy's does. Printed: the median over the runs
// of the wall time and the processor time (all the runner's threads) from
// the start to the first page shown, and the peak resident memory then, for
// each title; the ratio of each and, for each, how many of the pairs exceed
// the goal (1.05x) and the chance of that many with no real difference
// (one-sided sign test). It fails only on a real difference: a median ratio
// above the goal that most pairs share (that chance under 5%); or a script
// stopped by a bound. Run by hand, never by the tests:
//
//   fontstart [--runs N] [--cpu C] [--runner PATH] [--launcher PATH] [--title DIR] [--device DIR]
//
// N defaults to 7; C to the last processor this process may run on. The
// paths default to this build tree's runner, launcher and demo book.
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Traced in the frame that makes the first spread's page current.
constexpr const char* kFirstPageMade = "Loading total time";
// The runner's answer to a "memory" input, as a frame begins.
constexpr const char* kFrameMark = "sbrunner: memory at frame ";
constexpr long kMostFrames = 3000;
constexpr int kMostSeconds = 120;
constexpr double kGoal = 1.05;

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

// One start of the runner on processor `cpu`, its output on a terminal of
// its own (so that the title's trace reaches us line by line), stopped as
// the first frame marked after the first page was made begins, and
// measured there; `frame` gets that frame's number.
Start runOnce(const std::vector<std::string>& args, int cpu, const fs::path& data, long& frame) {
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
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, (std::size_t)n);
    const std::size_t made = seen.find(kFirstPageMade);
    const std::size_t mark = made == std::string::npos ? made : seen.find(kFrameMark, made);
    if (mark != std::string::npos && seen.find('\n', mark) != std::string::npos) {
      kill(pid, SIGSTOP);  // stopped, it spends nothing more: its usage is read as it ends
      s.wallS = now() - from;
      frame = std::atol(seen.c_str() + mark + std::strlen(kFrameMark));
      break;
    }
    if (now() - from > kMostSeconds) break;
  }
  s.stopped = seen.find("stopped: it ") != std::string::npos || seen.find(" stopped (") != std::string::npos;
  kill(pid, SIGKILL);
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(terminal);
  // All its threads' processor time, to the microsecond, and its peak
  // resident memory.
  if (s.wallS >= 0) {
    s.cpuS = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.peakKb = usage.ru_maxrss;
  }
  return s;
}

template <class T>
double median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const std::size_t n = v.size();
  return n % 2 ? (double)v[n / 2] : ((double)v[n / 2 - 1] + (double)v[n / 2]) / 2;
}

// The chance of at least `k` of `n` pairs above the goal when either title
// is as likely to be the dearer (one-sided sign test).
double signChance(int k, int n) {
  double p = 0;
  for (int i = k; i <= n; ++i) p += std::exp(std::lgamma(n + 1) - std::lgamma(i + 1) - std::lgamma(n - i + 1)) / std::pow(2.0, n);
  return p;
}

int lastAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  int last = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) last = c;
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7, cpu = lastAllowedCpu();
  std::string runner = SB_RUNNER, launcher = SB_LAUNCHER_LIBRARY, title = SB_TITLE_DIR, device = SB_DEVICE_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--cpu" && i + 1 < argc) cpu = std::atoi(argv[++i]);
    else if (a == "--runner" && i + 1 < argc) runner = argv[++i];
    else if (a == "--launcher" && i + 1 < argc) launcher = argv[++i];
    else if (a == "--title" && i + 1 < argc) title = argv[++i];
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: fontstart [--runs N] [--cpu C] [--runner PATH] [--launcher PATH] [--title DIR] "
                   "[--device DIR]\n");
      return 2;
    }
  }
  if (runs < 1) runs = 1;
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
  if (removed == 0) {
    std::fprintf(stderr, "fontstart: %s holds no song file to remove\n", title.c_str());
    fs::remove_all(dir);
    return 1;
  }
  const std::string folders[2] = {title, songless.string()};
  // The input marking frames: each of the first kMostFrames, then the one
  // found for each title.
  const auto marking = [&dir](const std::string& name, long from, long to) {
    const fs::path file = dir / name;
    std::ofstream out(file);
    for (long f = from; f <= to; ++f) out << f << " memory\n";
    return file.string();
  };
  const auto argsFor = [&](int way, const std::string& input) {
    return std::vector<std::string>{runner,   "--headless", "--library", launcher, "--title", folders[way] + "/",
                                    "--base", device + "/", "--data",    (dir / "data").string(), "--input", input,
                                    "--frames", std::to_string(kMostFrames + 1)};
  };
  const std::string everyFrame = marking("every", 1, kMostFrames);
  std::string shown[2];
  for (int way = 0; way < 2; ++way) {
    long frame = -1;
    if (runOnce(argsFor(way, everyFrame), cpu, dir / "data", frame).wallS < 0) {
      std::fprintf(stderr, "fontstart: %s never showed its first page\n", folders[way].c_str());
      fs::remove_all(dir);
      return 1;
    }
    shown[way] = marking("shown" + std::to_string(way), frame, frame);
    std::printf("%s: its first page shown as frame %ld begins\n", way == 0 ? "the demo book" : "its copy", frame);
  }
  std::vector<double> wall[2], cpuS[2];
  std::vector<long> peak[2];
  bool stopped = false;
  for (int r = 0; r < runs; ++r)
    for (int way = 0; way < 2; ++way) {
      long frame = -1;
      const Start s = runOnce(argsFor(way, shown[way]), cpu, dir / "data", frame);
      if (s.wallS < 0) {
        std::fprintf(stderr, "fontstart: %s never showed its first page\n", folders[way].c_str());
        fs::remove_all(dir);
        return 1;
      }
      wall[way].push_back(s.wallS);
      cpuS[way].push_back(s.cpuS);
      peak[way].push_back(s.peakKb);
      stopped = stopped || s.stopped;
    }
  fs::remove_all(dir);

  std::printf("%d runs each, in turn, on processor %d, start to the first page shown (medians):\n", runs, cpu);
  std::printf("  the demo book:        %.3f s wall, %.3f s processor, peak %.1f MB\n", median(wall[0]),
              median(cpuS[0]), median(peak[0]) / 1024);
  std::printf("  its copy, songless:   %.3f s wall, %.3f s processor, peak %.1f MB\n", median(wall[1]),
              median(cpuS[1]), median(peak[1]) / 1024);
  int failed = stopped;
  const auto compare = [&](const char* what, const std::vector<double>& book, const std::vector<double>& copy) {
    std::vector<double> ratios;
    int above = 0;
    for (std::size_t i = 0; i < book.size(); ++i) {
      ratios.push_back(book[i] / copy[i]);
      above += ratios.back() > kGoal;
    }
    const double ratio = median(ratios), chance = signChance(above, (int)ratios.size());
    const bool real = ratio > kGoal && chance < 0.05;
    std::printf("  %-9s %.3fx (pairs %.3fx to %.3fx; %d of %d above %.2fx, chance %.3f): %s\n", what, ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                above, (int)ratios.size(), kGoal, chance, real ? "NOT met" : "met");
    failed += real;
  };
  std::vector<double> peakBook(peak[0].begin(), peak[0].end()), peakCopy(peak[1].begin(), peak[1].end());
  compare("wall", wall[0], wall[1]);
  compare("processor", cpuS[0], cpuS[1]);
  compare("peak", peakBook, peakCopy);
  std::printf("  a script stopped by a bound: %s\n", stopped ? "YES" : "no");
  return failed ? 1 : 0;
}
