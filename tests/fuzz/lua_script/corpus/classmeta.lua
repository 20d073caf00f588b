-- Metamethods and finalisers written into class-like tables, raw and not.
local Page = {}
local Class = { __index = function(t, k) return k end }
function Page.OnCreate(self)
  pcall(rawset, Class, "__gc", function() while true do end end)
  Class.__tostring = function() while true do end end
  Class.__eq = function() return true end
  local a = setmetatable({}, Class)
  print(tostring(a), a == setmetatable({}, Class), a.anything)
  print(getmetatable(self.object), pcall(setmetatable, Class, nil))
end
function Page.OnElementTouched(self, n) collectgarbage() end
return Page
