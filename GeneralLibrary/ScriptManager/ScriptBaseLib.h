#pragma once
// The base library scripts get.
#include <lua.h>

namespace scriptbox {

// The base library with its loaders restricted: "loadfile" and "dofile"
// read source text beneath the title folder only (ScriptIo.h), "load" and
// "loadstring" refuse a precompiled chunk; no "require" or "module", no
// "newproxy" (whose "__gc" would run a script's function with no budget);
// "rawset" writes no finaliser into an engine class table; "xpcall" runs
// its handler under the call's limits, and not at all for an error a limit
// raised; "collectgarbage" charges a full collection to the budget. The
// "coroutine" library comes with it, its "resume" and the functions its
// "wrap" makes counting each instruction the coroutine ran as they return
// (settleCount, ScriptBudget.h). Each function is charged by its row of
// the table of bounds.
void openBase(lua_State* L);

}  // namespace scriptbox
