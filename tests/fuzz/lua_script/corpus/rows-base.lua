-- Every function of the base library and of "coroutine", and the functions
-- they give back (the iterators, a wrapped coroutine), each called once.
local Page = {}
function Page.OnCreate(page)
  assert(true, "never")
  collectgarbage("step", 1) gcinfo()
  pcall(dofile, "HUD_Reward.lua") pcall(loadfile, "HUD_Reward.lua")
  pcall(error, "x", 1)
  local env = getfenv(1) setfenv(function() end, env)
  local t = setmetatable({1, 2, 3, k = "v"}, {__index = {}})
  getmetatable(t) rawequal(t, t) rawget(t, 1) rawset(t, 4, 4) next(t)
  for _ in pairs(t) do end for _ in ipairs(t) do end
  local parts = {"return ", "1"} local i = 0
  load(function() i = i + 1 return parts[i] end) loadstring("return 2")
  print("rows-base " .. select("#", 1, 2) .. tostring(tonumber("12")) .. type(t) .. unpack({"u"}))
  xpcall(function() error("y") end, function(e) return e end)
  local co = coroutine.create(function(a) coroutine.yield(a) return coroutine.running() end)
  coroutine.resume(co, 1) coroutine.status(co) coroutine.resume(co)
  local w = coroutine.wrap(function() coroutine.yield(1) end) w()
  for _ in string.gmatch("a b", "%a") do end
end
return Page
