#include "GeneralLibrary/ScriptManager/ScriptBudget.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptClock.h"
#include "GeneralLibrary/ScriptManager/ScriptHookCount.h"
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace scriptbox {

namespace detail {

namespace {

const char* const kSource = "ScriptManager/ScriptBudget";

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

}  // namespace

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

namespace {

const char* reason(Stop stop) {
  switch (stop) {
    case Stop::Budget: return "ran past its instruction budget";
    case Stop::Time: return "ran past its time bound";
    case Stop::EventTime: return "ran past the time bound of its event's calls together";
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

}  // namespace

namespace {

// The instructions until the next look at the budget and the clock, from
// the bytes the state holds (ScriptLimits.h).
int hookPeriod(const Limits* l) {
  if (l->bytes <= kHookPeriodBytes) return kHookPeriod;
  return std::max(kLeastHookPeriod, int(double(kHookPeriod) * double(kHookPeriodBytes) / double(l->bytes)));
}

}  // namespace

// Called every hookPeriod instructions of each thread (every instruction
// once a limit has stopped the call).
void countHook(lua_State* L, lua_Debug*) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    const int ran = lua_gethookcount(L);
    if (const int period = hookPeriod(l); ran != period) lua_sethook(L, countHook, LUA_MASKCOUNT, period);
    l->left -= ran;
    if (l->left <= 0)
      l->stop = Stop::Budget;
    else if (const Stop late = pastTimeBound(l); late != Stop::None)
      l->stop = late;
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

void settleCount(lua_State* T) {
  Limits* l = limitsOf(T);
  if (!l) return;
  if (l->countsExactly && l->depth > 0 && l->stop == Stop::None) l->left -= ranSinceHook(T);
  lua_sethook(T, countHook, LUA_MASKCOUNT, l->stop == Stop::None ? hookPeriod(l) : 1);
}

namespace {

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
    // Inside EventCalls, a call that starts once the event's time is spent
    // stops at its first look: its first instruction, or a charge.
    const bool spent = startClocks(l);
    l->stop = Stop::None;
    l->lastStopped = false;
    l->where.clear();
    l->culprit.clear();
    lua_sethook(L, countHook, LUA_MASKCOUNT, spent ? 1 : hookPeriod(l));
  }
  ~Call() {
    if (!l) return;
    // What the call ran since the last look, counted while its bounds
    // still hold.
    settleCount(L);
    --l->depth;
    l->running = outer;
    l->calls.pop_back();
    if (!outermost) return;
    l->owner = 0;
    if (l->eventStarted) l->eventInAllocator += l->inAllocator;
    const long ran = kCallBudget - l->left;
    if (ran > l->peakInstructions && l->stop == Stop::None) l->peakInstructions = ran;
    if (l->stop == Stop::None) return;
    l->lastStopped = true;
    const int top = lua_gettop(L);
    const std::string& where = l->where.empty() ? callee : l->where;
    const std::string& script = l->culprit.empty() ? callee : l->culprit;
    if (l->traced.insert(script).second) {
      if (l->stop == Stop::EventTime)
        GE_TRACE(kSource, "script %s stopped (%s state): it %s (%ld ms an event's calls, %ld ms a call)",
                 where.c_str(), l->name.c_str(), reason(l->stop), (long)l->eventTimeBound, (long)l->timeBound);
      else
        GE_TRACE(kSource,
                 "script %s stopped (%s state): it %s (%ld instructions and %ld ms a call, %lu bytes a state)",
                 where.c_str(), l->name.c_str(), reason(l->stop), kCallBudget, (long)l->timeBound,
                 (unsigned long)kMemoryBound);
    }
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

// A charge, and where the call stops should it be spent: `loading` names the
// file whose source the charge is for, which the stop then names.
void chargeFor(lua_State* L, long instructions, const char* loading) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0) return;
  if (l->stop == Stop::None) {
    l->left -= instructions;
    if (l->left <= 0)
      l->stop = Stop::Budget;
    else if (const Stop late = pastTimeBound(l); late != Stop::None)
      l->stop = late;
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

}  // namespace detail

using detail::Call;
using detail::Limits;
using detail::Stop;
using detail::chargeFor;
using detail::limitsOf;
using detail::scriptAt;
using detail::kSource;

EventCalls::EventCalls(lua_State* L) : mLimits(L ? limitsOf(L) : nullptr) {
  if (mLimits && mLimits->eventScopes++ == 0) mLimits->eventStarted = false;
}

EventCalls::~EventCalls() {
  if (mLimits && --mLimits->eventScopes == 0) mLimits->eventStarted = false;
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

void charge(lua_State* L, long instructions) { chargeFor(L, instructions, nullptr); }

void chargeSource(lua_State* L, long instructions, const char* file) { chargeFor(L, instructions, file); }

std::size_t stateBytes(lua_State* L) {
  const Limits* l = limitsOf(L);
  return l ? l->bytes : 0;
}

void chargeResult(lua_State* L, std::size_t bytesBefore) {
  std::size_t size = 0;
  if (lua_type(L, -1) != LUA_TSTRING) return;
  lua_tolstring(L, -1, &size);
  if (size < kBytesPerInstruction || stateBytes(L) >= bytesBefore + size) return;
  charge(L, long(size / kBytesPerInstruction));
}

void traceLoadFailure(lua_State* L, const char* file, const char* message) {
  Limits* l = limitsOf(L);
  if (!l || l->depth == 0 || !l->traced.insert(file).second) return;
  const std::string by = scriptAt(L);
  GE_TRACE(kSource, "script %s does not load%s%s%s (%s state): %.300s", file, by.empty() ? "" : " (loaded by ",
           by.c_str(), by.empty() ? "" : ")", l->name.c_str(), message ? message : "?");
}

bool inCall(lua_State* L) {
  const Limits* l = L ? limitsOf(L) : nullptr;
  return l && l->depth > 0;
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
