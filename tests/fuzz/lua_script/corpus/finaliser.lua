return { OnCreate = function(self)
  local f = io.open("Page.lua")
  pcall(function() getmetatable(f).__gc = function() while true do end end end)
  f = nil
  collectgarbage()
  io.open("Page.lua", "w")
end }
