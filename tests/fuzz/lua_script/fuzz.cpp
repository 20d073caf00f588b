// A page script: the input is the script's file, which the general state's
// manager loads through the scripts' own loader (loadfile) and whose
// instance the engine then calls as it calls a page's handlers, each call
// under the instruction budget, the time bound and the memory bound. The state is left with
// its stack as it was and within its bound, whatever the script does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

namespace {

// A book's manager, as small as it goes: CreateInstance loads the page's
// class file once and binds an instance to it.
const char kManager[] = R"(
ScriptManager = {}
function ScriptManager.CreateInstance(file, object)
  local chunk = loadfile(file)
  if not chunk then return {} end
  local ok, class = pcall(chunk)
  if not ok or type(class) ~= "table" then return {} end
  return setmetatable({ object = object }, { __index = class })
end
function ScriptManager.Update(dt) end
)";

// The engine's call: a missing method is traced and skipped; the look-up
// itself may run the script's metamethods, protected and bounded.
void call(lua_State* L, int ref, const char* method, double argument) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushnumber(L, argument);
  lua_tinker::CallTableMethod(L, ref, method, 2, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  sbfuzz::writeFile(reinterpret_cast<const std::uint8_t*>(kManager), sizeof(kManager) - 1, "ScriptManager.lua");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = sbfuzz::writeFile(data, size, "Page.lua");
  // Each input gets a new state, as a new title has, and gives it back
  // before it returns: what an input makes, it frees. Left open until the
  // next input, the state would make every input look like a leak, which
  // libFuzzer then runs a second time and scans the heap for.
  struct Closer {
    ~Closer() { ScriptManager::resetToNeverCreated(); }
  } closer;
  ScriptManager& manager = ScriptManager::instance();
  if (!manager.Init("ScriptManager.lua")) {
    // Says why before stopping: the manager is the target's own file.
    const int error = errno;
    setTraceLevel(1);
    std::fprintf(stderr, "lua_script: the manager did not start (errno %d)\n", error);
    const bool again = manager.Init("ScriptManager.lua");
    std::fprintf(stderr, "lua_script: a second start %s\n", again ? "worked" : "failed too");
    std::fflush(nullptr);
    std::abort();
  }
  lua_State* L = manager.GetLuaState();
  lua_pushstring(L, page.c_str());
  lua_pushnil(L);
  lua_tinker::CallTableMethod(L, "ScriptManager", "CreateInstance", 2, 1);
  // The engine's call leaves its one result, or nothing when it failed (a
  // page's top level that raised or ran past a limit): the engine takes
  // either, and so does this target.
  if (lua_gettop(L) > 1) std::abort();
  if (lua_gettop(L) == 0) return 0;
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (const char* method : {"OnCreate", "OnElementTouched", "Update", "OnTerminate"}) {
    call(L, ref, method, 1);
    if (lua_gettop(L) != 0) std::abort();
  }
  manager.Update(0.016f);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  lua_gc(L, LUA_GCCOLLECT, 0);
  if (scriptbox::usage(L).bytes > scriptbox::kMemoryBound) std::abort();
  return 0;
}
