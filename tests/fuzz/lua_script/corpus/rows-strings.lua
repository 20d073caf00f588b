-- Every function of "string" and "table", each called once on small values.
local Page = {}
function Page.OnCreate(page)
  local s = "Fox naps in the green meadow"
  string.byte(s, 1, 3) string.char(70, 111) string.dump(function() return 1 end)
  string.find(s, "naps", 1, true) string.format("%s %d %5.2f", s, 3, 1.5)
  for _ in string.gfind(s, "%a+") do end
  string.gsub(s, "e", "E") string.len(s) string.lower(s) string.upper(s) string.match(s, "(%a+)$")
  string.rep("ab", 3) string.reverse(s) string.sub(s, 2, 5)
  local t = {3, 1, 2}
  table.concat(t, ",") table.foreach(t, function() end) table.foreachi(t, function() end)
  table.sort(t, function(a, b) return a > b end)
  table.getn(t) table.insert(t, 4) table.maxn(t) table.remove(t) pcall(table.setn, t, 3)
end
return Page
