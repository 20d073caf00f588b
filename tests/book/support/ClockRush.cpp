// Preloaded into a run (BookRun::preload) to stand for a machine so busy
// that real time runs far ahead of the process: every reading of the
// monotonic clock, of the wall clock (clock_gettime, gettimeofday, time) and
// of the process's processor time (clock_gettime, clock: the work of all its
// threads, which the load changes) is later than the real one by
// SB_CLOCK_RUSH_MS milliseconds (10 unless given) times the readings made
// before it. Between any two readings at least that much "time" has passed,
// however little work the process did between them, so whatever in a run
// leans on those clocks moves by that much, and a run on the virtual clock
// shows it by differing from the same run made without this library.
// The thread's own processor time (getrusage, CLOCK_THREAD_CPUTIME_ID) is
// left alone: that is the thread's own work, which no load changes.
#include <dlfcn.h>
#include <sys/time.h>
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

bool rushed(clockid_t id) {
  return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE || id == CLOCK_BOOTTIME ||
         id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_PROCESS_CPUTIME_ID;
}

// The rush of a reading made now, in nanoseconds.
long long rushNs() { return (++gReadings) * stepNs(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* ts) {
  using Fn = int (*)(clockid_t, struct timespec*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_gettime"));
  const int result = real ? real(id, ts) : -1;
  if (result != 0 || !rushed(id)) return result;
  const long long ns = (long long)ts->tv_nsec + rushNs();
  ts->tv_sec += (time_t)(ns / 1000000000LL);
  ts->tv_nsec = (long)(ns % 1000000000LL);
  return result;
}

extern "C" __attribute__((visibility("default"))) int gettimeofday(struct timeval* tv, void* tz) {
  using Fn = int (*)(struct timeval*, void*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "gettimeofday"));
  const int result = real ? real(tv, tz) : -1;
  if (result != 0) return result;
  const long long us = (long long)tv->tv_usec + rushNs() / 1000;
  tv->tv_sec += (time_t)(us / 1000000);
  tv->tv_usec = (suseconds_t)(us % 1000000);
  return result;
}

extern "C" __attribute__((visibility("default"))) time_t time(time_t* out) {
  using Fn = time_t (*)(time_t*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "time"));
  const time_t t = (real ? real(nullptr) : (time_t)-1) + (time_t)(rushNs() / 1000000000LL);
  if (out) *out = t;
  return t;
}

extern "C" __attribute__((visibility("default"))) clock_t clock() {
  using Fn = clock_t (*)();
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock"));
  return (real ? real() : (clock_t)-1) + (clock_t)(rushNs() / (1000000000LL / CLOCKS_PER_SEC));
}
