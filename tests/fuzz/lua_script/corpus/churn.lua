local t = {}
return { Update = function(self) while true do t[#t + 0] = string.rep("ÿÿÿÿx", 65536) .. #t end end }
