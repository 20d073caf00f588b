#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptPattern.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <lauxlib.h>
#include <lualib.h>
#include <sys/stat.h>
#include <time.h>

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

enum class Stop { None, Budget, Time, Memory };

// What one state made by newState counts. Its allocator's user data: every
// thread of the state reaches it through lua_getallocf.
struct Limits {
  std::string name;
  void* stateBlock = nullptr;  // the state's first block, freed last by lua_close
  std::size_t* bytesHeld = nullptr;  // kept for the state's owner, when given
  std::size_t bytes = 0, peakBytes = 0;
  long left = 0;  // instructions left to the present call
  long peakInstructions = 0;
  long sinceClock = 0;  // instructions charged since the clock was last read
  double started = -1;  // the call's processor time at its first look at the clock, in ms
  int depth = 0;  // calls into scripts under way
  lua_State* running = nullptr;  // the thread of the innermost call
  Stop stop = Stop::None;
  bool lastStopped = false;  // the last outermost call ended by a limit
  std::string where;  // the script running when a limit stopped it ("file:line")
  std::set<std::string> traced;  // scripts already named in a trace
  std::set<std::string> writers;  // scripts already named for opening a file to write
};

// Processor time of the calling thread, in milliseconds. Reading it is a
// system call: it is read only once a call has run kHookPeriod
// instructions, so calls shorter than that never read it.
double threadMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A look at the clock: whether the present call is past its time bound.
bool pastTimeBound(Limits* l) {
  const double now = threadMilliseconds();
  if (l->started < 0) l->started = now;
  return now - l->started > double(kCallTimeBound);
}

// The innermost function of a script on L's stack, as "file:line".
std::string scriptAt(lua_State* L) { return lua_tinker::script_position(L); }

// Bytes a script may have made for the cost of one instruction of its budget.
constexpr std::size_t kBytesPerInstruction = 64;

void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  Limits* l = static_cast<Limits*>(ud);
  const std::size_t old = block ? oldSize : 0;
  if (newSize == 0) {
    std::free(block);
    l->bytes -= old;
    if (l->bytesHeld) *l->bytesHeld = l->bytes;
    if (block && block == l->stateBlock) delete l;  // lua_close is done with it
    return nullptr;
  }
  // Only growth while a script runs is refused: the engine's own pushes
  // between calls are not protected, and a refusal there would end the title.
  if (newSize > old && l->depth > 0 && l->bytes - old + newSize > kMemoryBound) {
    if (l->stop == Stop::None) {
      l->stop = Stop::Memory;
      // Named by the script whose code asked, not by the one the engine called.
      if (l->where.empty()) l->where = scriptAt(l->running);
    }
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
  if (l->bytesHeld) *l->bytesHeld = l->bytes;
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
  switch (stop) {
    case Stop::Budget: return "ran past its instruction budget";
    case Stop::Time: return "ran past its time bound";
    default: return "needed more than its memory bound";
  }
}

void countHook(lua_State* L, lua_Debug* ar);

// Ends the present call: the error names where the script was. From here
// on the hook looks at every instruction, so that no pcall of the script's
// own can keep it going.
[[noreturn]] void stopCall(lua_State* L, Limits* l) {
  if (l->where.empty()) l->where = scriptAt(L);
  lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
  lua_pushfstring(L, "%s: stopped: it %s", l->where.c_str(), reason(l->stop));
  lua_error(L);
  std::abort();  // lua_error does not return
}

// Called every kHookPeriod instructions of each thread (every instruction
// once a limit has stopped the call).
void countHook(lua_State* L, lua_Debug*) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    const int ran = lua_gethookcount(L);
    if (ran != kHookPeriod) lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
    l->left -= ran;
    l->sinceClock = 0;
    if (l->left <= 0)
      l->stop = Stop::Budget;
    else if (pastTimeBound(l))
      l->stop = Stop::Time;
    else
      return;
  }
  stopCall(L, l);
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
    if (!l) return;
    outer = l->running;
    l->running = L;
    if (l->depth++ > 0) return;
    outermost = true;
    callee = calleeName(L, functionIndex);
    l->left = kCallBudget;
    l->sinceClock = 0;
    l->started = -1;
    l->stop = Stop::None;
    l->lastStopped = false;
    l->where.clear();
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
  }
  ~Call() {
    if (!l) return;
    --l->depth;
    l->running = outer;
    if (!outermost) return;
    const long ran = kCallBudget - l->left;
    if (ran > l->peakInstructions && l->stop == Stop::None) l->peakInstructions = ran;
    if (l->stop == Stop::None) return;
    l->lastStopped = true;
    const int top = lua_gettop(L);
    const std::string script = l->where.empty() ? callee : l->where.substr(0, l->where.rfind(':'));
    if (l->traced.insert(script).second)
      GE_TRACE(kSource,
               "script %s stopped (%s state): it %s (%ld instructions and %ld ms a call, %lu bytes a state)",
               (l->where.empty() ? callee : l->where).c_str(), l->name.c_str(), reason(l->stop), kCallBudget,
               kCallTimeBound, (unsigned long)kMemoryBound);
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
  lua_State* outer = nullptr;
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
  if (!readMode(mode)) {
    // Said once for each script that tries.
    Limits* l = limitsOf(L);
    const std::string script = scriptAt(L);
    const std::string file = script.substr(0, script.rfind(':'));
    if (!l || l->writers.insert(file).second)
      GE_TRACE(kSource, "script %s: opening %.200s with mode \"%.8s\" refused (scripts only read files)",
               script.empty() ? "?" : script.c_str(), luaL_checkstring(L, 1), mode);
  }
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

// A file handle's metatable, out of the scripts' reach: getmetatable gives
// false.
void lockFileMetatable(lua_State* L) {
  luaL_getmetatable(L, LUA_FILEHANDLE);
  if (lua_istable(L, -1)) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
  }
  lua_pop(L, 1);
}

void openIo(lua_State* L) {
  openLib(L, luaopen_io, LUA_IOLIBNAME);
  lockFileMetatable(L);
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

// The library's own function (the wrapper's upvalue) with the wrapper's arguments.
int callLibraryFunction(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// The matching functions: our matcher counts its steps against the budget;
// the pattern's length bounds how deep it recurses (once per item).
template <lua_CFunction matcher>
int patternFunction(lua_State* L) {
  std::size_t size = 0;
  if (lua_type(L, 2) == LUA_TSTRING && (lua_tolstring(L, 2, &size), size > kMaxPatternBytes))
    return luaL_error(L, "a pattern of %d bytes (at most %d)", (int)std::min<std::size_t>(size, 1u << 30),
                      (int)kMaxPatternBytes);
  return matcher(L);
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
  const luaL_Reg matchers[] = {{"find", patternFunction<scriptpattern::find>},
                               {"match", patternFunction<scriptpattern::match>},
                               {"gmatch", patternFunction<scriptpattern::gmatch>},
                               {"gsub", patternFunction<scriptpattern::gsub>}};
  for (const luaL_Reg& r : matchers) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
  lua_getfield(L, -1, "rep");
  lua_pushcclosure(L, repFunction, 1);
  lua_setfield(L, -2, "rep");
  lua_pop(L, 1);
}

// The table functions whose work in C grows with the table: each element
// they may move or compare is charged as an instruction before they run.
long tableLength(lua_State* L) { return lua_type(L, 1) == LUA_TTABLE ? (long)lua_objlen(L, 1) : 0; }

int sortCharged(lua_State* L) {
  const long n = tableLength(L);
  long steps = n;
  for (long k = n; k > 1; k >>= 1) steps += n;  // n log n comparisons
  charge(L, steps);
  return callLibraryFunction(L);
}

int lengthCharged(lua_State* L) {
  charge(L, tableLength(L) + 1);
  return callLibraryFunction(L);
}

// table.maxn walks every key, the hash part too: counted as it goes.
int maxnCharged(lua_State* L) {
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

void guardTableLibrary(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
  const luaL_Reg charged[] = {{"sort", sortCharged},       {"insert", lengthCharged},   {"remove", lengthCharged},
                              {"concat", lengthCharged},   {"foreach", lengthCharged},  {"foreachi", lengthCharged}};
  for (const luaL_Reg& r : charged) {
    lua_getfield(L, -1, r.name);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushcclosure(L, r.func, 1);
    lua_setfield(L, -2, r.name);
  }
  lua_pushcfunction(L, maxnCharged);
  lua_setfield(L, -2, "maxn");
  lua_pop(L, 1);
}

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

// collectgarbage: a full collection walks the whole state.
int collectCharged(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0)
    if (const Limits* l = limitsOf(L)) charge(L, (long)(l->bytes / kBytesPerInstruction));
  return callLibraryFunction(L);
}


}  // namespace

void openTable(lua_State* L) {
  openLib(L, luaopen_table, LUA_TABLIBNAME);
  guardTableLibrary(L);
}

void openString(lua_State* L) {
  openLib(L, luaopen_string, LUA_STRLIBNAME);
  guardStringLibrary(L);
}

lua_State* newState(const char* name, std::size_t* bytesHeld) {
  Limits* l = new Limits;
  l->name = name ? name : "?";
  l->bytesHeld = bytesHeld;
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
  // Nor may a finaliser be written into the engine's class tables.
  lua_pushcfunction(L, lua_tinker::guarded_rawset);
  lua_setfield(L, LUA_GLOBALSINDEX, "rawset");
  lua_pushcfunction(L, guardedXpcall);
  lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
  lua_getfield(L, LUA_GLOBALSINDEX, "collectgarbage");
  lua_pushcclosure(L, collectCharged, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "collectgarbage");
}

void openBookLibraries(lua_State* L) {
  openBase(L);
  openString(L);
  openTable(L);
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

int protectedCall(lua_State* L, lua_CFunction f, void* ud, int nresults) {
  lua_pushcfunction(L, f);
  lua_pushlightuserdata(L, ud);
  return pcall(L, 1, nresults, 0);
}

void charge(lua_State* L, long instructions) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    l->left -= instructions;
    l->sinceClock += instructions;
    if (l->left <= 0) {
      l->stop = Stop::Budget;
    } else if (l->sinceClock >= kHookPeriod) {
      l->sinceClock = 0;
      if (pastTimeBound(l)) l->stop = Stop::Time;
    }
    if (l->stop == Stop::None) return;
  }
  stopCall(L, l);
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
