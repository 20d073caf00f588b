return {
  OnCreate = function(self)
    local t = {}
    for i = 1, 40000 do t[i] = (i * 7919) % 40000 end
    for i = 1, 1e5 do table.sort(t) end
  end,
  OnElementTouched = function(self)
    local s, needle = string.rep("a", 1.5e6), string.rep("a", 500) .. "b"
    for i = 1, 1e6 do string.find(s, needle, 1, true) end
  end,
  Update = function(self)
    local t = {}
    for i = 1, 40000 do t[i] = i end
    while true do table.insert(t, 1, 0) table.remove(t, 1) end
  end,
}
