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

-- live: each instance the engine may still hold, with the number it was made
-- as (the first is 1).
ScriptManager = { classes = {}, live = setmetatable({}, { __mode = "k" }), made = 0 }

local function noop() end

local function report(text)
  print("ScriptManager: " .. tostring(text))
end

function ScriptManager.LoadClass(file)
  local class = ScriptManager.classes[file]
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
    ScriptManager.classes[file] = class
  end
  return class or nil
end

-- A table whose missing methods are no-ops, falling back on `class`.
function ScriptManager.Bind(instance, class)
  return setmetatable(instance, {
    __index = function(_, key)
      local v = class and class[key]
      if v ~= nil then return v end
      return noop
    end
  })
end

function ScriptManager.CreateInstance(file, object)
  local class = ScriptManager.LoadClass(file)
  local instance = ScriptManager.Bind({ object = object, file = file }, class)
  ScriptManager.made = ScriptManager.made + 1
  ScriptManager.live[instance] = ScriptManager.made
  local ok, err = pcall(instance.OnCreate, instance)
  if not ok then report(err) end
  return instance
end

-- Calls `method` on `target` when it has one, reporting a script error
-- instead of passing it up to the engine.
function ScriptManager.Call(target, method, ...)
  local f = target and target[method]
  if type(f) ~= "function" then return nil end
  local ok, result = pcall(f, target, ...)
  if not ok then
    report(result)
    return nil
  end
  return result
end

-- Taken as the file loads: a page's script may set the globals.
local pairs, rawget, sort, tonumber = pairs, rawget, table.sort, tonumber
local function madeBefore(a, b)
  local live = ScriptManager.live
  return (tonumber(live[a]) or 0) < (tonumber(live[b]) or 0)
end

function ScriptManager.Update(dt)
  -- A table's own order follows where its keys lie in memory, which differs
  -- from run to run: the instances go by the number they were made as.
  local due, n = {}, 0
  for instance in pairs(ScriptManager.live) do
    if rawget(instance, "wantsUpdate") then
      n = n + 1
      due[n] = instance
    end
  end
  if n > 1 then sort(due, madeBefore) end
  for i = 1, n do ScriptManager.Call(due[i], "Update", dt) end
end
