#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptHookCount.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cstdio>

namespace scriptbox {

using detail::bindBounds;
using detail::keepOnly;
using detail::Limits;
using detail::openLib;

namespace {

// A hook period for nothing but finding the count in the thread's record.
constexpr int kProbePeriod = 0x2f1d3b;

int panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", msg ? msg : "?");
  return 0;
}

}  // namespace

lua_State* newState(const char* name, std::size_t* bytesHeld) {
  Limits* l = new Limits;
  l->name = name ? name : "?";
  l->bytesHeld = bytesHeld;
  lua_State* L = lua_newstate(detail::allocate, l);
  if (!L) {
    delete l;
    return nullptr;
  }
  lua_atpanic(L, panic);
  // Whether the hook's count left can be read: set with a period no other
  // field of the thread's record holds, then with its own.
  lua_sethook(L, detail::countHook, LUA_MASKCOUNT, kProbePeriod);
  l->countsExactly = detail::hookCountReadable(L);
  if (!l->countsExactly)
    GE_TRACE("ScriptManager/ScriptSandbox",
             "the %s state counts its calls' instructions in whole hook periods: this Lua's thread record is not "
             "laid out as read",
             l->name.c_str());
  // Every thread made from this one takes its hook.
  lua_sethook(L, detail::countHook, LUA_MASKCOUNT, kHookPeriod);
  // What the engine sets up in a new state (libraries, classes, the first
  // files compiled) stays: collecting while it grows would walk it again and
  // again for no garbage. The collector runs from the first call into a
  // script on, which is where garbage is made.
  lua_gc(L, LUA_GCSTOP, 0);
  return L;
}

void openMath(lua_State* L) {
  openLib(L, luaopen_math, LUA_MATHLIBNAME);
  bindBounds(L, LUA_MATHLIBNAME);
}

void openBookLibraries(lua_State* L) {
  openBase(L);
  openString(L);
  openTable(L);
  openMath(L);
  openLib(L, luaopen_os, LUA_OSLIBNAME);
  keepOnly(L, LUA_OSLIBNAME, {"clock", "date", "difftime", "time"});
  bindBounds(L, LUA_OSLIBNAME);
  openScriptIo(L);
  bindBounds(L, LUA_IOLIBNAME);
  bindBounds(L, "file");
}

}  // namespace scriptbox
