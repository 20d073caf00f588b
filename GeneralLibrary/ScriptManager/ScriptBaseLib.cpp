#include "GeneralLibrary/ScriptManager/ScriptBaseLib.h"

#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptBinding.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <lauxlib.h>
#include <lualib.h>

namespace scriptbox {

using detail::bindBounds;
using detail::openLib;

namespace {

// xpcall's handler runs under the call's limits like any other script code;
// for an error a limit raised (in the hook, where no hook runs) it does not
// run at all, and the error goes on as it is. The script's handler is the
// upvalue.
int xpcallHandler(lua_State* L) {
  if (stoppedByLimit(L)) return 1;
  if (!lua_isfunction(L, lua_upvalueindex(1))) {
    lua_pushliteral(L, "error in error handling");
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, -2);
  lua_call(L, 1, 1);
  return 1;
}

int guardedXpcall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_pushcclosure(L, xpcallHandler, 1);  // takes the script's handler
  lua_insert(L, 1);
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);
}

}  // namespace

void openBase(lua_State* L) {
  openLib(L, luaopen_base, "");
  luasource::restrictFileLoaders(L);
  // A proxy's "__gc" would run a script's function with no budget while the
  // collector runs, wherever that is.
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "newproxy");
  // Nor may a finaliser be written into the engine's class tables.
  lua_pushcfunction(L, lua_tinker::guarded_rawset);
  lua_setfield(L, LUA_GLOBALSINDEX, "rawset");
  lua_pushcfunction(L, guardedXpcall);
  lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
  bindBounds(L, "");
  bindBounds(L, LUA_COLIBNAME);
}

}  // namespace scriptbox
