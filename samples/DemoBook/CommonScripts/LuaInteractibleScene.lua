-- The default class of every page (and of the HUD pages that name no other):
-- it loads the page's own scripts, the "Event" records of its description
-- (AddStandardScript), and hands each event the engine sends to all of them
-- in the order they were added. A page script is a file returning a table of
-- handlers; each handler is called as handler(page, ...) where `page` is the
-- instance, `page.object` the engine's scene object. A script's OnCreate runs
-- when it is added (add the page's elements there), OnTerminate when the
-- page goes.

local Scene = {}

function Scene:OnCreate()
  self.scripts = {}
  self.templates = {}
end

function Scene:AddStandardScript(name, path)
  local chunk, err = loadfile(path)
  if not chunk then
    print("LuaInteractibleScene: " .. tostring(err))
    return
  end
  local ok, script = pcall(chunk)
  if not ok or type(script) ~= "table" then
    print("LuaInteractibleScene: " .. path .. (ok and " returned no table" or (": " .. tostring(script))))
    return
  end
  script.name = name
  table.insert(self.scripts, script)
  if script.Update then rawset(self, "wantsUpdate", true) end
  if script.OnCreate then
    local done, e = pcall(script.OnCreate, self)
    if not done then print("LuaInteractibleScene: " .. tostring(e)) end
  end
end

function Scene:AddDynamicScriptTemplate(name, path)
  self.templates[name] = path
end

-- Every other method the engine calls goes to the scripts' handlers of the
-- same name; the first one that answers something other than nil decides.
local function dispatch(method)
  return function(self, ...)
    local answer
    for _, script in ipairs(self.scripts or {}) do
      local handler = script[method]
      if handler then
        local ok, result = pcall(handler, self, ...)
        if not ok then
          print("LuaInteractibleScene: " .. method .. ": " .. tostring(result))
        elseif answer == nil then
          answer = result
        end
      end
    end
    return answer
  end
end

for _, method in ipairs({ "OnElementTouched", "OnElementTouchEnd", "OnStartDrag", "OnDragged", "OnEndDrag",
                          "OnKeyDown", "OnKeyUp", "OnKeyHold", "ProcessEvent", "Pause", "OnTerminate",
                          "OnEvent", "OnPhyCollisioned", "OnDeviceTilt", "OnDeviceShake", "OnMicTrigger",
                          "DeleteAllDynamicInteractibles", "OnButtonClick", "OnButtonDown", "OnButtonUp",
                          "Update", "OnShow", "OnHide" }) do
  Scene[method] = dispatch(method)
end

return Scene
