-- ranges longer than the library counts
return {
  OnCreate = function(self) print(pcall(unpack, {}, -2^31, 0)) end,
  OnElementTouched = function(self) print(pcall(unpack, {}, 0, 2^31 - 1)) print(pcall(unpack, {}, -10, 2^31 - 1)) end,
  Update = function(self) print(unpack({1, 2, 3}, 2^32 + 2)) end,
}
