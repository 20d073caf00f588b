return { OnCreate = function(self)
  string.find(string.rep("a", 20000), string.rep(".-", 24) .. "b")
  string.find(string.rep("a", 3000), string.rep(".-", 12) .. "x")
  string.gsub(string.rep("a", 2e5), "a*b", "%0")
  for w in string.gmatch("one (two) three", "%f[%a](%a+)") do end
end }
