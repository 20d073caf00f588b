#include "GeneralLibrary/ScriptManager/ScriptClock.h"

#include "deviceplatform/Kernel.h"

#include <sys/resource.h>
#include <time.h>

#include <cmath>

namespace scriptbox {

double callTimeBound() {
  const double ms = Orvane::Tessel::CKernelHub().GetScriptTimeBound();
  return std::isfinite(ms) && ms > 0 ? ms : double(kCallTimeBound);
}

namespace detail {

// Processor time the calling thread has spent in its own code (not the
// kernel's: giving memory back, paging), in milliseconds: a system call.
double threadMilliseconds(Limits* l) {
  ++l->threadClockReads;
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec) * 1000.0 + double(u.ru_utime.tv_usec) / 1000.0;
}

// Time since some fixed moment, in milliseconds: read without a system call.
double wallMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void startClocks(Limits* l) {
  l->timeBound = callTimeBound();
  l->startedWall = wallMilliseconds();
  l->startedThread = threadMilliseconds(l);
  l->inAllocator = 0;
  l->threadLookAt = 0;
}

// A look at the clock: whether the present call is past its time bound. The
// thread's processor time is read (a system call) once when the call starts
// and again only when the estimate says the bound may be near: the thread's
// processor time never runs ahead of the wall clock, which is read without
// a system call, so only once the wall clock is past the bound is the
// thread's read again; on a busy machine an honest call is not stopped for
// the time others took.
// Nor is it read again before the wall clock has gone on by what the
// thread's time lacked at the last reading: on a machine whose kernel is
// slow (paging, a sanitizer's allocator) the look would otherwise be a
// system call at every charge, itself the kernel's time.
// Time the C library's allocator takes (a sanitizer's allocator may stop
// for tens of milliseconds to give memory back) is not the script's: what a
// script makes is charged to its budget by the bytes.
// `wall` is a reading of the wall clock just taken; when the thread's clock
// had to be read as well, `wall` is read again after it.
bool pastTimeBound(Limits* l, double& wall) {
  const double bound = l->timeBound;
  if (wall - l->startedWall - l->inAllocator <= bound || wall < l->threadLookAt) return false;
  const double lacking = bound - (threadMilliseconds(l) - l->startedThread - l->inAllocator);
  const double lookedAt = wall;
  wall = wallMilliseconds();
  if (lacking < 0) return true;
  l->threadLookAt = lookedAt + lacking;
  return false;
}

bool pastTimeBound(Limits* l) {
  double wall = wallMilliseconds();
  return pastTimeBound(l, wall);
}

}  // namespace detail
}  // namespace scriptbox
