/*
 * Passes timing and debug printing on to the host session, whose clock may be real or virtual.
 */
#include "deviceplatform/Kernel.h"
#include "deviceplatform/HostSession.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

namespace Orvane {
namespace Tessel {

CKernelHub::CKernelHub() = default;
CKernelHub::~CKernelHub() = default;

std::uint64_t CKernelHub::GetElapsedTimeAsUSecs() { return host::Session::get().nowUsecs(); }

void CKernelHub::TaskSleep(unsigned n) {
  host::Session& s = host::Session::get();
  if (s.virtualClock()) {
    // A virtual clock is moved on without blocking: n is in milliseconds, so 20 adds 20000
    // microseconds. The cast comes before the multiplication so that a large n does not wrap at 32
    // bits.
    s.advanceClock((std::uint64_t)n * 1000u);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(n));
  }
}

bool CKernelHub::IsClockVirtual() { return host::Session::get().virtualClock(); }

double CKernelHub::GetScriptTimeBound() { return host::Session::get().scriptTimeBound(); }

CDebugHub::CDebugHub(unsigned module) : mModule(module) {}
CDebugHub::~CDebugHub() = default;

void CDebugHub::DebugOut(int level, const char* format, ...) {
  if (level > mLevel) return;
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 4095 characters and the terminator.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  host::Session::get().debugOut(mModule, level, buffer);
}

}  // namespace Tessel
}  // namespace Orvane
