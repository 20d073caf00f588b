#include "GeneralLibrary/ScriptManager/ScriptClock.h"

#include "deviceplatform/Kernel.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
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

namespace {

// What the event's bound leaves of its time, by a reading `now` of a clock
// that started with the event at `started` (the allocator's time left out).
double eventLeft(const Limits* l, double now, double started) {
  return l->eventTimeBound - (now - started - l->eventInAllocator - l->inAllocator);
}

}  // namespace

bool startClocks(Limits* l) {
  l->timeBound = callTimeBound();
  l->startedWall = wallMilliseconds();
  l->startedThread = threadMilliseconds(l);
  l->inAllocator = 0;
  double left = l->timeBound;
  if (l->eventScopes > 0) {
    if (!l->eventStarted) {
      l->eventStarted = true;
      l->eventTimeBound = l->timeBound * kEventTimeBounds;
      l->eventStartedWall = l->startedWall;
      l->eventStartedThread = l->startedThread;
      l->eventInAllocator = 0;
    }
    left = std::min(left, eventLeft(l, l->startedThread, l->eventStartedThread));
  }
  // The thread's time cannot reach either bound before the wall clock has
  // gone on by what they leave.
  l->threadLookAt = l->startedWall + left;
  return left < 0;
}

// A look at the clock: whether the present call is past its time bound, or
// its event's. The thread's processor time is read (a system call) once
// when the call starts and again only when the estimate says a bound may
// be near: the thread's processor time never runs ahead of the wall clock,
// which is read without a system call, so only once the wall clock is past
// a bound is the thread's read again; on a busy machine an honest call is
// not stopped for the time others took.
// Nor is it read again before the wall clock has gone on by what the
// thread's time lacked at the last reading: on a machine whose kernel is
// slow (paging, a sanitizer's allocator) the look would otherwise be a
// system call at every charge, itself the kernel's time.
// Time the C library's allocator takes (a sanitizer's allocator may stop
// for tens of milliseconds to give memory back) is not the script's: what a
// script makes is charged to its budget by the bytes.
Stop pastTimeBound(Limits* l, double& wall) {
  double left = l->timeBound - (wall - l->startedWall - l->inAllocator);
  if (l->eventStarted) left = std::min(left, eventLeft(l, wall, l->eventStartedWall));
  if (left >= 0 || wall < l->threadLookAt) return Stop::None;
  const double thread = threadMilliseconds(l);
  const double lookedAt = wall;
  wall = wallMilliseconds();
  const double callLeft = l->timeBound - (thread - l->startedThread - l->inAllocator);
  if (callLeft < 0) return Stop::Time;
  left = callLeft;
  if (l->eventStarted) {
    left = std::min(left, eventLeft(l, thread, l->eventStartedThread));
    if (left < 0) return Stop::EventTime;
  }
  l->threadLookAt = lookedAt + left;
  return Stop::None;
}

Stop pastTimeBound(Limits* l) {
  double wall = wallMilliseconds();
  return pastTimeBound(l, wall);
}

}  // namespace detail
}  // namespace scriptbox
