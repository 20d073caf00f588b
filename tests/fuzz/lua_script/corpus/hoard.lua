local t = {}
return { Update = function(self) while true do t[#t + 1] = string.rep("x", 65536) .. #t end end }
