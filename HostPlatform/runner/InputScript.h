#pragma once
#include <string>
#include <vector>

namespace runner {

// One scripted device event: "<frame> <command> [numbers...]" a line, '#'
// starting a comment. Commands and their numbers:
//   touch-down X Y | touch-move X Y | touch-up X Y | buttons MASK |
//   tilt X Y Z | orientation CODE | power-low | audio-trigger |
//   suspend | resume | exit
// Frames run from 0 to kMaxFrames, touches lie on the screen, the mask is 32
// bits and tilt and orientation values 32-bit signed: every number is checked
// before the runner converts it to the event's field.
// A line may start with a time in seconds ("2.5s") instead of a frame: the
// event is then due when the run's clock reaches that time.
struct ScriptEvent {
  long frame = 0;       // when `seconds` < 0
  double seconds = -1;  // from 0 to kMaxSeconds for an event timed in seconds
  std::string command;
  std::vector<long> args;
};

// Parses a whole script; on a bad line returns false with "line N: why".
// The events come sorted: those at frames by frame, then those timed in
// seconds by time, each kind keeping the script's order for equal times.
bool parseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace runner
