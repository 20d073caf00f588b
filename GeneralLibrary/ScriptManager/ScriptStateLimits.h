#pragma once
// What one state made by newState counts: the record its allocator, its
// clock and its budget share. It is the allocator's user data, so every
// thread of the state reaches it (limitsOf, ScriptAllocator.h). Used by the
// sandbox's own files only.
#include <lua.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "GeneralLibrary/ScriptManager/ScriptLimits.h"

namespace scriptbox::detail {

// What stopped a call: its instruction budget, its time bound, the time
// bound of the event whose calls it is one of (EventCalls), the memory bound.
enum class Stop { None, Budget, Time, EventTime, Memory };

// One call into a script under way: the thread it runs on, and the levels
// that thread's stack held when it began. A script's call that makes the
// engine call another script on the same thread (a page turned from a
// film's handler runs the HUD's script) has its own frames below those.
struct CallFrame {
  lua_State* thread;
  int levels;  // counted only for a call on the thread of the one around it
};

struct Limits {
  std::string name;
  void* stateBlock = nullptr;  // the state's first block, freed last by lua_close
  std::size_t* bytesHeld = nullptr;  // kept for the state's owner, when given
  std::size_t bytes = 0, peakBytes = 0;
  long left = 0;  // instructions left to the present call
  long peakInstructions = 0;
  double timeBound = kCallTimeBound;  // the present call's, in ms (callTimeBound when it started)
  double startedWall = 0, startedThread = 0;  // the clocks when the present call started, in ms
  double inAllocator = 0;  // of the present call's time, what the C library's allocator took, in ms
  double threadLookAt = 0;  // the wall clock before which the thread's time cannot reach the bound, in ms
  long threadClockReads = 0;  // of the thread's processor clock, ever (system calls)
  int depth = 0;  // calls into scripts under way
  lua_State* running = nullptr;  // the thread of the innermost call
  std::vector<CallFrame> calls;  // the calls under way, the outermost first
  Stop stop = Stop::None;
  bool lastStopped = false;  // the last outermost call ended by a limit
  // EventCalls scopes open on the state; once the first outermost call made
  // inside them has started, the event's time bound and clocks, in ms, and
  // what the allocator took of its calls that have ended.
  int eventScopes = 0;
  bool eventStarted = false;
  double eventTimeBound = 0;
  double eventStartedWall = 0, eventStartedThread = 0;
  double eventInAllocator = 0;
  // Whether the hook's count left can be read (ScriptHookCount.h): each
  // call's instructions are counted to the last; else in whole periods.
  bool countsExactly = false;
  bool settingUp = true;  // no call into a script yet: the collector waits (newState)
  // When a limit stopped the present call: what the trace says of where
  // ("file:line (through file:line)"), and the script it names, once.
  std::string where, culprit;
  std::set<std::string> traced;  // scripts already named in a trace
  // The scripts blocks are made for (ScriptAllocator.h): 0 the engine's own
  // (between calls).
  std::uint32_t owner = 0;
  std::vector<std::string> ownerNames{"the engine"};
  std::vector<std::size_t> ownerBytes{0};
  std::unordered_map<std::string, std::uint32_t> ownerIds;
};

}  // namespace scriptbox::detail
