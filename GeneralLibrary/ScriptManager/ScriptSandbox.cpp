#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"
#include "deviceplatform/Kernel.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"
#include "GeneralLibrary/ScriptManager/ScriptPattern.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <lauxlib.h>
#include <lualib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scriptbox {

namespace {

const char* const kSource = "ScriptManager/ScriptSandbox";

enum class Stop { None, Budget, Time, Memory };

// One call into a script under way: the thread it runs on, and the levels
// that thread's stack held when it began. A script's call that makes the
// engine call another script on the same thread (a page turned from a
// film's handler runs the HUD's script) has its own frames below those.
struct CallFrame {
  lua_State* thread;
  int levels;  // counted only for a call on the thread of the one around it
};

// The scripts whose calls made what a state holds: each block the allocator
// gives carries the one it was made for (or last grown for), so that a
// memory stop can name the script that made the memory grow, not the one
// that came next and asked for a few bytes more.
struct alignas(16) BlockHead {
  std::uint32_t owner;
};
// Distinct scripts kept apart; past it, they share the last one ("other
// scripts"), so that a script naming chunks of its own cannot grow the table.
constexpr std::size_t kMostOwners = 256;

// What one state made by newState counts. Its allocator's user data: every
// thread of the state reaches it through lua_getallocf.
struct Limits {
  std::string name;
  void* stateBlock = nullptr;  // the state's first block, freed last by lua_close
  std::size_t* bytesHeld = nullptr;  // kept for the state's owner, when given
  std::size_t bytes = 0, peakBytes = 0;
  long left = 0;  // instructions left to the present call
  long peakInstructions = 0;
  double timeBound = kCallTimeBound;  // the present call's, in ms (callTimeBound when it started)
  double startedWall = 0, startedThread = 0;  // the clocks when the present call started, in ms
  double inAllocator = 0;  // of the present call's time, what the C library's allocator took, in ms
  double threadLookAt = 0;  // the wall clock before which the thread's time cannot reach the bound, in ms
  long threadClockReads = 0;  // of the thread's processor clock, ever (system calls)
  int depth = 0;  // calls into scripts under way
  lua_State* running = nullptr;  // the thread of the innermost call
  std::vector<CallFrame> calls;  // the calls under way, the outermost first
  Stop stop = Stop::None;
  bool lastStopped = false;  // the last outermost call ended by a limit
  bool settingUp = true;  // no call into a script yet: the collector waits (newState)
  // When a limit stopped the present call: what the trace says of where
  // ("file:line (through file:line)"), and the script it names, once.
  std::string where, culprit;
  std::set<std::string> traced;  // scripts already named in a trace
  // The scripts blocks are made for: 0 the engine's own (between calls).
  std::uint32_t owner = 0;
  std::vector<std::string> ownerNames{"the engine"};
  std::vector<std::size_t> ownerBytes{0};
  std::unordered_map<std::string, std::uint32_t> ownerIds;
};

// Processor time the calling thread has spent in its own code (not the
// kernel's: giving memory back, paging), in milliseconds: a system call.
double threadMilliseconds(Limits* l) {
  ++l->threadClockReads;
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec) * 1000.0 + double(u.ru_utime.tv_usec) / 1000.0;
}

// Time since some fixed moment, in milliseconds: read without a system call.
double wallMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void startClocks(Limits* l) {
  l->timeBound = callTimeBound();
  l->startedWall = wallMilliseconds();
  l->startedThread = threadMilliseconds(l);
  l->inAllocator = 0;
  l->threadLookAt = 0;
}

// A look at the clock: whether the present call is past its time bound. The
// thread's processor time is read (a system call) once when the call starts
// and again only when the estimate says the bound may be near: the thread's
// processor time never runs ahead of the wall clock, which is read without
// a system call, so only once the wall clock is past the bound is the
// thread's read again; on a busy machine an honest call is not stopped for
// the time others took.
// Nor is it read again before the wall clock has gone on by what the
// thread's time lacked at the last reading: on a machine whose kernel is
// slow (paging, a sanitizer's allocator) the look would otherwise be a
// system call at every charge, itself the kernel's time.
// Time the C library's allocator takes (a sanitizer's allocator may stop
// for tens of milliseconds to give memory back) is not the script's: what a
// script makes is charged to its budget by the bytes.
// `wall` is a reading of the wall clock just taken; when the thread's clock
// had to be read as well, `wall` is read again after it.
bool pastTimeBound(Limits* l, double& wall) {
  const double bound = l->timeBound;
  if (wall - l->startedWall - l->inAllocator <= bound || wall < l->threadLookAt) return false;
  const double lacking = bound - (threadMilliseconds(l) - l->startedThread - l->inAllocator);
  const double lookedAt = wall;
  wall = wallMilliseconds();
  if (lacking < 0) return true;
  l->threadLookAt = lookedAt + lacking;
  return false;
}

bool pastTimeBound(Limits* l) {
  double wall = wallMilliseconds();
  return pastTimeBound(l, wall);
}

// The innermost function of a script on L's stack, as "file:line".
std::string scriptAt(lua_State* L) { return lua_tinker::script_position(L); }

// The levels L's stack holds (lua_getstack finds each level by walking down
// to it: an exponential search, then a binary one).
int stackLevels(lua_State* L) {
  lua_Debug ar;
  int known = 0, step = 1;  // levels below `known` are there
  while (lua_getstack(L, known + step - 1, &ar)) {
    known += step;
    step *= 2;
  }
  int low = known, high = known + step - 1;  // level `high` is not there
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (lua_getstack(L, mid, &ar))
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// The innermost function of a script among the levels `from` to `to` of
// L's stack, as "file:line"; "" when none of them is a script's.
std::string positionIn(lua_State* L, int from, int to) {
  lua_Debug ar;
  for (int level = from; level <= to && lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.what[0] == 'C' || ar.what[0] == 't') continue;
    std::string where = ar.short_src;
    if (ar.currentline > 0) where += ":" + std::to_string(ar.currentline);
    return where;
  }
  return std::string();
}

// Where each call under way stands, the outermost first, when a limit
// stops the present one found on `L` (the thread that met it): the script
// whose call spent the bound is the outermost call's (at its own position,
// where it called the engine), and the calls the engine made for it, each
// at its own, are the chain it came through:
// "Book/Media.lua:4 (through UI/HUD.lua:33)".
void nameCulprit(Limits* l, lua_State* L) {
  std::vector<std::string> positions;
  const std::size_t n = l->calls.size();
  for (std::size_t i = 0; i < n; ++i) {
    lua_State* T = l->calls[i].thread;
    std::string at;
    // The innermost call: where the thread that met the limit is (a
    // coroutine of the script's own, say).
    if (i + 1 == n && L && L != T) at = positionIn(L, 0, INT_MAX);
    if (at.empty()) {
      const bool calledOnSame = i + 1 < n && l->calls[i + 1].thread == T;
      const bool onCallersThread = i > 0 && l->calls[i - 1].thread == T;
      int from = 0, to = INT_MAX;
      if (calledOnSame || onCallersThread) {
        const int levels = stackLevels(T);
        if (calledOnSame) from = levels - l->calls[i + 1].levels;
        if (onCallersThread) to = levels - l->calls[i].levels - 1;
      }
      at = positionIn(T, from, to);
    }
    if (!at.empty() && (positions.empty() || positions.back() != at)) positions.push_back(at);
  }
  if (positions.empty() && L) positions.push_back(scriptAt(L));
  if (positions.empty()) return;
  l->where = positions[0];
  l->culprit = positions[0].substr(0, positions[0].rfind(':'));
  for (std::size_t i = 1; i < positions.size(); ++i)
    l->where += (i == 1 ? " (through " : ", ") + positions[i] + (i + 1 == positions.size() ? ")" : "");
}

// The owner of the blocks made for the script `file`.
std::uint32_t ownerOf(Limits* l, const char* file) {
  if (l->ownerNames[l->owner] == file) return l->owner;
  const auto found = l->ownerIds.find(file);
  if (found != l->ownerIds.end()) return found->second;
  if (l->ownerNames.size() >= kMostOwners) return std::uint32_t(kMostOwners - 1);
  const std::uint32_t id = std::uint32_t(l->ownerNames.size());
  l->ownerNames.push_back(l->ownerNames.size() + 1 == kMostOwners ? "other scripts" : file);
  l->ownerBytes.push_back(0);
  l->ownerIds.emplace(file, id);
  return id;
}

// A memory stop: the script whose calls made the most of what the state
// holds is the culprit. When that is not the present call's, the trace
// names it, and where the present call asked for more.
void nameMemoryCulprit(Limits* l, lua_State* L) {
  nameCulprit(l, L);
  std::uint32_t most = 0;
  for (std::uint32_t i = 1; i < l->ownerBytes.size(); ++i)
    if (l->ownerBytes[i] > l->ownerBytes[most] || most == 0) most = i;
  if (most == 0 || most == l->owner || l->ownerBytes[most] <= l->ownerBytes[l->owner]) return;
  const std::string asked = l->where.empty() ? std::string("a script") : l->where;
  l->culprit = l->ownerNames[most];
  l->where = l->culprit + " (its calls hold " + std::to_string(l->ownerBytes[most]) + " bytes; " + asked +
             " asked for more)";
}

// The largest growth given once a limit has stopped the call: room for its
// error message, not for work.
constexpr std::size_t kBlockAfterStop = 1024;

void countHook(lua_State* L, lua_Debug* ar);

void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  Limits* l = static_cast<Limits*>(ud);
  const std::size_t old = block ? oldSize : 0;
  BlockHead* head = block ? static_cast<BlockHead*>(block) - 1 : nullptr;
  if (newSize == 0) {
    if (head) l->ownerBytes[head->owner] -= old;
    if (l->depth > 0) {
      const double from = wallMilliseconds();
      std::free(head);
      l->inAllocator += wallMilliseconds() - from;
    } else {
      std::free(head);
    }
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
      // Named by the script whose calls made the memory grow.
      if (l->where.empty()) nameMemoryCulprit(l, l->running);
    }
    return nullptr;
  }
  // What a script makes in C (a long string repeated or joined, a table
  // grown, source text read) is work its instructions do not show: each
  // growth while a script runs is charged to its budget and looks at the
  // clock. Past either, the growth that found it is refused, which ends the
  // function in C that asked (Lua raises "not enough memory"), and the hook
  // ends the call at the thread's next instruction; after that only the
  // small blocks an error needs are given.
  // One reading of the wall clock serves the look at the time bound and
  // starts the allocator's own time.
  double from = l->depth > 0 ? wallMilliseconds() : 0;
  if (newSize > old && l->depth > 0) {
    l->left -= (long)((newSize - old) / kBytesPerInstruction);
    if (l->stop == Stop::None) {
      if (l->left <= 0)
        l->stop = Stop::Budget;
      else if (pastTimeBound(l, from))
        l->stop = Stop::Time;
      if (l->stop != Stop::None) {
        if (l->where.empty()) nameCulprit(l, l->running);
        if (l->running) lua_sethook(l->running, countHook, LUA_MASKCOUNT, 1);
        return nullptr;
      }
    } else if (newSize - old > kBlockAfterStop) {
      return nullptr;
    }
  }
  void* p = std::realloc(head, sizeof(BlockHead) + newSize);
  if (l->depth > 0) l->inAllocator += wallMilliseconds() - from;
  if (!p) return nullptr;
  BlockHead* made = static_cast<BlockHead*>(p);
  if (head) l->ownerBytes[made->owner] -= old;  // realloc kept the head
  if (newSize > old) made->owner = l->owner;    // grown for the present call's script
  l->ownerBytes[made->owner] += newSize;
  void* given = made + 1;
  if (!l->stateBlock) l->stateBlock = given;
  l->bytes = l->bytes - old + newSize;
  if (l->bytes > l->peakBytes) l->peakBytes = l->bytes;
  if (l->bytesHeld) *l->bytesHeld = l->bytes;
  return given;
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

// Ends the present call: the error names where the script was. From here
// on the hook looks at every instruction, so that no pcall of the script's
// own can keep it going.
[[noreturn]] void stopCall(lua_State* L, Limits* l) {
  if (l->where.empty()) nameCulprit(l, L);
  lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
  lua_pushfstring(L, "%s: stopped: it %s", l->where.empty() ? "?" : l->where.c_str(), reason(l->stop));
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
    if (l->left <= 0)
      l->stop = Stop::Budget;
    else if (pastTimeBound(l))
      l->stop = Stop::Time;
    else {
      // What the outermost call makes from here on is for the script it
      // runs now (the manager's update runs each page's).
      lua_Debug ar;
      if (l->depth == 1 && lua_getstack(L, 0, &ar) && lua_getinfo(L, "S", &ar) && ar.what[0] != 'C')
        l->owner = ownerOf(l, ar.short_src);
      return;
    }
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
// traces a stop once per script, naming the script whose call it was.
class Call {
public:
  Call(lua_State* L, int functionIndex) : L(L), l(limitsOf(L)) {
    if (!l) return;
    outer = l->running;
    l->running = L;
    // A call the engine makes for a script on that script's own thread:
    // where the caller's frames end.
    const bool onCallersThread = l->depth > 0 && !l->calls.empty() && l->calls.back().thread == L;
    l->calls.push_back({L, onCallersThread ? stackLevels(L) : 0});
    if (l->depth++ > 0) return;
    outermost = true;
    if (l->settingUp) {
      l->settingUp = false;
      lua_gc(L, LUA_GCRESTART, 0);
    }
    callee = calleeName(L, functionIndex);
    l->owner = ownerOf(l, callee.c_str());
    l->left = kCallBudget;
    startClocks(l);
    l->stop = Stop::None;
    l->lastStopped = false;
    l->where.clear();
    l->culprit.clear();
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookPeriod);
  }
  ~Call() {
    if (!l) return;
    --l->depth;
    l->running = outer;
    l->calls.pop_back();
    if (!outermost) return;
    l->owner = 0;
    const long ran = kCallBudget - l->left;
    if (ran > l->peakInstructions && l->stop == Stop::None) l->peakInstructions = ran;
    if (l->stop == Stop::None) return;
    l->lastStopped = true;
    const int top = lua_gettop(L);
    const std::string& where = l->where.empty() ? callee : l->where;
    const std::string& script = l->culprit.empty() ? callee : l->culprit;
    if (l->traced.insert(script).second)
      GE_TRACE(kSource,
               "script %s stopped (%s state): it %s (%ld instructions and %ld ms a call, %lu bytes a state)",
               where.c_str(), l->name.c_str(), reason(l->stop), kCallBudget, (long)l->timeBound,
               (unsigned long)kMemoryBound);
    // What the stopped call made and no longer holds goes now (a call that
    // grows may meet its time bound before its memory bound); a script
    // that stopped the collector has it started again. Protected: a
    // finaliser may raise.
    lua_cpcall(L, collect, nullptr);
    lua_settop(L, top);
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

// The matching functions: our matcher counts its steps against the budget;
// the pattern's length bounds how deep it recurses (once per item). A plain
// search ("find" with its fourth argument true, or a pattern with no special
// byte) does not recurse: its needle may be of any length.
template <lua_CFunction matcher, bool mayBePlain>
int patternFunction(lua_State* L) {
  std::size_t size = 0;
  if (lua_type(L, 2) != LUA_TSTRING || (lua_tolstring(L, 2, &size), size <= kMaxPatternBytes)) return matcher(L);
  const char* p = lua_tostring(L, 2);
  if (mayBePlain && (lua_toboolean(L, 4) || std::strpbrk(p, "^$*+?.([%-") == nullptr)) return matcher(L);
  return luaL_error(L, "a pattern of %d bytes (at most %d)", (int)std::min<std::size_t>(size, 1u << 30),
                    (int)kMaxPatternBytes);
}

// string.rep(s, n): n converted as the library converts it (a C int); the
// result made by doubling copies, so its work is its length.
int rep(lua_State* L) {
  std::size_t size = 0;
  const char* s = luaL_checklstring(L, 1, &size);
  const int copies = toCInt(luaL_checkinteger(L, 2));
  if (copies <= 0 || size == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (double(copies) * double(size) > double(kMemoryBound))
    return luaL_error(L, "string.rep: more than %d bytes", (int)kMemoryBound);
  std::string result(s, size);
  const std::size_t total = size * std::size_t(copies);
  result.reserve(total);
  while (result.size() < total) result.append(result, 0, std::min(result.size(), total - result.size()));
  lua_pushlstring(L, result.data(), result.size());
  return 1;
}

void installStringFunctions(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  const luaL_Reg own[] = {{"find", patternFunction<scriptpattern::find, true>},
                          {"match", patternFunction<scriptpattern::match, false>},
                          {"gmatch", patternFunction<scriptpattern::gmatch, false>},
                          {"gsub", patternFunction<scriptpattern::gsub, false>},
                          {"rep", rep}};
  for (const luaL_Reg& r : own) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
  lua_getfield(L, -1, "gfind");
  if (!lua_isnil(L, -1)) {  // the older name of gmatch
    lua_pushcfunction(L, (patternFunction<scriptpattern::gmatch, false>));
    lua_setfield(L, -3, "gfind");
  }
  lua_pop(L, 2);
}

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

void installTableFunctions(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
  const luaL_Reg own[] = {{"maxn", maxn}, {"foreach", foreach}, {"foreachi", foreachi}};
  for (const luaL_Reg& r : own) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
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

// ---- the bounds ------------------------------------------------------------------
// What each function a script can reach costs, in instructions of the
// budget, from its arguments, before it runs. A cost past what is left of
// the budget ends the call (named and traced) without running the function.

// Bytes of the argument at `i` when it is a string (a number is left as it
// is: converting it here would change the library's argument).
std::size_t bytesAt(lua_State* L, int i) {
  std::size_t size = 0;
  if (lua_type(L, i) == LUA_TSTRING) lua_tolstring(L, i, &size);
  return size;
}

// An optional whole number as the library reads it, with `otherwise` for
// anything else (the library then raises its own error).
lua_Integer integerAt(lua_State* L, int i, lua_Integer otherwise) {
  return lua_isnumber(L, i) ? lua_tointeger(L, i) : otherwise;
}

// The same, cut to a C int as the library's luaL_checkint and luaL_optint cut it.
long long intAt(lua_State* L, int i, long long otherwise) {
  return lua_isnumber(L, i) ? (long long)toCInt(lua_tointeger(L, i)) : otherwise;
}

long clampCost(long long work) { return work < 1 ? 1 : work > kCallBudget ? kCallBudget + 1 : long(work); }

long once(lua_State*) { return 1; }
long perArgument(lua_State* L) { return 1 + lua_gettop(L); }
long firstScanned(lua_State* L) { return 1 + long(bytesAt(L, 1) / kScannedBytesPerInstruction); }
long firstScannedOnce(lua_State* L) { return 1 + long(bytesAt(L, 1)); }
long oneSystemCall(lua_State*) { return 1 + kSystemCallInstructions; }
// io.open, io.lines, loadfile, dofile: the path, then the four system calls
// a file takes: its open beneath the title folder, its kind and size asked
// (fstat), its first read and its close (paid here, as a handle collected is
// closed too).
long openCost(lua_State* L) { return firstScanned(L) + 4 * kSystemCallInstructions; }
// os.date: its format, and the C library looking the time zone up again.
long dateCost(lua_State* L) { return firstScannedOnce(L) + kSystemCallInstructions; }

long argumentBytes(lua_State* L) {
  long long work = 1 + lua_gettop(L);
  for (int i = 1; i <= lua_gettop(L); ++i) work += (long long)(bytesAt(L, i) / kBytesPerInstruction);
  return clampCost(work);
}

// unpack(t [, i [, j]]): the library counts its range in a C int, which
// wraps (and then crashes) for a range longer than INT_MAX; refused as the
// library refuses a range too long for the stack.
long unpackCost(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const long long first = toCInt(luaL_optinteger(L, 2, 1));
  const long long last = lua_isnoneornil(L, 3) ? (long long)toCInt(lua_Integer(lua_objlen(L, 1)))
                                               : (long long)toCInt(luaL_checkinteger(L, 3));
  if (first > last) return 1;
  const long long count = last - first + 1;
  if (count >= INT_MAX || !lua_checkstack(L, int(count))) luaL_error(L, "too many results to unpack");
  return clampCost(count);
}

long selectCost(lua_State* L) { return 1 + lua_gettop(L); }

// collectgarbage: a full collection (or a step, which the script may have
// made as large) walks the whole state.
long collectCost(lua_State* L) {
  const char* option = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "collect";
  const Limits* l = limitsOf(L);
  if (l && (lua_isnoneornil(L, 1) || std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0))
    return clampCost((long long)(l->bytes / kBytesPerInstruction));
  return 1;
}

// string.byte(s [, i [, j]]): one value pushed for each byte of its range.
long byteCost(lua_State* L) {
  const long long size = (long long)bytesAt(L, 1);
  long long first = integerAt(L, 2, 1);
  long long last = integerAt(L, 3, first);
  if (first < 0) first += size + 1;
  if (last < 0) last += size + 1;
  if (first < 1) first = 1;
  if (last > size) last = size;
  return clampCost(1 + (last >= first ? last - first + 1 : 0));
}

// string.format: its format gone over a byte at a time, the strings it
// formats copied (or quoted, a byte at a time but within the time bound
// for the longest string the memory bound allows).
long formatCost(lua_State* L) {
  long long work = 1 + lua_gettop(L) + (long long)(bytesAt(L, 1) / kScannedBytesPerInstruction);
  for (int i = 2; i <= lua_gettop(L); ++i) work += (long long)(bytesAt(L, i) / kBytesPerInstruction);
  return clampCost(work);
}

long lengthOf(lua_State* L) { return lua_type(L, 1) == LUA_TTABLE ? toCInt(lua_Integer(lua_objlen(L, 1))) : 0; }

// table.insert(t, [pos,] v): each element from the position to the end
// moves up by one; the library loops from the end down to the position,
// however far below the end it is.
long insertCost(lua_State* L) {
  if (lua_gettop(L) != 3 || !lua_isnumber(L, 2)) return 1;
  const long long end = (long long)lengthOf(L) + 1;
  const long long position = intAt(L, 2, end);
  return clampCost(1 + (end > position ? end - position : 0));
}

// table.remove(t [, pos]): each element past the position moves down by
// one; a position outside 1..#t moves nothing.
long removeCost(lua_State* L) {
  const long long end = lengthOf(L);
  const long long position = intAt(L, 2, end);
  return clampCost(1 + (position >= 1 && position <= end ? end - position : 0));
}

// table.concat(t [, sep [, i [, j]]]): each element of the range, but no
// further than the first missing one (the library's error there).
long concatCost(lua_State* L) {
  const long long n = lengthOf(L);
  const long long first = intAt(L, 3, 1);
  const long long last = intAt(L, 4, n);
  if (last < first) return 1;
  long long count = last - first + 1;
  if (first <= n + 1) count = std::min(count, n + 2 - first);
  return clampCost(1 + count + count * (long long)(bytesAt(L, 2) / kBytesPerInstruction));
}

// table.sort: n log n comparisons (each one a function a script can reach
// is charged for itself as well).
long sortCost(lua_State* L) {
  const long long n = lengthOf(L);
  long long steps = n;
  for (long long k = n; k > 1; k >>= 1) steps += n;
  return clampCost(1 + steps);
}

// file:read(...): for each format, the bytes it may read: a count of
// them, all that is left ("*a"), or, for a number ("*n"), all that is
// left as well, gone over a byte at a time (the C library skips any
// amount of space before a number and reads any amount of digits), with a
// system call for each buffer's fill (BUFSIZ bytes) past the one the open
// or the last seek paid for. A line ("*l", the default) is charged as it is
// made, by the allocator.
long readCost(lua_State* L) {
  const long long left = scriptFileBytesLeft(L, 1);
  long long work = 1;
  for (int i = 2; i <= lua_gettop(L); ++i) {
    long long bytes = 0;
    if (lua_type(L, i) == LUA_TNUMBER) {  // as the library tells a count from a format
      const lua_Integer count = lua_tointeger(L, i);
      bytes = std::min<long long>(count > 0 ? count : 0, left);
      work += bytes / (long long)kBytesPerInstruction;
    } else if (const char* format = lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : nullptr;
               format && format[0] == '*' && format[1] == 'n') {
      bytes = left;
      work += left / (long long)kScannedBytesPerInstruction;
    } else if (format && format[0] == '*' && format[1] == 'a') {
      bytes = left;
      work += left / (long long)kBytesPerInstruction;
    }
    work += bytes / BUFSIZ * kSystemCallInstructions;
    if (work > kCallBudget) break;
  }
  return clampCost(work);
}

// ---- the engine's bindings ---------------------------------------------------
// What an engine function does is priced from its arguments: the names and
// texts it is given (looked up, compared or copied, a byte at a time), the
// sizes it is asked for, the files it opens. What it makes the title keep
// is counted by the bound of its kind (the page's interactibles, the
// ledger's files and record values).

// A name looked up among what the page holds (its interactibles, at most
// kPageInteractibleBound, and its scene's nodes, by string comparisons that
// mostly end at the first byte), or an engine state changed that way.
constexpr long kLookupInstructions = 32;
// An engine object made for a script (an element with its name, a node, a
// physics body): some hundreds of bytes made and linked in.
constexpr long kMakeInstructions = 64;

long stringBytes(lua_State* L) {
  long long bytes = 0;
  for (int i = 1; i <= lua_gettop(L); ++i) bytes += (long long)bytesAt(L, i);
  return long(std::min<long long>(bytes, (long long)kMemoryBound));
}

// Names and texts gone over a byte at a time, and a look-up.
long engineText(lua_State* L) {
  return clampCost(1 + stringBytes(L) / (long)kScannedBytesPerInstruction + kLookupInstructions);
}
// An object made at a script's request (counted by the page's bound).
long engineMake(lua_State* L) { return engineText(L) + kMakeInstructions; }
// A sound, a cue, a phoneme track or a video started: its file looked up
// and opened beneath the title folder, read and closed.
long engineMedia(lua_State* L) { return engineText(L) + 4 * kSystemCallInstructions; }
// The microphone widget put in place: its package's files copied, each
// opened, written, synced and closed, a few dozen system calls.
long widgetInstall(lua_State*) { return 1 + 48 * kSystemCallInstructions; }
// A badge event: the rules of each achievement of its type checked against
// its text; one that completes writes a usage-log record.
long badgeCheck(lua_State* L) { return engineText(L) + kSystemCallInstructions; }
// A content value set or read: its key looked up, its text copied (what it
// keeps is counted by the ledger).
long badgeValue(lua_State* L) {
  return clampCost(1 + kLookupInstructions + stringBytes(L) / (long)kBytesPerInstruction);
}
// A picture buffer of the size asked for (at most the screen's), made and
// cleared, three bytes a pixel.
long pictureInit(lua_State* L) {
  const long long w = std::clamp<long long>(intAt(L, 1, 0), 0, 4096);
  const long long h = std::clamp<long long>(intAt(L, 2, 0), 0, 4096);
  return clampCost(1 + w * h * 3 / (long long)kBytesPerInstruction);
}
// A node's picture file opened and read (its decoded bytes are charged by
// the binding once it knows them, before it copies).
long pictureDraw(lua_State* L) { return engineText(L) + 4 * kSystemCallInstructions; }
// A picture written: the file made beside its place, written, synced,
// renamed in and the folder synced (its bytes are charged by the binding
// from the picture's size, before it encodes).
long pictureSave(lua_State* L) { return engineText(L) + 6 * kSystemCallInstructions; }

// A wait of up to a minute for the pause button, the title's thread held:
// past any call's time bound, so refused before it waits.
long pastAnyBound(lua_State*) { return kCallBudget + 1; }
// A file name queued to run at the scheduler's next turn.
long queued(lua_State* L) { return engineText(L) + kMakeInstructions; }

using Cost = long (*)(lua_State* L);

struct Row {
  FunctionBound shown;
  Cost cost;  // null: charged where it runs (the row says where)
};

const char* const kScanned = "a pass over its string argument, a byte at a time";

// Every function a script can reach, with the bound on its work.
const Row kBounds[] = {
    // the base library
    {{"", "assert", "constant work"}, once},
    {{"", "collectgarbage", "a collection or a step walks the state: its bytes"}, collectCost},
    {{"", "dofile",
      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; its bytes read and "
      "compiled, by length, before either (loadBuffer); what it runs is counted as run"},
     openCost},
    {{"", "error", "constant work"}, once},
    {{"", "gcinfo", "constant work"}, once},
    {{"", "getfenv", "constant work"}, once},
    {{"", "getmetatable", "constant work"}, once},
    {{"", "ipairs", "constant work"}, once},
    {{"", "load", "each block its reader gives, by length, before it is compiled"}, once},
    {{"", "loadfile",
      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; its bytes read and "
      "compiled, by length, before either (loadBuffer)"},
     openCost},
    {{"", "loadstring", "its source, by length, before it is compiled (loadBuffer)"}, once},
    {{"", "next", "a scan of at most the table's slots, which the memory bound keeps to a millisecond"}, once},
    {{"", "pairs", "constant work"}, once},
    {{"", "pcall", "constant work; what it calls is charged for itself"}, once},
    {{"", "print", "each argument, and the bytes of the strings written"}, argumentBytes},
    {{"", "rawequal", "constant work"}, once},
    {{"", "rawget", "constant work"}, once},
    {{"", "rawset", "constant work"}, once},
    {{"", "select", "each argument it may pass on"}, selectCost},
    {{"", "setfenv", "constant work"}, once},
    {{"", "setmetatable", "constant work"}, once},
    {{"", "tonumber", kScanned}, firstScanned},
    {{"", "tostring", "constant work; a \"__tostring\" is charged for itself"}, once},
    {{"", "type", "constant work"}, once},
    {{"", "unpack", "each value of its range; a range longer than the stack takes is refused"}, unpackCost},
    {{"", "xpcall", "constant work; what it calls, and its handler, are charged for themselves"}, once},
    {{"coroutine", "create", "constant work"}, once},
    {{"coroutine", "resume", "each argument passed; what it runs is counted as run"}, perArgument},
    {{"coroutine", "running", "constant work"}, once},
    {{"coroutine", "status", "constant work"}, once},
    {{"coroutine", "wrap", "constant work"}, once},
    {{"coroutine", "yield", "each argument passed"}, perArgument},
    // the string library
    {{"string", "byte", "each value of its range, which the string's length caps"}, byteCost},
    {{"string", "char", "each argument"}, perArgument},
    {{"string", "dump", "the function's code, which the memory bound caps, charged as it is made"}, once},
    {{"string", "find", "each step of our matcher, as it goes; a plain search by the bytes searched"}, once},
    {{"string", "format", "its format and the strings it formats, a byte at a time"}, formatCost},
    {{"string", "gfind", "as gmatch"}, once},
    {{"string", "gmatch", "each step of our matcher, as it goes (at each call of its iterator)"}, once},
    {{"string", "gsub", "each step of our matcher, as it goes; what it makes by the allocator"}, once},
    {{"string", "len", "constant work"}, once},
    {{"string", "lower", kScanned}, firstScanned},
    {{"string", "match", "each step of our matcher, as it goes"}, once},
    {{"string", "rep",
      "the result's bytes, copied by doubling and charged by the allocator as the result is made; refused past the "
      "memory bound before any is made"},
     once},
    {{"string", "reverse", kScanned}, firstScanned},
    {{"string", "sub", "the bytes it copies, by the allocator"}, once},
    {{"string", "upper", kScanned}, firstScanned},
    // the table library
    {{"table", "concat", "each element of its range up to the first missing one, and its separators"}, concatCost},
    {{"table", "foreach", "each key, as it goes"}, once},
    {{"table", "foreachi", "each element, as it goes"}, once},
    {{"table", "getn", "constant work (a search of the border)"}, once},
    {{"table", "insert", "each element between its position and the table's end"}, insertCost},
    {{"table", "maxn", "each key, as it goes"}, once},
    {{"table", "remove", "each element between its position and the table's end"}, removeCost},
    {{"table", "setn", "constant work (it only raises its error)"}, once},
    {{"table", "sort", "n log n comparisons; a comparator is charged for itself"}, sortCost},
    // the math library
    {{"math", "abs", "constant work"}, once},
    {{"math", "acos", "constant work"}, once},
    {{"math", "asin", "constant work"}, once},
    {{"math", "atan", "constant work"}, once},
    {{"math", "atan2", "constant work"}, once},
    {{"math", "ceil", "constant work"}, once},
    {{"math", "cos", "constant work"}, once},
    {{"math", "cosh", "constant work"}, once},
    {{"math", "deg", "constant work"}, once},
    {{"math", "exp", "constant work"}, once},
    {{"math", "floor", "constant work"}, once},
    {{"math", "fmod", "constant work"}, once},
    {{"math", "frexp", "constant work"}, once},
    {{"math", "ldexp", "constant work"}, once},
    {{"math", "log", "constant work"}, once},
    {{"math", "log10", "constant work"}, once},
    {{"math", "max", "each argument"}, perArgument},
    {{"math", "min", "each argument"}, perArgument},
    {{"math", "mod", "constant work"}, once},
    {{"math", "modf", "constant work"}, once},
    {{"math", "pow", "constant work"}, once},
    {{"math", "rad", "constant work"}, once},
    {{"math", "random", "constant work"}, once},
    {{"math", "randomseed", "constant work"}, once},
    {{"math", "sin", "constant work"}, once},
    {{"math", "sinh", "constant work"}, once},
    {{"math", "sqrt", "constant work"}, once},
    {{"math", "tan", "constant work"}, once},
    {{"math", "tanh", "constant work"}, once},
    // os and io: what is left of them
    {{"os", "clock", "a system call"}, oneSystemCall},
    {{"os", "date",
      "its format, a byte at a time, each of which may be a conversion of the C library's; the time zone looked up "
      "(a system call)"},
     dateCost},
    {{"os", "difftime", "constant work"}, once},
    {{"os", "time", "constant work"}, once},
    {{"io", "open",
      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; a full "
      "collection, by the state's bytes, when the scripts' open files are at their bound"},
     openCost},
    {{"io", "lines", "as io.open; its iterator as file:lines"}, openCost},
    {{"io", "type", "constant work"}, once},
    {{"file", "close", "constant work: io.open paid for its system call"}, once},
    {{"file", "flush", "constant work: the file is only read, and a seek is a position"}, once},
    {{"file", "lines", "constant work; its iterator reads a line a call, charged by the allocator as it is made"},
     once},
    {{"file", "read", "the bytes each format may read, from the file's size, and a system call for each fill"},
     readCost},
    {{"file", "seek", "the position only; the read after it fills the buffer again: a system call"},
     oneSystemCall},
    {{"file", "setvbuf", "constant work"}, once},
    {{"file", "write", "each argument and its bytes (files are opened to read, so it writes nothing)"},
     argumentBytes},
    // functions the ones above give back, charged where they run
    {{"returned", "pairs' and ipairs' iterators", "constant work, or as next"}, nullptr},
    {{"returned", "gmatch's iterator", "each step of our matcher, as it goes"}, nullptr},
    {{"returned", "coroutine.wrap's function", "as coroutine.resume"}, nullptr},
    {{"returned", "lines' iterators", "a line a call, charged by the allocator as it is made"}, nullptr},
    // the engine's bindings: globals by name, a class's methods as Class.Method,
    // the handlers every class table shares as class.__index and the like
    {{"engine", "print", "its text's bytes"}, argumentBytes},
    {{"engine", "class.__index", "a field looked up in the object's class and at most 64 parents"}, once},
    {{"engine", "class.__newindex", "a field set in the object's class, or its data member"}, once},
    {{"engine", "class metatable.__newindex", "a field stored in a class table (never a finaliser)"}, once},
    {{"engine", "PlaySequence", "a cue looked up by name and its sound opened"}, engineMedia},
    {{"engine", "LoopSequence", "a cue looked up by name and its sound opened"}, engineMedia},
    {{"engine", "StopSequence", "constant work"}, once},
    {{"engine", "IsPlayingSequence", "constant work"}, once},
    {{"engine", "ISSnd_PlaySequenceUI", "a cue looked up by name and its sound opened"}, engineMedia},
    {{"engine", "IndicatorDone", "the touch hints' record marked, saved with the player's file"}, oneSystemCall},
    {{"engine", "Init", "the picture buffer of the size asked, at most the screen's, made and cleared"}, pictureInit},
    {{"engine", "Draw",
      "the node looked up by name and its picture file opened; its decoded bytes, charged by the binding before it "
      "copies"},
     pictureDraw},
    {{"engine", "Save",
      "the picture file written and synced; the picture's bytes, charged by the binding before it encodes; the "
      "file and its bytes counted by the ledger"},
     pictureSave},
    {{"engine", "CheckBadge",
      "its text checked by the rules of each achievement of its type; a usage-log record; the keys it counts, by "
      "the ledger"},
     badgeCheck},
    {{"engine", "CompleteBadge", "a usage-log record and a popup queued"}, oneSystemCall},
    {{"engine", "GetAchivementCompleteCount", "constant work"}, once},
    {{"engine", "IsBadgeCompleted", "constant work"}, once},
    {{"engine", "IsBadgeUnlocked", "constant work"}, once},
    {{"engine", "UnlockBadge", "constant work"}, once},
    {{"engine", "SetBadgeContentIntValue",
      "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
     badgeValue},
    {{"engine", "SetBadgeContentBoolValue",
      "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
     badgeValue},
    {{"engine", "SetBadgeContentRealValue",
      "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
     badgeValue},
    {{"engine", "SetBadgeContentStringValue",
      "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
     badgeValue},
    {{"engine", "GetBadgeContentIntValue", "its key looked up"}, badgeValue},
    {{"engine", "GetBadgeContentBoolValue", "its key looked up"}, badgeValue},
    {{"engine", "GetBadgeContentRealValue", "its key looked up"}, badgeValue},
    {{"engine", "GetBadgeContentStringValue", "its key looked up"}, badgeValue},
    {{"engine", "WqEngine.LaunchNextPage", "a page turn asked for, made at the next frame"}, once},
    {{"engine", "WqEngine.GotoPrevPage", "a page turn asked for, made at the next frame"}, once},
    {{"engine", "WqEngine.GotoPage", "a page turn asked for, made at the next frame"}, once},
    {{"engine", "WqEngine.SetLastPage", "constant work"}, once},
    {{"engine", "WqEngine.HavePrevPage", "constant work"}, once},
    {{"engine", "WqEngine.HaveNextPage", "constant work"}, once},
    {{"engine", "WqEngine.SetHUDShow", "constant work"}, once},
    {{"engine", "WqEngine.ReadStory", "the page's narration cue looked up and its sound opened"}, engineMedia},
    {{"engine", "WqEngine.ForceReadStory", "the page's narration cue looked up and its sound opened"}, engineMedia},
    {{"engine", "WqEngine.ManualReadStory", "the page's narration cue looked up and its sound opened"}, engineMedia},
    {{"engine", "WqEngine.StopStory", "constant work"}, once},
    {{"engine", "WqEngine.GetReadLevel", "constant work"}, once},
    {{"engine", "WqEngine.SetReadLevel", "constant work"}, once},
    {{"engine", "WqEngine.GetCurrentSpread", "constant work"}, once},
    {{"engine", "WqEngine.GetCurrentPage", "constant work"}, once},
    {{"engine", "WqEngine.GetReadMode", "constant work"}, once},
    {{"engine", "WqEngine.SetReadMode", "constant work"}, once},
    {{"engine", "WqEngine.EnterPause", "constant work"}, once},
    {{"engine", "WqEngine.ExitPause", "constant work"}, once},
    {{"engine", "WqEngine.ExitActivity", "constant work"}, once},
    {{"engine", "WqEngine.RestartActivity", "constant work"}, once},
    {{"engine", "WqEngine.ExitMiniGame", "constant work"}, once},
    {{"engine", "WqEngine.RestartMiniGame", "constant work"}, once},
    {{"engine", "WqEngine.SendUIEvent", "its name handed to the UI's script, which is charged for itself"}, engineText},
    {{"engine", "WqEngine.SendSpreadEvent",
      "its name handed to the page's script, which is charged for itself"},
     engineText},
    {{"engine", "WqEngine.EnableUIInput", "constant work"}, once},
    {{"engine", "WqEngine.EnableSpreadInput", "constant work"}, once},
    {{"engine", "WqEngine.CheckSpreadToc", "constant work"}, once},
    {{"engine", "WqEngine.CheckMiniGameToc", "constant work"}, once},
    {{"engine", "WqEngine.JumpBySpreadToc", "a page turn asked for, made at the next frame"}, once},
    {{"engine", "WqEngine.JumpByMiniGameToc", "a page turn asked for, made at the next frame"}, once},
    {{"engine", "WqEngine.GetUserRecordEnable", "constant work"}, once},
    {{"engine", "WqEngine.SetUserRecordEnable", "constant work"}, once},
    {{"engine", "WqEngine.LoadMicrophoneWidget",
      "the widget's package copied into place, file by file"},
     widgetInstall},
    {{"engine", "WqEngine.GetTutorialChecked", "constant work"}, once},
    {{"engine", "WqEngine.SetTutorialChecked", "constant work"}, once},
    {{"engine", "WqEngine.PlayWordHighLight", "the story's highlight cue looked up and its sound opened"}, engineMedia},
    {{"engine", "WqEngine.StopWordHighLight", "constant work"}, once},
    {{"engine", "WqEngine.SetWordHighLight", "constant work"}, once},
    {{"engine", "WqEngine.PlayVDWord", "the word's cue looked up by its text and its sound opened"}, engineMedia},
    {{"engine", "WqEngine.IsVDPlaying", "constant work"}, once},
    {{"engine", "WqEngine.EnableIdleAnimation", "constant work"}, once},
    {{"engine", "WqEngine.IsIdelAnimationEnabled", "constant work"}, once},
    {{"engine", "WqEngine.EnableMic", "constant work"}, once},
    {{"engine", "WqEngine.IsMicEnabled", "constant work"}, once},
    {{"engine", "WqEngine.EnableAccelerometer", "constant work"}, once},
    {{"engine", "WqEngine.IsAccelerometerEnabled", "constant work"}, once},
    {{"engine", "WqEngine.EnableSoundAutoFade", "constant work"}, once},
    {{"engine", "WqEngine.PlayMusic", "the music file looked up by name and opened"}, engineMedia},
    {{"engine", "WqEngine.PauseMusic", "constant work"}, once},
    {{"engine", "WqEngine.ResumeMusic", "constant work"}, once},
    {{"engine", "WqEngine.IsPlayingMusic", "constant work"}, once},
    {{"engine", "WqEngine.PlayAmbient", "the ambience file looked up by name and opened"}, engineMedia},
    {{"engine", "WqEngine.PauseAmbient", "constant work"}, once},
    {{"engine", "WqEngine.ResumeAmbient", "constant work"}, once},
    {{"engine", "WqEngine.IsPlayingAmbient", "constant work"}, once},
    {{"engine", "WqEngine.PlayVideo", "the video file looked up by name and opened"}, engineMedia},
    {{"engine", "WqEngine.StopVideo", "constant work"}, once},
    {{"engine", "WqEngine.IsVideoPlaying", "constant work"}, once},
    {{"engine", "InteractibleElement.GetName", "constant work"}, once},
    {{"engine", "InteractibleElement.GetType", "constant work"}, once},
    {{"engine", "InteractibleElement.GetPositionX", "constant work"}, once},
    {{"engine", "InteractibleElement.GetPositionY", "constant work"}, once},
    {{"engine", "InteractibleElement.SetPosition", "constant work"}, once},
    {{"engine", "InteractibleElement.UpdatePosition", "constant work"}, once},
    {{"engine", "InteractibleElement.RotateWithDrag", "constant work"}, once},
    {{"engine", "InteractibleElement.SetScale", "constant work"}, once},
    {{"engine", "InteractibleElement.UpdateScale", "constant work"}, once},
    {{"engine", "InteractibleElement.PlayAnimation", "its label looked up in the node's timeline"}, engineText},
    {{"engine", "InteractibleElement.IsPlayingAnimation", "constant work"}, once},
    {{"engine", "InteractibleElement.StopAnimation", "constant work"}, once},
    {{"engine", "InteractibleElement.SetVisible", "constant work"}, once},
    {{"engine", "InteractibleElement.SetVisibleIgnoreFlag", "constant work"}, once},
    {{"engine", "InteractibleElement.SetAnimationIgnoreFlag", "constant work"}, once},
    {{"engine", "InteractibleElement.SetPositionIgnoreFlag", "constant work"}, once},
    {{"engine", "InteractibleElement.IsVisible", "constant work"}, once},
    {{"engine", "InteractibleElement.SetZOrder",
      "the node moved among its siblings, at most a scene's children"},
     engineText},
    {{"engine", "InteractibleElement.GetZOrder", "constant work"}, once},
    {{"engine", "InteractibleElement.IsTouching", "constant work"}, once},
    {{"engine", "InteractibleScene.GetElement",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "InteractibleScene.AddBasicInteractible",
      "an element made and named (counted by the page's bound of interactibles)"},
     engineMake},
    {{"engine", "InteractibleScene.CreateDynamicInteractible",
      "an element made with its node and sprite, looked up by name (counted by the page's bound of interactibles)"},
     engineMake},
    {{"engine", "InteractibleScene.DeleteDynamicInteractible",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "InteractibleScene.LaunchSceneAnimation", "its label looked up in the scene's timeline"}, engineText},
    {{"engine", "InteractibleScene.IsSceneAnimationPlaying", "constant work"}, once},
    {{"engine", "InteractibleScene.EnableInputs", "constant work"}, once},
    {{"engine", "SpreadElement.EnablePhysics", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.EnableGravity", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.RequestHandleFromPhysics",
      "constant work (a physics body at most, one an element)"},
     once},
    {{"engine", "SpreadElement.OnStartInteracting", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.OnFinishInteracting", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.SaveDefaultProperties", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.SetupCollisionInfo", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.SetAnimationSpeedRate", "constant work (a physics body at most, one an element)"}, once},
    {{"engine", "SpreadElement.SetEnablePlayingAnimation",
      "constant work (a physics body at most, one an element)"},
     once},
    {{"engine", "InteractibleSpreadPage.StartLipSync",
      "the phoneme track looked up by name and its file opened"},
     engineMedia},
    {{"engine", "InteractibleSpreadPage.GetLipSyncSignalCount", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.GetLipSyncCurretnSignalIndex", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.IsPlayingLipSink", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.StopLipSync", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.EnableScenePhysics", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.SetGravityVector", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.SetGravityForce", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.UpdateGravityVector", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.EnableAccelerometer", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.EnableMic", "constant work"}, once},
    {{"engine", "InteractibleSpreadPage.GetElement",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "InteractibleSpreadPage.AddDrawingInteractible",
      "a drawing element made and named (counted by the page's bound of interactibles)"},
     engineMake},
    {{"engine", "InteractibleSpreadPage.GetDrawingInteractible",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "UIScriptInterface.RegisterButton",
      "a button made and named (counted by the page's bound of interactibles)"},
     engineMake},
    {{"engine", "UIScriptInterface.RegisterCheckButton",
      "a button made and named (counted by the page's bound of interactibles)"},
     engineMake},
    {{"engine", "UIScriptInterface.IsButtonChecked",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "UIScriptInterface.SetButtonChecked",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "UIScriptInterface.IsElementVisible",
      "a name looked up among the page's interactibles and nodes"},
     engineText},
    {{"engine", "DrawingInteractible.Start", "constant work"}, once},
    {{"engine", "DrawingInteractible.IsFinish", "constant work"}, once},
    // the script-coroutine state's own functions and classes (achievement
    // scripts; the badge functions above are there too)
    {{"engine", "WaitFrame", "constant work (the thread yields)"}, once},
    {{"engine", "WaitTime", "constant work (the thread yields)"}, once},
    {{"engine", "Terminate", "constant work (the thread yields)"}, once},
    {{"engine", "GetRunTime", "constant work"}, once},
    {{"engine", "GetElapsedTime", "constant work"}, once},
    {{"engine", "GetSourceFile", "its name's bytes copied"}, engineText},
    {{"engine", "RunFile", "its name copied into the queue the scheduler runs (the file charged as its own script)"},
     queued},
    {{"engine", "TracePrint", "its format and the strings it formats, a byte at a time (a line of at most 900)"},
     formatCost},
    {{"engine", "TraceBreak", "a wait of up to a minute for the pause button: past any call's bound, refused"},
     pastAnyBound},
    {{"engine", "class metatable.__call", "a value of a few numbers made by its class's constructor"}, once},
    {{"engine", "class.__tostring", "an 8-byte integer written as text"}, once},
    {{"engine", "class.__eq", "two 8-byte integers compared"}, once},
    {{"engine", "class.__lt", "two 8-byte integers compared"}, once},
    {{"engine", "class.__le", "two 8-byte integers compared"}, once},
};

// The wrapper of a function with `kUp` upvalues of its own: they are kept
// at the same indices, so the function runs in the wrapper's frame (error
// levels, getfenv and argument errors name the script's call, not ours),
// followed by its row and the function itself.
template <int kUp>
int bounded(lua_State* L) {
  const Row* row = static_cast<const Row*>(lua_touserdata(L, lua_upvalueindex(kUp + 1)));
  const lua_CFunction function = lua_tocfunction(L, lua_upvalueindex(kUp + 2));
  charge(L, row->cost(L));
  return function(L);
}

const lua_CFunction kBounded[] = {bounded<0>, bounded<1>, bounded<2>};

// Puts the table of `library`'s functions at the top ("" the globals,
// "file" a file handle's methods); false, with nothing pushed, when there
// is none.
bool pushLibrary(lua_State* L, const char* library) {
  if (*library == '\0')
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  else if (std::strcmp(library, "file") == 0)
    luaL_getmetatable(L, LUA_FILEHANDLE);
  else
    lua_getfield(L, LUA_GLOBALSINDEX, library);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// The rows that charge a function, found by a hash of their library and
// name (FNV-1a, the library's part first): the index is made once, for every
// state's libraries, and a look-up compares integers until the names match.
// A sorted table of the names themselves is simpler, but its string
// comparisons cost the start-up to the first page some 140,000
// instructions more.
std::uint64_t hashOn(std::uint64_t h, std::string_view text) {
  for (const char c : text) h = (h ^ (unsigned char)c) * 1099511628211ull;
  return h;
}

std::uint64_t libraryHash(std::string_view library) {
  return hashOn(14695981039346656037ull, library) * 1099511628211ull;  // a separator after it
}

struct RowName {
  std::uint64_t hash;
  const Row* row;
  bool operator<(const RowName& o) const { return hash < o.hash; }
};

const Row* rowOf(const char* library, std::uint64_t ofLibrary, std::string_view name) {
  static const std::vector<RowName> rows = [] {
    std::vector<RowName> v;
    for (const Row& row : kBounds)
      if (row.cost) v.push_back({hashOn(libraryHash(row.shown.library), row.shown.name), &row});
    std::sort(v.begin(), v.end());
    return v;
  }();
  const std::uint64_t hash = hashOn(ofLibrary, name);
  for (auto at = std::lower_bound(rows.begin(), rows.end(), RowName{hash, nullptr});
       at != rows.end() && at->hash == hash; ++at)
    if (std::strcmp(at->row->shown.library, library) == 0 && name == at->row->shown.name) return at->row;
  return nullptr;
}

// Pushes the function at `function` charged by `row`: a wrapper that keeps
// its upvalues (at most two) and its environment. False, with nothing
// pushed, for a function of more upvalues.
bool pushBounded(lua_State* L, int function, const Row* row) {
  int upvalues = 0;
  while (upvalues < 3 && lua_getupvalue(L, function, upvalues + 1)) ++upvalues;
  if (upvalues > 2) {
    lua_pop(L, upvalues);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<Row*>(row));
  lua_pushvalue(L, function);
  lua_pushcclosure(L, kBounded[upvalues], upvalues + 2);
  lua_getfenv(L, function);
  lua_setfenv(L, -2);
  return true;
}

// Charges each function of `library` by its row; a function it has with no
// row (none today) is taken away: what a script can reach has a bound. One
// pass over the library's table, each function replaced in place.
void bindBounds(lua_State* L, const char* library) {
  if (!pushLibrary(L, library)) return;
  const int table = lua_gettop(L);
  const std::uint64_t ofLibrary = libraryHash(library);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    std::size_t size = 0;
    const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &size) : nullptr;
    if (!name || !lua_iscfunction(L, -1) || std::strncmp(name, "__", 2) == 0) {
      lua_pop(L, 1);
      continue;
    }
    const int function = lua_gettop(L);
    const Row* row = rowOf(library, ofLibrary, std::string_view(name, size));
    lua_pushvalue(L, function - 1);
    // Clearing a field the traversal has reached is allowed.
    if (!row || !pushBounded(L, function, row)) lua_pushnil(L);
    lua_settable(L, table);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// Whether the value at `index` is a function the table of bounds charges.
bool isBounded(lua_State* L, int index) {
  if (!lua_iscfunction(L, index)) return false;
  const lua_CFunction f = lua_tocfunction(L, index);
  return std::find(std::begin(kBounded), std::end(kBounded), f) != std::end(kBounded);
}

// The engine's functions of the table at `table` charged by their rows,
// named `prefix` + their key; one with no row is taken away, said once.
// A key of a class's own handlers ("__index" and the like, shared by every
// class) is named `shared` + the key.
void bindEngineTable(lua_State* L, int table, const std::string& prefix, const char* shared) {
  static const std::uint64_t ofEngine = libraryHash("engine");
  lua_pushnil(L);
  while (lua_next(L, table)) {
    if (lua_type(L, -2) != LUA_TSTRING || !lua_iscfunction(L, -1) || isBounded(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    const int function = lua_gettop(L);
    std::size_t size = 0;
    const char* key = lua_tolstring(L, -2, &size);
    std::string name = (shared && std::strncmp(key, "__", 2) == 0 ? std::string(shared) : prefix);
    name.append(key, size);
    const Row* row = rowOf("engine", ofEngine, name);
    lua_pushvalue(L, function - 1);
    if (!row || !pushBounded(L, function, row)) {
      GE_TRACE(kSource, "the engine's function %s has no bound: scripts do not get it", name.c_str());
      lua_pushnil(L);
    }
    lua_rawset(L, table);
    lua_pop(L, 1);
  }
}

}  // namespace

std::size_t functionBoundCount() { return sizeof(kBounds) / sizeof(kBounds[0]); }

const FunctionBound& functionBound(std::size_t i) { return kBounds[i].shown; }

void bindEngineBounds(lua_State* L) {
  const int top = lua_gettop(L);
  lua_checkstack(L, 16);
  bindEngineTable(L, LUA_GLOBALSINDEX, "", nullptr);
  // What the globals hold: a class table (named by its "__name") with its
  // methods and handlers, and its own metatable; an engine object's class
  // table through its metatable.
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    const int value = lua_gettop(L);
    if (lua_type(L, -2) == LUA_TSTRING && (lua_istable(L, value) || lua_isuserdata(L, value))) {
      if (lua_istable(L, value)) {
        lua_pushliteral(L, "__name");
        lua_rawget(L, value);
        const std::string prefix =
            std::string(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : lua_tostring(L, value - 1)) + ".";
        lua_pop(L, 1);
        bindEngineTable(L, value, prefix, "class.");
        if (lua_getmetatable(L, value)) {
          bindEngineTable(L, lua_gettop(L), prefix, "class metatable.");
          lua_pop(L, 1);
        }
      } else if (lua_getmetatable(L, value)) {
        lua_pushliteral(L, "__name");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING) {
          const std::string prefix = std::string(lua_tostring(L, -1)) + ".";
          lua_pop(L, 1);
          bindEngineTable(L, lua_gettop(L), prefix, "class.");
        } else {
          lua_pop(L, 1);
        }
        lua_pop(L, 1);
      }
    }
    lua_settop(L, value - 1);
  }
  lua_settop(L, top);
  // The metatables of the values the engine makes itself (8-byte integers)
  // take their class's handlers as charged now.
  lua_tinker::refresh_object_metas(L);
}

const FunctionBound* boundOf(lua_State* L, int index) {
  if (!isBounded(L, index)) return nullptr;
  const lua_CFunction f = lua_tocfunction(L, index);
  const int own = int(std::find(std::begin(kBounded), std::end(kBounded), f) - std::begin(kBounded));
  if (!lua_getupvalue(L, index, own + 1)) return nullptr;
  const Row* row = static_cast<const Row*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return row ? &row->shown : nullptr;
}

void openTable(lua_State* L) {
  openLib(L, luaopen_table, LUA_TABLIBNAME);
  installTableFunctions(L);
  bindBounds(L, LUA_TABLIBNAME);
}

void openString(lua_State* L) {
  openLib(L, luaopen_string, LUA_STRLIBNAME);
  installStringFunctions(L);
  bindBounds(L, LUA_STRLIBNAME);
}

void openMath(lua_State* L) {
  openLib(L, luaopen_math, LUA_MATHLIBNAME);
  bindBounds(L, LUA_MATHLIBNAME);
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
  // What the engine sets up in a new state (libraries, classes, the first
  // files compiled) stays: collecting while it grows would walk it again and
  // again for no garbage. The collector runs from the first call into a
  // script on, which is where garbage is made.
  lua_gc(L, LUA_GCSTOP, 0);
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
  bindBounds(L, "");
  bindBounds(L, LUA_COLIBNAME);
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

double callTimeBound() {
  const double ms = Orvane::Tessel::CKernelHub().GetScriptTimeBound();
  return std::isfinite(ms) && ms > 0 ? ms : double(kCallTimeBound);
}

namespace {

// A charge, and where the call stops should it be spent: `loading` names the
// file whose source the charge is for, which the stop then names.
void chargeFor(lua_State* L, long instructions, const char* loading) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    l->left -= instructions;
    if (l->left <= 0)
      l->stop = Stop::Budget;
    else if (pastTimeBound(l))
      l->stop = Stop::Time;
    else
      return;
    if (loading) {
      nameCulprit(l, L);
      const std::string by = l->where.empty() ? std::string() : " (loaded by " + l->where + ")";
      l->culprit = loading;
      l->where = loading + by;
    }
  }
  stopCall(L, l);
}

}  // namespace

void charge(lua_State* L, long instructions) { chargeFor(L, instructions, nullptr); }

void chargeSource(lua_State* L, long instructions, const char* file) { chargeFor(L, instructions, file); }

void traceLoadFailure(lua_State* L, const char* file, const char* message) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0 || !l->traced.insert(file).second) return;
  const std::string by = scriptAt(L);
  GE_TRACE(kSource, "script %s does not load%s%s%s (%s state): %.300s", file, by.empty() ? "" : " (loaded by ",
           by.c_str(), by.empty() ? "" : ")", l->name.c_str(), message ? message : "?");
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
    u.threadClockReads = l->threadClockReads;
  }
  return u;
}

}  // namespace scriptbox
