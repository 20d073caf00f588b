// Preloaded into a run (BookRun::preload) to stand for a machine so busy
// that real time runs far ahead of the process: every reading of the
// monotonic clock is later than the real one by SB_CLOCK_RUSH_MS
// milliseconds (10 unless given) times the readings made before it. Between
// any two readings at least that much "time" has passed, however little
// work the process did between them, so whatever in a run leans on the real
// clock moves by that much, and a run on the virtual clock shows it by
// differing from the same run made without this library.
// The thread's processor time (getrusage, CLOCK_THREAD_CPUTIME_ID) is left
// alone: that is the process's own work, which no load changes.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long long> gReadings{0};

long long stepNs() {
  static const long long step = [] {
    const char* v = std::getenv("SB_CLOCK_RUSH_MS");
    const long ms = v && *v ? std::atol(v) : 10;
    return (ms > 0 ? (long long)ms : 10LL) * 1000000LL;
  }();
  return step;
}

bool monotonic(clockid_t id) {
  return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE || id == CLOCK_BOOTTIME;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* ts) {
  using Fn = int (*)(clockid_t, struct timespec*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_gettime"));
  const int result = real ? real(id, ts) : -1;
  if (result != 0 || !monotonic(id)) return result;
  const long long ns = (long long)ts->tv_nsec + (++gReadings) * stepNs();
  ts->tv_sec += (time_t)(ns / 1000000000LL);
  ts->tv_nsec = (long)(ns % 1000000000LL);
  return result;
}
