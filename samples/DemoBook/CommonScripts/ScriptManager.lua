-- The demo book's script manager: the one global table the engine calls.
--
-- ScriptManager.CreateInstance(file, object) loads the class file once (a
-- chunk that returns a table of methods), makes an instance bound to the
-- engine object (a page, a HUD page, a popup) and returns it; the engine
-- keeps it and calls its methods by name. A method the class does not have
-- is a quiet no-op, so a page answers every event the engine may send.
--
-- ScriptManager.Update(dt) runs once a frame while a spread plays; instances
-- that want it define Update(self, dt), and are updated in the order they
-- were made: the same in every run of the same input.

-- live: the instances the engine may still hold, in the order they were made
-- (live[1] .. live[made]); a slot the collector emptied is closed up by Update.
-- M is the table itself, kept as the file loads: a page's script may set the
-- globals (rawget too).
local M = { classes = {}, live = setmetatable({}, { __mode = "v" }), made = 0 }
ScriptManager = M
local rawget = rawget

local function noop() end

local function report(text)
  print("ScriptManager: " .. tostring(text))
end

function M.LoadClass(file)
  local class = M.classes[file]
  if class == nil then
    local chunk, err = loadfile(file)
    if not chunk then
      report(err)
      class = false
    else
      local ok, result = pcall(chunk)
      if ok and type(result) == "table" then
        class = result
      else
        report(file .. (ok and " returned no class table" or (": " .. tostring(result))))
        class = false
      end
    end
    M.classes[file] = class
  end
  return class or nil
end

function M.CreateInstance(file, object)
  local class = M.LoadClass(file)
  -- A method the class does not have is a no-op.
  local instance = setmetatable({ object = object, file = file }, {
    __index = function(_, key)
      local v = class and class[key]
      if v ~= nil then return v end
      return noop
    end
  })
  M.made = M.made + 1
  M.live[M.made] = instance
  local ok, err = pcall(instance.OnCreate, instance)
  if not ok then report(err) end
  return instance
end

-- Calls `method` on `target` when it has one, reporting a script error
-- instead of passing it up to the engine.
function M.Call(target, method, ...)
  local f = target and target[method]
  if type(f) ~= "function" then return nil end
  local ok, result = pcall(f, target, ...)
  if not ok then
    report(result)
    return nil
  end
  return result
end

function M.Update(dt)
  -- Close up the emptied slots first, keeping the order made; an instance
  -- made by an Update below goes after these and is first updated next frame.
  local live, n = M.live, 0
  for i = 1, M.made do
    local instance = live[i]
    if instance ~= nil then
      n = n + 1
      live[i] = nil
      live[n] = instance
    end
  end
  M.made = n
  for i = 1, n do
    local instance = live[i]
    if instance ~= nil and rawget(instance, "wantsUpdate") then M.Call(instance, "Update", dt) end
  end
end
