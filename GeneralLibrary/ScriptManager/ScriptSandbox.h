#pragma once
// Scripts are content: a page, UI or mini-game script may be damaged or
// hostile. The title's Lua states are made here, each under the bounds of
// ScriptLimits.h, by the parts beside this file:
// - ScriptAllocator: a state's memory, bounded while a script runs, each
//   block owned by the script it was made for;
// - ScriptClock and ScriptBudget: each call from the engine into a script
//   (pcall, resume, protectedCall) counted in instructions, work in C
//   included (charge), and in the thread's processor time; a call a limit
//   ends is traced once per script, naming it;
// - ScriptBounds: the one table of bounds, pricing every function a script
//   can reach, and ScriptPrices, the prices;
// - ScriptBinding: each such function bound to its row (bindEngineBounds
//   for the engine's), one with no row taken away;
// - ScriptBaseLib, ScriptStringLib, ScriptTableLib and ScriptIo: the
//   libraries a book's scripts use, without a shell, native libraries or
//   precompiled chunks, with files read only beneath the title folder
//   through the door, and with no way to set a finaliser (which Lua would
//   run with no hook) on an engine object (its class table takes no
//   "__gc") or a file handle (its metatable is out of reach).
// What scripts make the title keep is counted by the ledger
// (ScriptLedger.h). Callers include this header for all of it.
#include <lua.h>

#include <cstddef>

#include "GeneralLibrary/ScriptManager/ScriptBaseLib.h"
#include "GeneralLibrary/ScriptManager/ScriptBinding.h"
#include "GeneralLibrary/ScriptManager/ScriptBounds.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptClock.h"
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"
#include "GeneralLibrary/ScriptManager/ScriptStringLib.h"
#include "GeneralLibrary/ScriptManager/ScriptTableLib.h"

namespace scriptbox {

// A new state under the limits, with no library open; `name` names it in
// traces. Close it with lua_close, like any other. When `bytesHeld` is
// given, the allocator keeps the state's bytes there too. What the engine
// sets up in it is not collected until the first call into a script.
lua_State* newState(const char* name, std::size_t* bytesHeld = nullptr);

// The math library, each function charged by its row.
void openMath(lua_State* L);
// What page, UI and mini-game scripts get: the restricted base library
// with "coroutine", the guarded "string", "table" (its sorting and moving
// functions charged), "math", "os" with only its clock and date functions
// (on the session's virtual clock these read that clock: "clock" its
// seconds, "time" and "date" without a time 2000-01-01 00:00:00 UTC plus its
// whole seconds; on a real clock they are Lua's),
// and "io" with only "open" and "lines" reading files beneath the title
// folder ("type" too; ScriptIo.h): "open" takes the modes "r", "rb" and
// "rt" and refuses every other, named. No "debug", no "package" (so no
// "require"). Every function these hold, and a file handle's methods, is
// charged by the table of bounds.
void openBookLibraries(lua_State* L);

}  // namespace scriptbox
