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
using detail::overLibraryFunction;
using detail::settleCount;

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

// coroutine.resume: the library's (the upvalue), run in this frame, then
// the coroutine's instructions since its hook last ran counted, so that
// none of a coroutine's goes uncounted when it yields or ends before the
// hook's period.
int settledResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
  if (co) settleCount(co);
  return results;
}

// The function coroutine.wrap gives: the coroutine (upvalue 1) resumed by
// the library's resume (upvalue 2), settled as settledResume does; an error
// raised as the library's wrap raises it (a message gets the position of
// the call).
int settledWrapped(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  const int results = lua_tocfunction(L, lua_upvalueindex(2))(L);
  settleCount(lua_tothread(L, lua_upvalueindex(1)));
  const int flag = lua_gettop(L) - results + 1;
  if (lua_toboolean(L, flag)) return results - 1;
  if (lua_isstring(L, -1)) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// coroutine.wrap: the coroutine made by the library's create (upvalue 1),
// run in this frame, and a settledWrapped over it with the library's resume
// (upvalue 2).
int settledWrap(lua_State* L) {
  lua_tocfunction(L, lua_upvalueindex(1))(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushcclosure(L, settledWrapped, 2);
  return 1;
}

// The coroutine library's resume and wrap replaced by the settled ones.
void settleCoroutines(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_COLIBNAME);
  overLibraryFunction(L, "resume", settledResume);
  lua_getfield(L, -1, "create");
  lua_getfield(L, -2, "resume");
  lua_getupvalue(L, -1, 1);  // the library's own resume
  lua_remove(L, -2);
  lua_pushcclosure(L, settledWrap, 2);
  lua_setfield(L, -2, "wrap");
  lua_pop(L, 1);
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
  settleCoroutines(L);
  bindBounds(L, "");
  bindBounds(L, LUA_COLIBNAME);
}

}  // namespace scriptbox
