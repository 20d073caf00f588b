#pragma once
// Scripts are content: a page, UI or mini-game script may be damaged or
// hostile. The title's Lua states are made here. Each has
// - a memory bound: its allocator counts the state's bytes and, while a
//   script runs, refuses to grow past kMemoryBound (Lua raises "not enough
//   memory", which ends the call; the state stays usable);
// - an instruction budget: each call from the engine into a script (through
//   scriptbox::pcall or scriptbox::resume) may run kCallBudget Lua
//   instructions; past it the call ends with an error naming the script;
// - the libraries a book's scripts use, without a shell, native libraries or
//   precompiled chunks, and with files read only inside the title folder.
// A call ended by a limit is traced once per script, naming it; the title
// goes on and the next call runs with a fresh budget.
#include <lua.h>

#include <cstddef>

namespace scriptbox {

// Lua instructions one call from the engine into a script may run, the
// scripts it calls included, each 64 bytes the call makes (in C as well)
// counting as one more. The demo book's heaviest call runs about 400
// instructions; a script that spins for ever costs each call a few
// milliseconds.
constexpr long kCallBudget = 200000;
// Bytes a state may hold while a script runs. The demo book's general state
// holds at most about 180 KiB.
constexpr std::size_t kMemoryBound = 8u << 20;
// The instructions between two looks at the budget.
constexpr int kHookPeriod = 1000;

// A new state under the limits, with no library open; `name` names it in
// traces. Close it with lua_close, like any other.
lua_State* newState(const char* name);

// The base library with its loaders restricted: "loadfile" and "dofile" read
// source text inside the title folder only, "load" and "loadstring" refuse a
// precompiled chunk; no "require" or "module".
void openBase(lua_State* L);
// The longest pattern the string functions take: their matcher recurses
// once per item of a pattern.
constexpr std::size_t kMaxPatternBytes = 512;
// The string library, with "find", "match", "gmatch" and "gsub" refusing a
// pattern longer than kMaxPatternBytes and "rep" a result larger than
// kMemoryBound (it loops once per copy, even of an empty string).
void openString(lua_State* L);
// What page, UI and mini-game scripts get: the restricted base library,
// the guarded "string", "table", "math", "coroutine", "os" with only its clock and date
// functions, and "io" with only "open" and "lines" reading files inside the
// title folder ("type" too). No "debug", no "package".
void openBookLibraries(lua_State* L);

// lua_pcall and lua_resume as calls into a script: the outermost one on a
// state starts a fresh budget, and one that a limit ended is traced. On a
// state not made by newState they are the plain calls.
int pcall(lua_State* L, int nargs, int nresults, int errfunc);
int resume(lua_State* L, int narg);

// Whether a limit is ending the present call into a script of L's state,
// or ended the last one: its error has been traced already (once per
// script), and the callers' own error reports keep quiet about it.
bool stoppedByLimit(lua_State* L);

// What a state made by newState holds and has used (zeros for another state).
struct Usage {
  std::size_t bytes = 0;      // held now
  std::size_t peakBytes = 0;  // the most held at once
  long peakInstructions = 0;  // the most one call ran (with its bytes' charge), to kHookPeriod
};
Usage usage(lua_State* L);

}  // namespace scriptbox
