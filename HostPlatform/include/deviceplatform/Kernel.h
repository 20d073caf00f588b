#pragma once
#include "deviceplatform/Export.h"

#include <cstdint>

namespace Orvane {
namespace Tessel {

// Monotonic microsecond clock and task sleep. The clock is the host session's:
// real time, or a virtual clock that tests and the runner advance.
class DP_API CKernelHub {
public:
  CKernelHub();
  ~CKernelHub();
  std::uint64_t GetElapsedTimeAsUSecs();
  // Sleeps the calling task for n milliseconds (advances a virtual clock instead).
  void TaskSleep(unsigned n);
  // True on a virtual clock: it moves only when the application manager
  // starts a frame (or a task sleeps), never while work runs, so the title
  // may wait for its background work without the clock noticing.
  bool IsClockVirtual();
  // The processor time, in milliseconds, that one call into a script of the
  // title may take: the host session's, which the application manager sets.
  double GetScriptTimeBound();
};

// The device's debug channel. On the host it writes to standard error, or to
// the session's debug sink when a test captures it.
class DP_API CDebugHub {
public:
  explicit CDebugHub(unsigned module);
  ~CDebugHub();
  // Messages above the debug level are dropped (every level passes until one is set).
  void DebugOut(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void SetDebugLevel(int level) { mLevel = level; }
  int GetDebugLevel() const { return mLevel; }
  unsigned GetModule() const { return mModule; }

private:
  unsigned mModule;
  int mLevel = 0x7FFFFFFF;
};

}  // namespace Tessel
}  // namespace Orvane
