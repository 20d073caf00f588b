// The runner's headless input script; every event it accepts carries numbers
// that fit the device event fields the runner converts them to.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InputScript.h"
#include "Options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<runner::ScriptEvent> events;
  std::string error;
  if (!runner::parseInputScript(std::string(reinterpret_cast<const char*>(data), size), events, error)) return 0;
  long last = 0;
  double lastSeconds = -1;
  for (const runner::ScriptEvent& e : events) {
    if (e.seconds >= 0 || lastSeconds >= 0) {
      // Timed events follow those at frames, by time.
      if (!(e.seconds >= lastSeconds && e.seconds <= runner::kMaxSeconds)) std::abort();
      lastSeconds = e.seconds;
    } else {
      if (e.frame < last || e.frame > runner::kMaxFrames) std::abort();
      last = e.frame;
    }
    bool touch = e.command.compare(0, 6, "touch-") == 0;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      long v = e.args[i];
      if (touch && (v < 0 || v >= (i == 0 ? runner::kScreenWidth : runner::kScreenHeight))) std::abort();
      if (v < INT32_MIN || v > (long)UINT32_MAX) std::abort();
    }
  }
  return 0;
}
