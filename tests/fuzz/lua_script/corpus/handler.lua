return {
  OnCreate = function(self) xpcall(function() while true do end end, function() while true do end end) end,
  Update = function(self) xpcall(function() error("x") end, function() while true do end end) end,
}
