/*
 * Stores marks in microseconds and reports seconds, except for the absolute readings, which stay
 * in microseconds.
 */
#pragma once
// A stop/start clock over the platform's microsecond counter.
#include <cstdint>

namespace Orvane {
namespace Tessel {
class CKernelHub;
}
}  // namespace Orvane

class Timer {
public:
  Timer();
  void start();
  void stop();
  void reset();
  float update();
  double getTime() const;
  float getElapsedTime() const { return mElapsedTime; }
  double getAbsoluteTime() const;
  std::uint64_t GetCurrentTime() const;
  bool isStopped() const { return mStopped; }

private:
  std::uint64_t now() const;

  bool mStopped = true;
  // Seconds found by the latest update(), not a running total.
  float mElapsedTime = 0.0f;
  std::uint64_t mLastTick = 0;
  std::uint64_t mStartTick = 0;
  std::uint64_t mStopTick = 0;
  // Borrowed from a shared static; a timer must not free it.
  Orvane::Tessel::CKernelHub* mKernel;
};
