#pragma once
// The script-coroutine state: a second Lua state in which scripts run as Lua
// threads that wait frames or time ("WaitFrame", "WaitTime") and are resumed
// by a per-frame scheduler (cmRun).
#include <cstddef>
#include <list>
#include <map>
#include <string>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace crim {

extern const char* const SCRIPT_ENTRY_NAME;           // "main"
extern const char* const SCRIPT_EXIT_CALLBACK_NAME;   // "onTerminate"
extern const char* const SCRIPT_INITIALIZE_FUNC_NAME; // "Initialize"
extern const char* const SCRIPT_USER_DATA_NAME;       // "name_userData"
extern const char* const LuaCommLibPath;              // "Data/System/ScriptApi.lua"

struct LuaThreadInfo {
  lua_State* thread = nullptr;  // null once released
  int ref = 0;                  // registry reference keeping the thread, 0 once released
  int waitFrames = 0;
  int waitTime = 0;
  int runTime = 0;
  bool terminated = false;
};

struct _CMScript : LuaThreadInfo {
  std::string sourceName;
};

struct LuaContext {
  struct PostRunFileInfo {
    std::string fileName;
  };
  lua_State* L = nullptr;
  std::string name;
  std::map<lua_State*, _CMScript*> scripts;
  std::list<PostRunFileInfo> pending;
};
typedef LuaContext _CMContext;

struct _CMBank {
  std::list<_CMScript*> scripts;
};

// Bytes held by the default context's state.
extern std::size_t memUsed;

int cmInit();
int cmUninit();
void cmExecute();
int cmRun(int dt);

_CMContext* cmCreateContext(const char* name);
void cmDestroyContext(_CMContext* context);
void cmMakeCurrent(_CMContext* context);
_CMContext* cmGetCurrentContext();
const char* cmGetName(_CMContext* context);

// A global function of the current context's, charged by its row of the
// table of bounds; false when it has none (it is not given).
bool cmRegisterRawFunction(const char* name, lua_CFunction fn);
_CMScript* cmCreateThread();
_CMScript* cmCompileSource(const char* fileName);
int cmRunFile(const char* fileName, const char* entryName, _CMScript* script, _CMBank* bank,
              lua_CFunction onLoadError, lua_CFunction errorHandler, void* userData);
int cmRunString(const char* text, const char* entryName, _CMScript* script, _CMBank* bank,
                lua_CFunction onLoadError, lua_CFunction errorHandler, void* userData);
int cmRunScript(_CMScript* script, int dt);
int cmRunScript(_CMBank* bank, int dt);
int cmResume(_CMScript* script);
bool cmIsYield(_CMScript* script);
bool cmIsDead(_CMScript* script);
bool cmIsValid(_CMScript* script);
int cmClose(_CMScript* script);

_CMBank* cmCreateBank();
void cmCloseAll(_CMBank* bank);
void cmDestroyBank(_CMBank* bank);

void cmPrintError(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
void cmCallStack(lua_State* L, int level);
int cmOnError(lua_State* L);
void cmReportMemory();

// Formats a script-supplied format with the Lua values from `firstArg` on,
// using checked conversions only (never handing the format to printf).
std::string formatScriptText(lua_State* L, const char* format, int firstArg, std::size_t maxLength);

// Longest wait of "TraceBreak" for the continue button, in milliseconds.
constexpr unsigned kTraceBreakMaxWaitMs = 60000;

namespace _internal {
lua_State* _current_lua_context();
lua_State* _script_2_lua_state(_CMScript* script);
}  // namespace _internal

}  // namespace crim
