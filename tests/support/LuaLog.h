#pragma once
// Test scripts record their callbacks by appending strings to a global Lua
// table "log"; this takes them out and starts a new table.
#include <lauxlib.h>

#include <string>
#include <vector>

#include "GeneralLibrary/ScriptManager/lua_tinker.h"

namespace sbtest {

inline std::vector<std::string> takeLuaLog(lua_State* s) {
  std::vector<std::string> out;
  lua_getfield(s, LUA_GLOBALSINDEX, "log");
  const int n = (int)lua_objlen(s, -1);
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(s, -1, i);
    const char* entry = lua_tostring(s, -1);
    out.push_back(entry ? entry : "");
    lua_pop(s, 1);
  }
  lua_pop(s, 1);
  luaL_dostring(s, "log = {}");
  return out;
}

}  // namespace sbtest
