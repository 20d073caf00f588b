#pragma once
// The string library scripts get.
#include <lua.h>

namespace scriptbox {

// The string library, with "find", "match", "gmatch" and "gsub" (and the
// older "gfind") matching through our own matcher (ScriptPattern.h), which
// counts its steps against the budget, and refusing a pattern longer than
// kMaxPatternBytes (a plain search, which does not recurse, takes a needle
// of any length); "rep" refuses a result larger than kMemoryBound. Each
// function is charged by its row of the table of bounds.
void openString(lua_State* L);

}  // namespace scriptbox
