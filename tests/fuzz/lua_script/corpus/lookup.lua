local class = { OnTerminate = function(self) ScriptManager = nil end }
setmetatable(_G, { __index = function(t, k) if k == "ScriptManager" then while true do end end error("no " .. tostring(k)) end })
return setmetatable(class, { __index = function(t, k) error("no " .. tostring(k)) end })
