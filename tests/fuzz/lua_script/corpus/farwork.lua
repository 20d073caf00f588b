-- work in C far past what a call may do: a far position, empty copies, long source, a long date format
local s = string.rep(" ", 2^21)
return {
  OnCreate = function(self) table.insert({}, -2^31, 1) end,
  OnElementTouched = function(self) while true do string.rep("", 8e6) end end,
  Update = function(self)
    while true do loadstring(s) local n = 0 load(function() n = n + 1 if n == 1 then return s end end) end
  end,
  OnTerminate = function(self) local f = string.rep("%c", 1e5) while true do os.date(f) end end,
}
