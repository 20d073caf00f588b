#pragma once
// Calls into scripts, each under the bounds of ScriptLimits.h: an
// instruction budget (kCallBudget, work done in C counting too) and a time
// bound (callTimeBound, ScriptClock.h) for each call the engine makes into
// a script through pcall or resume; past either the call ends with an
// error naming the script, and the title goes on. The next call runs with a
// fresh budget.
//
// A call ended by a limit is traced once per script, naming the script whose
// call spent the bound: the outermost call's, at its own position, with the
// scripts the engine called for it as the chain it came through (a page
// turned from a film's handler runs the HUD's script: "Book/Media.lua:4
// (through UI/HUD.lua:33)"); for memory, the script whose calls made what
// the state holds (ScriptAllocator.h); for a file's source too long to
// compile, that file. The scripts called inside are not traced each.
#include <lua.h>

#include <cstddef>

namespace scriptbox {

namespace detail {
struct Limits;
}  // namespace detail

// lua_pcall and lua_resume as calls into a script: the outermost one on a
// state starts a fresh budget and time, and one that a limit ended is
// traced. On a state not made by newState they are the plain calls.
int pcall(lua_State* L, int nargs, int nresults, int errfunc);
int resume(lua_State* L, int narg);

// The calls into scripts of L's state for one event, while it lives (the
// engine's calls for a page event, one for each element of the page): each
// keeps its own budget and time bound, and together they are held to
// kEventTimeBounds of those times (ScriptLimits.h), counted on the
// thread's processor clock from the start of the first outermost call made
// inside it, every call's time counted. A call that looks at the clock past
// it, or that starts once it is spent, ends as at its own time bound
// (traced once per script). Inside a call into a script (the event sent by
// a script) the calls share that call's bounds already. On a state not
// made by newState it does nothing.
class EventCalls {
public:
  explicit EventCalls(lua_State* L);
  ~EventCalls();
  EventCalls(const EventCalls&) = delete;
  EventCalls& operator=(const EventCalls&) = delete;

private:
  detail::Limits* mLimits;
};

// Runs `f` with `ud` as its one argument (a light userdata), protected and
// under the limits, as a call into a script: for the engine's own look-ups
// into a state, which can reach a script's metamethods. `nresults` values
// are left on the stack on success, the error object on failure.
int protectedCall(lua_State* L, lua_CFunction f, void* ud, int nresults);

// Work a C function does for a script, beyond the instructions the hook
// counts: charged to the present call's budget; a spent budget or time ends
// the call at once (a Lua error). Outside a call into a script it does
// nothing.
void charge(lua_State* L, long instructions);
// The bytes L's state holds now (0 for a state not made by newState).
std::size_t stateBytes(lua_State* L);
// The string a library function left on top was made, byte by byte,
// whether or not it is new: a new one the allocator charged as it was made
// (the state holds at least its bytes more than `bytesBefore`, read before
// it was made); one equal to a string the state already holds (Lua keeps
// one copy of each) it never saw, though it was made and compared with the
// one held byte by byte. That one is charged here, by its bytes, so that
// each result is charged once.
void chargeResult(lua_State* L, std::size_t bytesBefore);
// The same for compiling the source of `file` (null: source that is no
// file's): a stop there names the file, loaded by the script that asked.
void chargeSource(lua_State* L, long instructions, const char* file);
// A file a script's call loads that does not compile: traced once per file
// and state, naming it and the script that loaded it. Outside a call into a
// script (the engine's own loads say why themselves) it does nothing.
void traceLoadFailure(lua_State* L, const char* file, const char* message);

// Whether a call into a script of L's state is under way (its bounds hold).
bool inCall(lua_State* L);

// Whether a limit is ending the present call into a script of L's state,
// or ended the last one: its error has been traced already (once per
// script), and the callers' own error reports keep quiet about it.
bool stoppedByLimit(lua_State* L);

// What a state made by newState holds and has used (zeros for another state).
struct Usage {
  std::size_t bytes = 0;      // held now
  std::size_t peakBytes = 0;  // the most held at once
  // The most one call counted: its instructions, each of them, and its
  // charges.
  long peakInstructions = 0;
  // Readings of the thread's processor clock (a system call each), ever.
  long threadClockReads = 0;
};
Usage usage(lua_State* L);

namespace detail {
struct Limits;
// Names where a stopped call was (Limits::where) and the script it names
// (Limits::culprit), from the calls under way; `L` is the thread that met
// the limit.
void nameCulprit(Limits* l, lua_State* L);
// The count hook every thread of a state made by newState runs: every
// kHookPeriod instructions (fewer while the state holds much,
// ScriptLimits.h), and every instruction once a limit has stopped the call.
void countHook(lua_State* L, lua_Debug* ar);
// Counts the instructions thread T has run since its hook last ran against
// the present call's budget, and starts T's count again: each call into a
// script does at its end, and a script's resume of a coroutine as it
// returns, so that no instruction goes uncounted, however short the call.
void settleCount(lua_State* T);
}  // namespace detail

}  // namespace scriptbox
