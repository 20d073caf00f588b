#include "GeneralLibrary/ScriptManager/ScriptTableLib.h"

#include "GeneralLibrary/ScriptManager/ScriptBinding.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"

#include <lauxlib.h>
#include <lualib.h>

namespace scriptbox {

namespace {

// table.maxn walks every key, the hash part too: counted as it goes.
int maxn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_Number most = 0;
  long seen = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) > most) most = lua_tonumber(L, -1);
    if (++seen % 256 == 0) charge(L, 256);
  }
  charge(L, seen % 256);
  lua_pushnumber(L, most);
  return 1;
}

// table.foreach(t, f) and table.foreachi(t, f), as the library has them,
// each element charged as it is visited.
int foreach(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    charge(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
  }
  return 0;
}

int foreachi(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int n = toCInt(lua_Integer(lua_objlen(L, 1)));
  luaL_checktype(L, 2, LUA_TFUNCTION);
  for (int i = 1; i <= n; ++i) {
    charge(L, 1);
    lua_pushvalue(L, 2);
    lua_pushinteger(L, i);
    lua_rawgeti(L, 1, i);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

// table.concat, the library's (its upvalue), its result charged once: a
// new one by the allocator as it is made, one the state already holds by
// its bytes (chargeResult); its row prices only its elements and separators.
int concat(lua_State* L) {
  const std::size_t before = stateBytes(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  chargeResult(L, before);
  return 1;
}

void installTableFunctions(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
  detail::overLibraryFunction(L, "concat", concat);
  const luaL_Reg own[] = {{"maxn", maxn}, {"foreach", foreach}, {"foreachi", foreachi}};
  for (const luaL_Reg& r : own) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
  lua_pop(L, 1);
}

}  // namespace

void openTable(lua_State* L) {
  detail::openLib(L, luaopen_table, LUA_TABLIBNAME);
  installTableFunctions(L);
  detail::bindBounds(L, LUA_TABLIBNAME);
}

}  // namespace scriptbox
