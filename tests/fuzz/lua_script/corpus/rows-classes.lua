-- The handlers every engine class shares: a field read and written on an
-- engine object and on a class table, a class made by calling it, and the
-- 8-byte integers' text and comparisons.
local Page = {}
function Page.OnCreate(page)
  local V = VroInstance
  pcall(function() return V.NoSuchField end)
  pcall(function() V.Extra = 1 end)
  pcall(function() WqEngine.Added = 1 end)
  for _, name in ipairs({"ISSequencer", "Vector2", "InteractibleElement"}) do pcall(_G[name] or error) end
  local m = __s64
  if m then
    local a, b = setmetatable({}, m), setmetatable({}, m)
    pcall(tostring, a) pcall(function() return a == b, a < b, a <= b end)
  end
end
-- The same in the coroutine state, where the math classes are made.
function main()
  local v = Vector2(1, 2) local w = Vector3(1, 2, 3)
  local m = __u64
  if m then
    local a, b = setmetatable({}, m), setmetatable({}, m)
    pcall(tostring, a) pcall(function() return a == b, a < b, a <= b end)
  end
end
return Page
