#pragma once
// Instruction counts of a benchmark program run under callgrind (the host has
// no hardware counters):
//   valgrind --tool=callgrind --collect-atstart=no <program> --instructions
// The program counts what it toggles collection around, dumps the figures
// with CALLGRIND_DUMP_STATS and reads each dump's total back.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#ifdef SB_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

namespace sbbench {

// The instructions of dump n: the "totals:" line of the file callgrind wrote
// for it (callgrind.out.<pid>.<n> in `folder`, the one the program started
// in); -1 when there is none.
inline long long dumpedInstructions(const std::string& folder, int dump) {
  std::ifstream in(folder + "callgrind.out." + std::to_string(getpid()) + "." + std::to_string(dump));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  return -1;
}

// Runs `count` (the program's --instructions), or says why it cannot.
inline int countInstructions(int (*count)()) {
#ifdef SB_HAVE_CALLGRIND
  if (!RUNNING_ON_VALGRIND) {
    std::fprintf(stderr, "run under valgrind --tool=callgrind --collect-atstart=no\n");
    return 1;
  }
  return count();
#else
  (void)count;
  std::fprintf(stderr, "built without valgrind's headers\n");
  return 1;
#endif
}

}  // namespace sbbench
