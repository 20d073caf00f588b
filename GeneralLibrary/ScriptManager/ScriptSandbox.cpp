#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"

#include <lauxlib.h>
#include <lualib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

namespace scriptbox {

namespace {

const char* const kSource = "ScriptManager/ScriptSandbox";

enum class Stop { None, Budget, Memory };

// What one state made by newState counts. Its allocator's user data: every
// thread of the state reaches it through lua_getallocf.
struct Limits {
  std::string name;
  void* stateBlock = nullptr;  // the state's first block, freed last by lua_close
  std::size_t bytes = 0, peakBytes = 0;
  long left = 0;  // instructions left to the present call
  long peakInstructions = 0;
  int depth = 0;  // calls into scripts under way
  Stop stop = Stop::None;
  bool lastStopped = false;  // the last outermost call ended by a limit
  std::string where;  // the script running when a limit stopped it ("file:line")
  std::set<std::string> traced;  // scripts already named in a trace
};

// Bytes a script may have made for the cost of one instruction of its budget.
constexpr std::size_t kBytesPerInstruction = 64;

void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  Limits* l = static_cast<Limits*>(ud);
  const std::size_t old = block ? oldSize : 0;
  if (newSize == 0) {
    std::free(block);
    l->bytes -= old;
    if (block && block == l->stateBlock) delete l;  // lua_close is done with it
    return nullptr;
  }
  // Only growth while a script runs is refused: the engine's own pushes
  // between calls are not protected, and a refusal there would end the title.
  if (newSize > old && l->depth > 0 && l->bytes - old + newSize > kMemoryBound) {
    if (l->stop == Stop::None) l->stop = Stop::Memory;
    return nullptr;
  }
  void* p = std::realloc(block, newSize);
  if (!p) return nullptr;
  // What a script makes in C (a long string repeated or joined, a table
  // grown) is work its instructions do not show: each growth while a script
  // runs is charged to its budget, which the next look at it then ends.
  if (newSize > old && l->depth > 0) l->left -= (long)((newSize - old) / kBytesPerInstruction);
  if (!l->stateBlock) l->stateBlock = p;
  l->bytes = l->bytes - old + newSize;
  if (l->bytes > l->peakBytes) l->peakBytes = l->bytes;
  return p;
}

Limits* limitsOf(lua_State* L) {
  void* ud = nullptr;
  return lua_getallocf(L, &ud) == allocate ? static_cast<Limits*>(ud) : nullptr;
}

int panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", msg ? msg : "?");
  return 0;
}

const char* reason(Stop stop) {
  return stop == Stop::Budget ? "ran past its instruction budget" : "needed more than its memory bound";
}

// Called every kHookPeriod instructions of each thread (every instruction
// once a limit has stopped the call, so that no pcall of the script's own
// can keep it going).
void countHook(lua_State* L, lua_Debug* ar) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    const int ran = lua_gethookcount(L);
    if (ran != kHookPeriod) lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
    l->left -= ran;
    if (l->left > 0) return;
    l->stop = Stop::Budget;
  }
  if (l->where.empty() && lua_getinfo(L, "Sl", ar)) {
    l->where = ar->short_src;
    if (ar->currentline > 0) l->where += ":" + std::to_string(ar->currentline);
  }
  lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
  lua_pushfstring(L, "%s: stopped: it %s", l->where.c_str(), reason(l->stop));
  lua_error(L);
}

// The script a call starts (the function at `index`, or with 0 the one a
// suspended thread stopped in): its file, for a trace when a limit stops it
// before any instruction of its own names where it was.
std::string calleeName(lua_State* L, int index) {
  lua_Debug ar;
  if (index == 0) {
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "S", &ar)) return "?";
    return ar.short_src;
  }
  lua_pushvalue(L, index);
  if (!lua_getinfo(L, ">S", &ar)) return "?";
  return ar.short_src;
}

int collect(lua_State* L) {
  lua_gc(L, LUA_GCRESTART, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// One call into a script: the outermost starts the budget, and its end
// traces a stop once per script.
class Call {
public:
  Call(lua_State* L, int functionIndex) : L(L), l(limitsOf(L)) {
    if (!l || l->depth++ > 0) return;
    outermost = true;
    callee = calleeName(L, functionIndex);
    l->left = kCallBudget;
    l->stop = Stop::None;
    l->lastStopped = false;
    l->where.clear();
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
  }
  ~Call() {
    if (!l) return;
    --l->depth;
    if (!outermost) return;
    const long ran = kCallBudget - l->left;
    if (ran > l->peakInstructions && l->stop == Stop::None) l->peakInstructions = ran;
    if (l->stop == Stop::None) return;
    l->lastStopped = true;
    const int top = lua_gettop(L);
    const std::string script = l->where.empty() ? callee : l->where.substr(0, l->where.rfind(':'));
    if (l->traced.insert(script).second)
      GE_TRACE(kSource, "script %s stopped (%s state): it %s (%ld instructions a call, %lu bytes a state)",
               (l->where.empty() ? callee : l->where).c_str(), l->name.c_str(), reason(l->stop), kCallBudget,
               (unsigned long)kMemoryBound);
    if (l->stop == Stop::Memory) {
      // What the stopped call made and no longer holds goes now; a script
      // that stopped the collector has it started again. Protected: a
      // finaliser may raise.
      lua_cpcall(L, collect, nullptr);
      lua_settop(L, top);
    }
    l->stop = Stop::None;
  }

private:
  lua_State* L;
  Limits* l;
  bool outermost = false;
  std::string callee;
};

// ---- libraries -----------------------------------------------------------------

void openLib(lua_State* L, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

// Replaces the global table `name` by one holding only `keep` of its
// fields; what else the library had stays out of the scripts' reach.
void keepOnly(lua_State* L, const char* name, std::initializer_list<const char*> keep) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  lua_newtable(L);
  for (const char* field : keep) {
    lua_getfield(L, -2, field);
    lua_setfield(L, -2, field);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, name);
  lua_pop(L, 1);
}

bool readMode(const char* mode) { return std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0; }

// The path argument of a file function when a script may read it: a
// regular file inside the title folder. Else a trace names the file.
bool readablePath(lua_State* L, std::string& path) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  path.assign(text, size);
  struct stat st;
  if (std::strlen(text) == size && luasource::insideTitleFolder(path) && ::stat(path.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode))
    return true;
  GE_TRACE(kSource, "script file access refused: %.200s (not a file inside the title folder)", text);
  return false;
}

// io.open(path [, mode]): reading only, inside the title folder. The
// library's own open is the upvalue.
int ioOpen(lua_State* L) {
  const char* mode = luaL_optstring(L, 2, "r");
  std::string path;
  if (!readMode(mode) || !readablePath(L, path)) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s: refused (scripts only read files inside the title folder)", lua_tostring(L, 1));
    return 2;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushlstring(L, path.data(), path.size());
  lua_pushstring(L, mode);
  lua_call(L, 2, 2);
  return 2;
}

// io.lines(path): a file inside the title folder (never the standard input).
int ioLines(lua_State* L) {
  std::string path;
  if (!readablePath(L, path))
    return luaL_error(L, "%s: refused (scripts only read files inside the title folder)", lua_tostring(L, 1));
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushlstring(L, path.data(), path.size());
  lua_call(L, 1, 1);
  return 1;
}

void openIo(lua_State* L) {
  openLib(L, luaopen_io, LUA_IOLIBNAME);
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
  lua_newtable(L);
  lua_getfield(L, -2, "open");
  lua_pushcclosure(L, ioOpen, 1);
  lua_setfield(L, -2, "open");
  lua_getfield(L, -2, "lines");
  lua_pushcclosure(L, ioLines, 1);
  lua_setfield(L, -2, "lines");
  lua_getfield(L, -2, "type");
  lua_setfield(L, -2, "type");
  lua_setfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
  lua_pop(L, 1);
}

// The string functions that work in C, out of the budget's sight: a
// pattern's matcher recurses once per item, and "rep" loops once per copy
// even of an empty string. Each wrapper checks its arguments and calls the
// library's own function (its upvalue).
int callLibraryFunction(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int patternFunction(lua_State* L) {
  std::size_t size = 0;
  if (lua_type(L, 2) == LUA_TSTRING && (lua_tolstring(L, 2, &size), size > kMaxPatternBytes))
    return luaL_error(L, "a pattern of %d bytes (at most %d)", (int)std::min<std::size_t>(size, 1u << 30),
                      (int)kMaxPatternBytes);
  return callLibraryFunction(L);
}

int repFunction(lua_State* L) {
  std::size_t size = 0;
  luaL_checklstring(L, 1, &size);
  const lua_Number copies = luaL_checknumber(L, 2);
  if (copies > 0 && copies * lua_Number(size > 0 ? size : 1) > lua_Number(kMemoryBound))
    return luaL_error(L, "string.rep: more than %d bytes", (int)kMemoryBound);
  return callLibraryFunction(L);
}

void guardStringLibrary(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  for (const char* name : {"find", "match", "gmatch", "gsub"}) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, patternFunction, 1);
    lua_setfield(L, -2, name);
  }
  lua_getfield(L, -1, "rep");
  lua_pushcclosure(L, repFunction, 1);
  lua_setfield(L, -2, "rep");
  lua_pop(L, 1);
}

}  // namespace

void openString(lua_State* L) {
  openLib(L, luaopen_string, LUA_STRLIBNAME);
  guardStringLibrary(L);
}

lua_State* newState(const char* name) {
  Limits* l = new Limits;
  l->name = name ? name : "?";
  lua_State* L = lua_newstate(allocate, l);
  if (!L) {
    delete l;
    return nullptr;
  }
  lua_atpanic(L, panic);
  // Every thread made from this one takes its hook.
  lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
  return L;
}

void openBase(lua_State* L) {
  openLib(L, luaopen_base, "");
  luasource::restrictFileLoaders(L);
  // A proxy's "__gc" would run a script's function with no budget while the
  // collector runs, wherever that is.
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "newproxy");
}

void openBookLibraries(lua_State* L) {
  openBase(L);
  openString(L);
  openLib(L, luaopen_table, LUA_TABLIBNAME);
  openLib(L, luaopen_math, LUA_MATHLIBNAME);
  openLib(L, luaopen_os, LUA_OSLIBNAME);
  keepOnly(L, LUA_OSLIBNAME, {"clock", "date", "difftime", "time"});
  openIo(L);
}

int pcall(lua_State* L, int nargs, int nresults, int errfunc) {
  Call call(L, -(nargs + 1));
  return lua_pcall(L, nargs, nresults, errfunc);
}

int resume(lua_State* L, int narg) {
  // A thread that has not started holds its function at its bottom; a
  // suspended one, where it stopped.
  Call call(L, lua_status(L) == LUA_YIELD ? 0 : -(narg + 1));
  return lua_resume(L, narg);
}

bool stoppedByLimit(lua_State* L) {
  const Limits* l = L ? limitsOf(L) : nullptr;
  return l && (l->stop != Stop::None || (l->depth == 0 && l->lastStopped));
}

Usage usage(lua_State* L) {
  Usage u;
  if (const Limits* l = L ? limitsOf(L) : nullptr) {
    u.bytes = l->bytes;
    u.peakBytes = l->peakBytes;
    u.peakInstructions = l->peakInstructions;
  }
  return u;
}

}  // namespace scriptbox
