#pragma once
// The string library's matching functions ("find", "match", "gmatch",
// "gsub") with our own matcher of Lua's pattern language, as the language's
// manual gives it for this Lua. The library's matcher backtracks in C for as
// long as a pattern asks, out of the instruction budget's sight; this one
// charges its steps to the call's budget (scriptbox::charge), so a pattern
// that would backtrack for minutes ends the call within its bound.
#include <lua.h>

namespace scriptpattern {

// Matcher steps counted as one instruction of a call's budget.
constexpr long kStepsPerInstruction = 1;

int find(lua_State* L);
int match(lua_State* L);
int gmatch(lua_State* L);
int gsub(lua_State* L);

}  // namespace scriptpattern
