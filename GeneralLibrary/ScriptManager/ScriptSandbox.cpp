#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptHookCount.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"
#include "deviceplatform/Kernel.h"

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

// The session's clock in seconds since it began: virtual in a run the
// application manager drives frame by frame, real otherwise.
double sessionSeconds() { return (double)Orvane::Tessel::CKernelHub().GetElapsedTimeAsUSecs() / 1e6; }

bool clockIsVirtual() { return Orvane::Tessel::CKernelHub().IsClockVirtual(); }

// The calendar time a run on the virtual clock starts at (2000-01-01
// 00:00:00 UTC): the same in every run, whatever the day.
constexpr double kVirtualEpoch = 946684800.0;

// Calls the library's own function (the closure's upvalue) with the
// arguments as they stand; its results are returned.
int libraryAnswer(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// The present calendar time on the virtual clock: the virtual epoch plus
// the session's whole seconds.
void pushVirtualTime(lua_State* L) { lua_pushnumber(L, kVirtualEpoch + (double)(long long)sessionSeconds()); }

// os.clock: the process's processor time, or on the virtual clock the
// session's seconds.
int scriptClock(lua_State* L) {
  if (!clockIsVirtual()) return libraryAnswer(L);
  lua_pushnumber(L, sessionSeconds());
  return 1;
}

// os.time: a date given as a table is converted as Lua converts it; the
// present time is the wall clock's, or on the virtual clock its own.
int scriptTime(lua_State* L) {
  if (!clockIsVirtual() || !lua_isnoneornil(L, 1)) return libraryAnswer(L);
  pushVirtualTime(L);
  return 1;
}

// os.date: a time given is formatted as Lua formats it; without one, on the
// virtual clock, the present time of os.time.
int scriptDate(lua_State* L) {
  if (clockIsVirtual() && lua_isnoneornil(L, 2)) {
    lua_settop(L, 1);
    pushVirtualTime(L);
  }
  return libraryAnswer(L);
}

// Puts `fn` in the library's place of `name`, the library's own function
// as its upvalue.
void wrapOs(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getglobal(L, LUA_OSLIBNAME);
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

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
  // On the virtual clock what a script reads of time follows that clock
  // alone, so the same input gives the same frames on any machine.
  wrapOs(L, "clock", scriptClock);
  wrapOs(L, "time", scriptTime);
  wrapOs(L, "date", scriptDate);
  bindBounds(L, LUA_OSLIBNAME);
  openScriptIo(L);
  bindBounds(L, LUA_IOLIBNAME);
  bindBounds(L, "file");
}

}  // namespace scriptbox
