local s = { os.execute and os.execute("true"), io.open("/etc/hostname"), loadfile("../x.lua") }
local f = loadstring(string.dump(function() end))
return { OnCreate = function(self) pcall(require, "x"); pcall(dofile, "/etc/hostname") end }
