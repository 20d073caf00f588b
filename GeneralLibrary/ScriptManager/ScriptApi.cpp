/*
 * Runs Lua scripts as coroutines that can sleep for frames or time. runChunk loads a file or text
 * into a thread, runs its top-level code and then its entry function; runNode carries a yielded
 * thread on until it ends, fails or terminates. Scripts started without a caller's script enter
 * the current context's map, where cmRun steps and deletes them. Threads from cmCreateThread or
 * cmCompileSource belong to the caller, who steps and closes them. A script's own context must be
 * current whenever it is stepped or closed.
 */
#include "GeneralLibrary/ScriptManager/ScriptApi.h"

#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptMath.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "deviceplatform/Events.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace crim {

const char* const SCRIPT_ENTRY_NAME = "main";
const char* const SCRIPT_EXIT_CALLBACK_NAME = "onTerminate";
const char* const SCRIPT_INITIALIZE_FUNC_NAME = "Initialize";
const char* const SCRIPT_USER_DATA_NAME = "name_userData";
const char* const LuaCommLibPath = "Data/System/ScriptApi.lua";

std::size_t memUsed = 0;

LuaContext _Default_LuaContext;
// Null until cmInit or cmMakeCurrent sets it; current() falls back to the default context
// meanwhile.
LuaContext* _Current_LuaContext = nullptr;

namespace {

const char* const kSource = "ScriptManager/ScriptApi";
constexpr unsigned kPauseButton = 0x1000;

// Script lines: no source prefix, category "all" for the one message.
void scriptLine(const char* format, const char* text) {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(nullptr, 0, false, false, false, format, text);
}

LuaContext& current() { return _Current_LuaContext ? *_Current_LuaContext : _Default_LuaContext; }

// The thread's key in the context's global table.
void pushKey(lua_State* L, lua_State* thread) {
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<std::uintptr_t>(thread)));
}

// Threads of one state share its globals, so a call from inside a script finds the entry newThread
// made. The main state and coroutines that a script creates itself have no entry and give null.
_CMScript* scriptOf(lua_State* L) {
  pushKey(L, L);
  lua_rawget(L, LUA_GLOBALSINDEX);
  void* p = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  return static_cast<_CMScript*>(p);
}

_CMScript* newThread(LuaContext& ctx) {
  if (!ctx.L) return nullptr;
  lua_State* thread = lua_newthread(ctx.L);
  if (!thread) return nullptr;
  _CMScript* script = new _CMScript;
  script->thread = thread;
  // luaL_ref takes the thread off the context's stack and anchors it in the registry; without that
  // reference the collector could free a sleeping thread.
  script->ref = luaL_ref(ctx.L, LUA_REGISTRYINDEX);
  pushKey(ctx.L, thread);
  lua_pushlightuserdata(ctx.L, script);
  lua_rawset(ctx.L, LUA_GLOBALSINDEX);
  return script;
}

// Drops the thread: its global key, its registry reference.
void releaseThread(LuaContext& ctx, LuaThreadInfo* info) {
  // The key is built from the thread pointer, so it must go before the pointer is cleared. A
  // second call finds both fields empty and changes nothing. The _CMScript itself stays; for a
  // script in the map, ref 0 tells cmRun to delete it.
  if (ctx.L && info->thread) {
    pushKey(ctx.L, info->thread);
    lua_pushnil(ctx.L);
    lua_rawset(ctx.L, LUA_GLOBALSINDEX);
  }
  if (ctx.L && info->ref) luaL_unref(ctx.L, LUA_REGISTRYINDEX, info->ref);
  info->thread = nullptr;
  info->ref = 0;
}

bool isYielded(const LuaThreadInfo* info) { return info->thread && lua_status(info->thread) == LUA_YIELD; }

// The error names the script's file: Lua's own messages do only when they
// carry a position.
void reportThreadError(lua_State* thread) {
  if (scriptbox::stoppedByLimit(thread)) return;  // traced once, by the sandbox
  const char* text = lua_tinker::error_text(thread, -1);
  const _CMScript* script = scriptOf(thread);
  if (script && !script->sourceName.empty() && !std::strstr(text, script->sourceName.c_str()))
    cmPrintError(thread, "%s: %s", script->sourceName.c_str(), text);
  else
    cmPrintError(thread, "%s", text);
}

// One step of a script. An ended thread is released here but its _CMScript is kept, since cmRun's
// snapshot or a bank may still point to it. Terminate takes effect a step late under cmRun: it
// sets the flag and yields, and the next step skips the waits and releases the thread without
// resuming it.
void runNode(LuaThreadInfo* info, int dt) {
  if (info->ref == 0) return;
  if (!info->terminated) {
    // Frames are counted down before time when both are set. With 2 frames, a time of 30 and dt
    // 16, the steps leave 1 frame, 0 frames, time 14, then time -2, and the fifth step resumes the
    // script.
    if (info->waitTime > 0) {
      if (info->waitFrames <= 0) info->waitTime -= dt;
      else info->waitFrames -= 1;
      info->runTime += dt;
      return;
    }
    if (info->waitFrames > 0) {
      info->waitFrames -= 1;
      info->runTime += dt;
      return;
    }
  }
  if (!isYielded(info)) {
    // The thread is no longer suspended, for example because runChunk already ran the chunk and
    // its entry function to the end, so nothing is left to resume.
    info->terminated = true;
  } else if (!info->terminated) {
    int status = scriptbox::resume(info->thread, 0);
    if (status == LUA_YIELD) {
      info->runTime += dt;
      return;
    }
    // Reported before the release, because the report reads the message from the thread's stack
    // and finds the script by its global key.
    if (status != 0) reportThreadError(info->thread);
  }
  releaseThread(current(), info);
  info->runTime += dt;
}

// ---- the Lua functions ------------------------------------------------------

int luaWaitFrame(lua_State* L) {
  _CMScript* s = scriptOf(L);
  if (!s) return 0;  // not a scheduled script: nothing to wait for
  // WaitFrame(1) lets one step pass: the next runNode counts it down to 0 and returns, and the one
  // after that resumes the script.
  s->waitFrames += static_cast<int>(lua_tinker::read<int>(L, 1));
  return lua_yield(L, 0);
}

int luaWaitTime(lua_State* L) {
  _CMScript* s = scriptOf(L);
  if (!s) return 0;
  // Added rather than set, so an overshoot shortens the next wait: with -2 left over, WaitTime(30)
  // waits for 28.
  s->waitTime += static_cast<int>(lua_tinker::read<int>(L, 1));
  return lua_yield(L, 0);
}

int luaTerminate(lua_State* L) {
  _CMScript* s = scriptOf(L);
  if (!s) return 0;
  s->terminated = true;
  return lua_yield(L, 0);
}

int luaGetRunTime(lua_State* L) {
  _CMScript* s = scriptOf(L);
  if (!s) return 0;
  // Steps spent waiting count as well. The present step's dt is not in yet, as runNode adds it
  // after the resume returns.
  lua_pushnumber(L, s->runTime);
  return 1;
}

int luaGetElapsedTime(lua_State* L) {
  lua_pushnumber(L, sys::getElapsedTimeMS());
  return 1;
}

int luaGetSourceFile(lua_State* L) {
  _CMScript* s = scriptOf(L);
  if (!s) return 0;
  lua_pushstring(L, s->sourceName.c_str());
  return 1;
}

int luaRunFile(lua_State* L) {
  if (!scriptOf(L) || lua_type(L, 1) != LUA_TSTRING) return 0;
  // The file is only queued here; cmRun starts it after its round of steps, as a new script with a
  // thread of its own.
  current().pending.push_back({lua_tostring(L, 1)});
  return 0;
}

int luaTracePrint(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) return 0;
  const char* format = lua_tostring(L, 1);
  // A lone argument is printed as it stands, so a percent sign in it is not read as a directive.
  if (lua_gettop(L) == 1) {
    scriptLine("[Script Trace]: %s\n", format);
  } else {
    std::string text = formatScriptText(L, format, 2, 900);
    scriptLine("[Script Trace]: %s\n", text.c_str());
  }
  return 0;
}

bool continuePressed() {
  if (InputManager::instance().gamePad().current() & kPauseButton) return true;
  // The frame does not run while we wait: ask the device for the live state.
  Orvane::Tessel::CButtonHub buttons;
  return (buttons.GetButtonState().buttonState & kPauseButton) != 0;
}

int luaTraceBreak(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {
    const char* format = lua_tostring(L, 1);
    if (lua_gettop(L) == 1) {
      scriptLine("[Script]: %s\n", format);
    } else {
      // The prefix has 10 characters, so the whole text holds at most 1023. No line end is added
      // in this branch; the format has to bring one.
      std::string text = "[Script]: " + formatScriptText(L, format, 2, 1013);
      scriptLine("%s", text.c_str());
    }
  }
  scriptLine("%s", "[Script] break...\n");
  unsigned waited = 0;
  // In a call the title makes into a script the title's thread is not held:
  // the script goes on at once (a wait would pass the call's time bound).
  while (!scriptbox::inCall(L) && !continuePressed()) {
    if (waited >= kTraceBreakMaxWaitMs) {
      TraceCategoryGuard guard(0xFFFFFFFFu);
      trace(nullptr, 0, false, false, false, "[Script] break: no button after %u ms, going on\n", waited);
      break;
    }
    sys::sleep(10);
    // Adds up the sleeps asked for, not measured time, so the real wait can be longer than the
    // bound.
    waited += 10;
  }
  scriptLine("%s", "[Script] continue...\n");
  return 0;
}

void registerFunctions(lua_State* L, bool all) {
  struct Entry {
    const char* name;
    lua_CFunction fn;
    bool everywhere;
  } entries[] = {
      {"WaitFrame", luaWaitFrame, true},       {"WaitTime", luaWaitTime, true},
      {"GetRunTime", luaGetRunTime, true},     {"GetElapsedTime", luaGetElapsedTime, false},
      {"RunFile", luaRunFile, true},           {"TracePrint", luaTracePrint, true},
      {"TraceBreak", luaTraceBreak, false},    {"GetSourceFile", luaGetSourceFile, false},
      {"Terminate", luaTerminate, true},
  };
  for (const Entry& e : entries) {
    // cmCreateContext passes all as false, so its states lack GetElapsedTime, TraceBreak and
    // GetSourceFile.
    if (!all && !e.everywhere) continue;
    scriptbox::pushEngineFunction(L, nullptr, e.name, e.fn, 0);
    lua_tinker::set_global(L, e.name);
  }
}

void registerMathClasses(lua_State* L) {
  using namespace lua_tinker;
  class_add<Vector4>(L, "Vector4");
  class_con<Vector4>(L, &constructor<Vector4>::invoke);
  class_mem<Vector4>(L, "x", &Vector4::x);
  class_mem<Vector4>(L, "y", &Vector4::y);
  class_mem<Vector4>(L, "z", &Vector4::z);
  class_mem<Vector4>(L, "w", &Vector4::w);

  class_add<Vector3>(L, "Vector3");
  class_con<Vector3>(L, &constructor<Vector3>::invoke);
  class_con<Vector3>(L, &constructor<Vector3, float, float, float>::invoke);
  class_mem<Vector3>(L, "x", &Vector3::x);
  class_mem<Vector3>(L, "y", &Vector3::y);
  class_mem<Vector3>(L, "z", &Vector3::z);

  class_add<Vector2>(L, "Vector2");
  class_con<Vector2>(L, &constructor<Vector2>::invoke);
  class_con<Vector2>(L, &constructor<Vector2, float, float>::invoke);
  class_mem<Vector2>(L, "x", &Vector2::x);
  class_mem<Vector2>(L, "y", &Vector2::y);

  class_add<Aabb2>(L, "Aabb2");
  class_con<Aabb2>(L, &constructor<Aabb2>::invoke);
  class_con<Aabb2>(L, &constructor<Aabb2, const Vector2&, const Vector2&>::invoke);
  class_mem<Aabb2>(L, "min", &Aabb2::min);
  class_mem<Aabb2>(L, "max", &Aabb2::max);
}

// Must run before lua_close, since releasing a thread still writes to the state's globals and
// registry. Threads the caller holds are not in the map and are left alone.
void deleteScripts(LuaContext& ctx) {
  for (auto& entry : ctx.scripts) {
    releaseThread(ctx, entry.second);
    delete entry.second;
  }
  ctx.scripts.clear();
}

// Loads and starts a chunk in a script's thread; shared by file and text.
template <typename Load>
int runChunk(Load load, const char* sourceName, unsigned traceLine, const char* entryName,
             _CMScript* script, _CMBank* bank, lua_CFunction onLoadError, lua_CFunction errorHandler,
             void* userData) {
  // Gives 1 when nothing could be started or the entry function failed. A chunk that does not
  // load, or that fails or yields in its top-level code, still gives 0; those cases show only
  // through onLoadError and the trace.
  LuaContext& ctx = current();
  if (!ctx.L) return 1;
  if (script) {
    // A suspended thread still has a chunk to finish, and a released script has no thread to load
    // into.
    if (isYielded(script) || !script->thread) return 1;
  } else {
    if (bank) return 1;  // a bank needs a script of the caller's
    script = newThread(ctx);
    if (!script) return 1;
    // From here on cmRun steps the script, and deletes it once it is released.
    ctx.scripts[script->thread] = script;
  }
  lua_State* thread = script->thread;
  if (userData) {
    lua_pushlightuserdata(ctx.L, userData);
    lua_tinker::set_global(ctx.L, SCRIPT_USER_DATA_NAME);
  }
  lua_settop(thread, 0);
  // Without a handler a nil fills the slot, so the index is 1 either way and the stack below the
  // chunk looks the same.
  if (errorHandler) lua_pushcfunction(thread, errorHandler);
  else lua_pushnil(thread);
  int handler = lua_gettop(thread);
  const char* entry = entryName ? entryName : SCRIPT_ENTRY_NAME;
  int result = 0;
  if (load(thread) != 0) {
    if (onLoadError) onLoadError(thread);
    lua_settop(thread, 0);
  } else {
    if (sourceName) script->sourceName = sourceName;
    int status = scriptbox::resume(thread, 0);
    // A yield comes this way too: runNode can carry the chunk on later, but the entry function is
    // not called even when the chunk then ends.
    if (status != 0) {
      if (status != LUA_YIELD) reportThreadError(thread);
      TraceCategoryGuard guard(0xFFFFFFFFu);
      trace(kSource, traceLine, false, false, false,
            "[ScriptApi::%s]: Entry function[%s] will not be called!", sourceName ? "cmRunFile" : "cmRunString",
            entry);
    } else {
      // Drops whatever the chunk returned and keeps the handler slot beneath the entry function.
      lua_settop(thread, handler);
      lua_tinker::get_global(thread, entry);
      if (lua_isfunction(thread, -1)) {
        if (scriptbox::pcall(thread, 0, 0, errorHandler ? handler : 0) != 0) {
          releaseThread(ctx, script);
          result = 1;
        }
      }
      // The field is tested, not the local copy: after a release nothing anchors the thread, and
      // the copy may name a collected one.
      if (script->thread) lua_settop(thread, 0);
    }
  }
  // A script whose entry function failed has ref 0 and does not join the bank; one whose chunk did
  // not load still does.
  if (bank && script->ref) bank->scripts.push_back(script);
  return result;
}

}  // namespace

// ---- formatting -----------------------------------------------------------------

std::string formatScriptText(lua_State* L, const char* format, int firstArg, std::size_t maxLength) {
  struct Arg {
    bool isText;
    int number;
    std::string text;
  };
  // Arguments are gathered first, at most 256 of them. Numbers are kept as int and booleans as 1
  // or 0, so "%.2f" given 3 shows 3.00.
  std::vector<Arg> args;
  for (int i = firstArg; i <= lua_gettop(L) && args.size() < 256; ++i) {
    switch (lua_type(L, i)) {
      case LUA_TNUMBER:
        args.push_back({false, static_cast<int>(lua_tinker::read<int>(L, i)), {}});
        break;
      case LUA_TSTRING: args.push_back({true, 0, lua_tostring(L, i)}); break;
      case LUA_TBOOLEAN: args.push_back({false, lua_toboolean(L, i) ? 1 : 0, {}}); break;
      default: break;  // other values are skipped
    }
  }
  std::string out;
  std::size_t next = 0;
  char piece[1024];
  for (const char* p = format; *p && out.size() < maxLength; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // For "%05ld" and 42, the flag loop takes the 0 and the width loop the 5; the l is dropped
    // because numbers are passed as int, and the rebuilt "%05d" prints 00042.
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      continue;
    }
    // flags, width, precision, length: each kept within sane bounds
    std::string directive = "%";
    while (*p && std::strchr("-+ #0", *p)) directive += *p++;
    // Digits past the bound are read but not added, so the value cannot overflow: "%123456d"
    // reaches 1234, skips 5 and 6, and is cut to 900 below.
    int width = 0, precision = -1;
    while (*p >= '0' && *p <= '9') width = width < 1000 ? width * 10 + (*p++ - '0') : (p++, width);
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision < 1000 ? precision * 10 + (*p++ - '0') : (p++, precision);
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    char conv = *p;
    bool known = conv && std::strchr("diouxXcseEfgGaA", conv);
    // A directive shown this way uses up no argument, so the next known one still gets it.
    if (!known || next >= args.size()) {
      // Unknown or unsupported conversion (%n, %p, '*'), or no argument left:
      // the directive is shown as it was written.
      out.append(start, conv ? p + 1 - start : p - start);
      // The format ended inside a directive: p rests on the terminator, and the loop's ++p would
      // step beyond it.
      if (!conv) break;
      continue;
    }
    // Keeps a converted number within piece: -2147483648 with 900 decimals takes 912 characters.
    // Longer text arguments are cut by snprintf at 1023.
    if (width > 900) width = 900;
    if (precision > 900) precision = 900;
    if (width) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    const Arg& a = args[next++];
    if (a.isText) {
      // Text shows as text whatever the conversion asked for.
      std::snprintf(piece, sizeof(piece), (directive + "s").c_str(), a.text.c_str());
    } else if (conv == 's') {
      std::snprintf(piece, sizeof(piece), (directive + "d").c_str(), a.number);
    } else if (std::strchr("eEfgGaA", conv)) {
      std::snprintf(piece, sizeof(piece), (directive + conv).c_str(), static_cast<double>(a.number));
    } else {
      std::snprintf(piece, sizeof(piece), (directive + conv).c_str(), a.number);
    }
    out += piece;
  }
  // The loop checks the length before adding a piece, so the last piece can run past maxLength.
  if (out.size() > maxLength) out.resize(maxLength);
  return out;
}

// ---- reporting ---------------------------------------------------------------

void cmPrintError(lua_State*, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  scriptLine("%s\n", text);
}

void cmCallStack(lua_State* L, int level) {
  lua_tinker::walk_call_stack(L, level, [](lua_State* s, const char* line) { cmPrintError(s, "%s", line); });
}

// Serves both as runChunk's load callback, called directly, and as the message handler of its
// pcall; the message is on top of the stack in either case. As a handler it runs before the failed
// call is unwound, so the call stack can still be walked.
int cmOnError(lua_State* L) {
  if (scriptbox::stoppedByLimit(L)) return 0;  // traced once, by the sandbox
  reportThreadError(L);
  cmCallStack(L, 0);
  return 0;
}

void cmReportMemory() {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  // memUsed is in bytes and is shown in units of 1048576, so 3145728 prints as 3.000000.
  trace(kSource, 326, false, false, false, "Script memory used %f", static_cast<double>(memUsed) / 1048576.0);
}

// ---- contexts ------------------------------------------------------------------

int cmInit() {
  // A second cmInit closes the open state with all its scripts and starts afresh.
  if (_Default_LuaContext.L) cmUninit();
  // Its allocator keeps memUsed: the bytes the state holds.
  lua_State* L = scriptbox::newState("default", &memUsed);
  if (!L) return 1;
  _Default_LuaContext.L = L;
  _Default_LuaContext.name = "<default>";
  scriptbox::openBase(L);
  scriptbox::openString(L);
  scriptbox::openMath(L);
  scriptbox::openTable(L);
  // The collector keeps running (cmRun also steps it): finished threads and
  // the garbage of long-running scripts are reclaimed.
  registerFunctions(L, true);
  _Current_LuaContext = &_Default_LuaContext;
  lua_tinker::init(L);
  registerMathClasses(L);
  return 0;
}

int cmUninit() {
  LuaContext& ctx = _Default_LuaContext;
  if (!ctx.L) return 1;
  deleteScripts(ctx);
  ctx.pending.clear();
  lua_close(ctx.L);
  ctx.L = nullptr;
  return 0;
}

void cmExecute() {
  lua_State* L = _Default_LuaContext.L;
  if (!L) return;
  // The library file runs first, so it can define the Initialize function that is called next.
  lua_tinker::dofile(L, LuaCommLibPath);
  lua_tinker::call<void>(L, SCRIPT_INITIALIZE_FUNC_NAME);
}

int cmRun(int dt) {
  LuaContext& ctx = current();
  if (!ctx.L) return 0;
  // Step over a snapshot: a resumed script may start or close others.
  std::vector<_CMScript*> scripts;
  for (auto& entry : ctx.scripts) scripts.push_back(entry.second);
  // A script closed by an earlier one in this round has ref 0, and runNode passes over it.
  // Deleting waits for the loop below, which keeps the snapshot's pointers usable.
  for (_CMScript* s : scripts) runNode(s, dt);
  for (auto it = ctx.scripts.begin(); it != ctx.scripts.end();) {
    if (it->second->ref == 0) {
      delete it->second;
      it = ctx.scripts.erase(it);
    } else {
      ++it;
    }
  }
  std::list<LuaContext::PostRunFileInfo> files;
  files.swap(ctx.pending);
  for (const auto& f : files) {
    if (cmRunFile(f.fileName.c_str(), nullptr, nullptr, nullptr, cmOnError, cmOnError, nullptr) != 0) {
      TraceCategoryGuard guard(0xFFFFFFFFu);
      trace(kSource, 795, false, false, false, "cmRunFile failed: %s\n", f.fileName.c_str());
    }
  }
  ctx.pending.clear();
  lua_gc(ctx.L, LUA_GCSTEP, 1);
  return 0;
}

_CMContext* cmCreateContext(const char* name) {
  lua_State* L = scriptbox::newState(name ? name : "<noname>");
  if (!L) return nullptr;
  LuaContext* ctx = new LuaContext;
  ctx->L = L;
  ctx->name = name ? name : "<noname>";
  // Such a context gets fewer libraries than the default one: math, table and the vector classes
  // are not opened here.
  scriptbox::openBase(L);
  scriptbox::openString(L);
  registerFunctions(L, false);
  return ctx;
}

void cmDestroyContext(_CMContext* context) {
  // The default context is a static object that must not be deleted; cmUninit closes its state.
  if (!context || context == &_Default_LuaContext) return;
  deleteScripts(*context);
  lua_close(context->L);
  // Moved off the context before the delete, or current() would hand out a dangling pointer.
  if (_Current_LuaContext == context) _Current_LuaContext = &_Default_LuaContext;
  delete context;
}

void cmMakeCurrent(_CMContext* context) { _Current_LuaContext = context ? context : &_Default_LuaContext; }
_CMContext* cmGetCurrentContext() { return _Current_LuaContext; }
const char* cmGetName(_CMContext* context) { return context ? context->name.c_str() : ""; }

bool cmRegisterRawFunction(const char* name, lua_CFunction fn) {
  lua_State* L = current().L;
  if (!L) return false;
  // A function scripts reach is charged by its row of the table of bounds;
  // one without a row is not given (false).
  scriptbox::pushEngineFunction(L, nullptr, name, fn, 0);
  const bool given = scriptbox::boundOf(L, -1) != nullptr;
  if (!given) {
    lua_pop(L, 1);
    // Setting nil, rather than just returning, also removes a global that already had this name.
    lua_pushnil(L);
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, 0, false, false, false, "the engine's function %s has no bound: scripts do not get it", name);
  }
  lua_tinker::set_global(L, name);
  return given;
}

_CMScript* cmCreateThread() { return newThread(current()); }

_CMScript* cmCompileSource(const char* fileName) {
  // The script does not enter the context's map, so the caller steps it with cmRunScript and ends
  // it with cmClose. A failed load gives null, while a runtime error in the top-level code is
  // traced and the script is still returned.
  _CMScript* script = newThread(current());
  if (!script) return nullptr;
  if (luasource::loadFile(script->thread, fileName) != 0) {
    reportThreadError(script->thread);  // the message names the file
    releaseThread(current(), script);
    delete script;
    return nullptr;
  }
  script->sourceName = fileName;
  if (int status = scriptbox::resume(script->thread, 0); status != 0 && status != LUA_YIELD)
    reportThreadError(script->thread);
  return script;
}

int cmRunFile(const char* fileName, const char* entryName, _CMScript* script, _CMBank* bank,
              lua_CFunction onLoadError, lua_CFunction errorHandler, void* userData) {
  if (!fileName) return 1;
  return runChunk([&](lua_State* t) { return luasource::loadFile(t, fileName); }, fileName, 562, entryName, script,
                  bank, onLoadError, errorHandler, userData);
}

int cmRunString(const char* text, const char* entryName, _CMScript* script, _CMBank* bank,
                lua_CFunction onLoadError, lua_CFunction errorHandler, void* userData) {
  if (!text) return 1;
  return runChunk([&](lua_State* t) { return luasource::loadBuffer(t, text, std::strlen(text), text); }, nullptr, 623, entryName, script, bank,
                  onLoadError, errorHandler, userData);
}

int cmRunScript(_CMScript* script, int dt) {
  // A terminated script is not stepped again, so its thread stays held until cmClose releases it.
  if (!script || script->terminated) return 1;
  runNode(script, dt);
  return 0;
}

int cmRunScript(_CMBank* bank, int dt) {
  if (!bank) return 0;
  int result = 0;
  for (_CMScript* s : bank->scripts) {
    if (!isYielded(s) || s->terminated) continue;
    runNode(s, dt);
    // The result speaks of the last script stepped: 1 when it called Terminate in this step,
    // otherwise 0, also when it ended normally or no script was stepped.
    result = s->terminated ? 1 : 0;
  }
  return result;
}

int cmResume(_CMScript* script) {
  // Resumes at once, whatever waits are set, and neither adds to runTime nor releases the thread.
  // 0 means the script ran to its end; 1 means it was not suspended, yielded again or failed.
  if (!script || !isYielded(script)) return 1;
  int status = scriptbox::resume(script->thread, 0);
  if (status == 0) return 0;
  if (status != LUA_YIELD) reportThreadError(script->thread);
  return 1;
}

bool cmIsYield(_CMScript* script) { return script && isYielded(script); }

bool cmIsDead(_CMScript* script) {
  // Status 0 belongs to a thread not yet started as well as to one that has finished, so both
  // count as dead here while cmIsValid also accepts them.
  return !script || !script->thread || script->ref == 0 || script->terminated || lua_status(script->thread) == 0;
}

bool cmIsValid(_CMScript* script) { return script && script->thread && lua_status(script->thread) == 0; }

int cmClose(_CMScript* script) {
  if (!script) return 0;
  LuaContext& ctx = current();
  bool inMap = false;
  for (auto& entry : ctx.scripts) inMap = inMap || entry.second == script;
  // A script outside the map is the caller's and is deleted at once, so its pointer must not be
  // used afterwards. One in the map is only released, and cmRun deletes it later.
  if (!inMap) {
    releaseThread(ctx, script);
    delete script;
    return 0;
  }
  // The exit callback is a global of the context and runs on its main state, not in the script's
  // thread. It is called only for a script closed while suspended.
  if (isYielded(script) && ctx.L) lua_tinker::call<void>(ctx.L, SCRIPT_EXIT_CALLBACK_NAME);
  releaseThread(ctx, script);
  return 0;
}

_CMBank* cmCreateBank() { return new _CMBank; }

void cmCloseAll(_CMBank* bank) {
  if (bank) {
    for (_CMScript* s : bank->scripts) cmClose(s);
    bank->scripts.clear();
    return;
  }
  std::vector<_CMScript*> all;
  // Copied first, since cmClose may run the exit callback and the loop should not depend on what
  // that does to the map.
  for (auto& entry : current().scripts) all.push_back(entry.second);
  for (_CMScript* s : all) cmClose(s);
}

void cmDestroyBank(_CMBank* bank) {
  // This test matters: cmCloseAll takes a null bank to mean every script in the current context's
  // map.
  if (!bank) return;
  cmCloseAll(bank);
  delete bank;
}

namespace _internal {
lua_State* _current_lua_context() { return current().L; }
// A null script stands for the main state of the current context.
lua_State* _script_2_lua_state(_CMScript* script) { return script ? script->thread : current().L; }
}  // namespace _internal

}  // namespace crim
