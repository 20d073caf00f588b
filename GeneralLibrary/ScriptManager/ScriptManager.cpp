#include "GeneralLibrary/ScriptManager/ScriptManager.h"

#include "GEBase/Profiler.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <cstring>
#include <string>

namespace {
const char* const kSource = "ScriptManager/ScriptManager";
}

ScriptManager::~ScriptManager() {
  // The state is never closed while the title runs; a destroyed manager (a
  // test, or a second Init) releases it.
  if (mState) lua_close(mState);
}

bool ScriptManager::Init(const char* fileName) {
  if (mState) lua_close(mState);
  // Page, UI and mini-game scripts are content: they run under the
  // sandbox's limits and with the libraries a book uses.
  mState = scriptbox::newState("general");
  scriptbox::openBookLibraries(mState);
  RegisterCommonMethods();
  if (!PlayScript(fileName)) return false;
  // Without its table no script object can be made or updated: said once
  // here, naming the file, rather than at every frame.
  if (!HasManagerTable()) {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, 24, false, false, false, "script %s defines no global table \"ScriptManager\"",
          fileName ? fileName : "");
  }
  return true;
}

namespace {
// The global's look-up may run a script's metamethod (an "__index" of the
// global table): it runs as a call into the script.
int isManagerTable(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "ScriptManager");
  lua_pushboolean(L, lua_istable(L, -1));
  return 1;
}
}  // namespace

bool ScriptManager::HasManagerTable() const {
  if (!mState) return false;
  const int top = lua_gettop(mState);
  // A look-up that fails is taken as a table there: the call that follows
  // looks it up again and says why it fails.
  const bool table = scriptbox::protectedCall(mState, isManagerTable, nullptr, 1) != 0 || lua_toboolean(mState, -1);
  lua_settop(mState, top);
  return table;
}

void ScriptManager::RegisterCommonMethods() {
  // Charged by its row (its text's bytes) as it is registered; the
  // libraries were bound as they were opened.
  lua_tinker::def(mState, "print", &ScriptManager::Print);
}

bool ScriptManager::PlayScript(const char* fileName) {
  int top = lua_gettop(mState);
  bool loaded = luasource::loadFile(mState, fileName) == 0;
  if (loaded && scriptbox::pcall(mState, 0, 0, 0) == 0) return true;
  const char* msg = lua_tostring(mState, -1);
  const char* format = loaded ? "can't execute File %s.lua. error: %s\n" : "Error cannot load File %s.lua. error: %s\n";
  // The words add ".lua" to the name: a name that ends in it is said
  // without, so the file named is the one that failed.
  std::string named = fileName ? fileName : "";
  if (named.size() > 4 && named.compare(named.size() - 4, 4, ".lua") == 0) named.resize(named.size() - 4);
  {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, loaded ? 98 : 85, false, false, false, format, named.c_str(), msg ? msg : "");
  }
  lua_settop(mState, top);
  return false;
}

void ScriptManager::Print(const char* text) {
  if (!text) return;
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(kSource, 128, false, false, false, "%s", text);
}

void ScriptManager::Update(float dt) {
  static const char* const kSample = "void ScriptManager::Update(float)";
  CProfileSample sample(kSample);
  if (!HasManagerTable()) return;  // Init said so
  lua_pushnumber(mState, dt);
  lua_tinker::CallTableMethod(mState, "ScriptManager", "Update", 1, 0);
}

void ScriptManager::PushTable(int ref) { lua_rawgeti(mState, LUA_REGISTRYINDEX, ref); }

void ScriptManager::CallTableMethod(int ref, const char* method, int nargs) {
  lua_tinker::CallTableMethod(mState, ref, method, nargs, 0);
}
