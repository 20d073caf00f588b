-- a comparator in C that compiles a long string at each comparison; a number read past spaces
return {
  OnCreate = function(self)
    local s = string.rep(" ", 2^20)
    local t = {}
    for i = 1, 4000 do t[i] = s end
    pcall(table.sort, t, loadstring)
  end,
  Update = function(self)
    local f = io.open("Page.lua")
    while f do f:seek("set", 0) f:read("*n") end
  end,
  OnTerminate = function(self) table.remove({1, 2, 3}, -2^31) print(table.concat({1, 2}, ",", 1, 2^31 - 1)) end,
}
