// The runner's command line: the input is its arguments, separated by zero
// bytes. Accepted numbers lie in their documented ranges.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"sbrunner"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  // Bytes after the last zero form a final argument, so "a", 0, 0, "b" gives "a", "" and "b",
  // while "a", 0 gives just "a".
  if (!current.empty()) args.push_back(current);
  std::vector<const char*> argv;
  // These pointers borrow the strings' own storage, so args must not change from here until
  // parsing is done. The closing null matches main's argv and is not counted in the size passed
  // on.
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  runner::Options o;
  std::string error;
  if (runner::parseOptions(int(args.size()), argv.data(), o, error) != runner::ParseResult::Run) return 0;
  if (o.frames < -1 || o.frames > runner::kMaxFrames) std::abort();
  // Exactly -1 is the one negative value let through; -0.5 aborts.
  if (!(o.seconds == -1 || (o.seconds >= 0 && o.seconds <= runner::kMaxSeconds)) || std::isnan(o.seconds)) std::abort();
  if (o.player < 0) std::abort();
  for (long f : o.shotFrames)
    if (f < 0 || f > runner::kMaxFrames) std::abort();
  return 0;
}
