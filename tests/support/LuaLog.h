#pragma once
// Test scripts record their callbacks by appending strings to a global Lua
// table "log"; takeLuaLog takes them out and starts a new table.
#include <lauxlib.h>

#include <string>
#include <vector>

#include "GeneralLibrary/ScriptManager/lua_tinker.h"

namespace sbtest {

// A "CommonScripts/ScriptManager.lua" that records: CreateInstance (nil for
// the file "none") gives an instance whose every callback of a scene, a page
// or a HUD page appends "Name arg ..." to the log and then calls hooks.Name,
// when a test has set it, with the instance and the arguments.
inline const char* kRecordingScriptManagerLua = R"(
log = {}
hooks = {}
local function record(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end
  log[#log + 1] = table.concat(parts, " ")
end
local Instance = {}
Instance.__index = Instance
for _, m in ipairs({"OnElementTouched", "OnElementTouchEnd", "OnStartDrag", "OnDragged", "OnEndDrag",
                    "OnKeyDown", "OnKeyUp", "OnKeyHold", "ProcessEvent", "Pause", "AddStandardScript",
                    "AddDynamicScriptTemplate", "OnTerminate", "OnEvent", "OnPhyCollisioned", "OnDeviceTilt",
                    "OnDeviceShake", "OnMicTrigger", "DeleteAllDynamicInteractibles"}) do
  Instance[m] = function(self, ...)
    record(m, ...)
    local h = hooks[m]
    if h then return h(self, ...) end
  end
end
ScriptManager = {}
function ScriptManager.CreateInstance(file, scene)
  record("CreateInstance", file)
  if file == "none" then return nil end
  return setmetatable({scene = scene, file = file}, Instance)
end
function ScriptManager.Update(dt) end
)";

inline std::vector<std::string> takeLuaLog(lua_State* s) {
  std::vector<std::string> out;
  lua_getfield(s, LUA_GLOBALSINDEX, "log");
  const int n = (int)lua_objlen(s, -1);
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(s, -1, i);
    const char* entry = lua_tostring(s, -1);
    out.push_back(entry ? entry : "");
    lua_pop(s, 1);
  }
  lua_pop(s, 1);
  luaL_dostring(s, "log = {}");
  return out;
}

}  // namespace sbtest
