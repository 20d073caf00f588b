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
};

// The device's debug channel. On the host it writes to standard error, or to
// the session's debug sink when a test captures it.
class DP_API CDebugHub {
public:
  explicit CDebugHub(unsigned module);
  ~CDebugHub();
  void DebugOut(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  unsigned GetModule() const { return mModule; }

private:
  unsigned mModule;
};

}  // namespace Tessel
}  // namespace Orvane
