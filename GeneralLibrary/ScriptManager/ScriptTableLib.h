#pragma once
// The table library scripts get.
#include <lua.h>

namespace scriptbox {

// The table library, each function charged by its row of the table of
// bounds for the elements it may touch; "maxn", "foreach" and "foreachi"
// are ours, charging each element as they go.
void openTable(lua_State* L);

}  // namespace scriptbox
