/*
 * Measures time by comparing stored tick marks with the platform's microsecond counter.
 */
#include "GEBase/Timer.h"

#include "deviceplatform/Kernel.h"

namespace {
// Shared by every timer; lives until program exit.
Orvane::Tessel::CKernelHub* sharedKernel() {
  static Orvane::Tessel::CKernelHub kernel;
  return &kernel;
}
}  // namespace

Timer::Timer() : mKernel(sharedKernel()) {}

std::uint64_t Timer::now() const { return mKernel->GetElapsedTimeAsUSecs(); }

void Timer::start() {
  if (!mStopped) return;
  std::uint64_t t = now();
  // Moves the start forward by the length of the pause: started at 100, stopped at 400 and
  // restarted at 600, it becomes 300, so counting resumes from 300 ticks.
  mStartTick += t - mStopTick;
  mLastTick = t;
  mStopTick = t - mStopTick;
  mStopped = false;
}

void Timer::stop() {
  if (mStopped) return;
  mStopped = true;
  mStopTick = now();
}

void Timer::reset() {
  mStopped = true;
  std::uint64_t t = now();
  // With stop and start marks equal, the next start() counts from zero.
  mLastTick = mStartTick = mStopTick = t;
}

float Timer::update() {
  std::uint64_t t = now();
  mElapsedTime = (float)(t - mLastTick) / 1000000.0f;
  mLastTick = t;
  return mElapsedTime;
}

double Timer::getTime() const { return (double)(now() - mStartTick) / 1000000.0; }
double Timer::getAbsoluteTime() const { return (double)now(); }
std::uint64_t Timer::GetCurrentTime() const { return now(); }
