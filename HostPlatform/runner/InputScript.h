#pragma once
#include <string>
#include <vector>

namespace runner {

// One scripted device event: "<frame> <command> [numbers...]" a line, '#'
// starting a comment. Commands and their numbers:
//   touch-down X Y | touch-move X Y | touch-up X Y | buttons MASK |
//   tilt X Y Z | orientation CODE | power-low | audio-trigger |
//   suspend | resume | exit
struct ScriptEvent {
  long frame = 0;
  std::string command;
  std::vector<long> args;
};

// Parses a whole script; on a bad line returns false with "line N: why".
bool parseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace runner
