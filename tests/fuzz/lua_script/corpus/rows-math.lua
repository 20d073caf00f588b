-- Every function of "math" and of what "os" keeps, each called once.
local Page = {}
function Page.OnCreate(page)
  local m = math
  local r = m.abs(-1) + m.acos(0.5) + m.asin(0.5) + m.atan(1) + m.atan2(1, 2) + m.ceil(1.5) + m.cos(1)
    + m.cosh(1) + m.deg(1) + m.exp(1) + m.floor(1.5) + m.fmod(5, 3) + m.ldexp(1, 2) + m.log(2) + m.log10(2)
    + m.max(1, 2) + m.min(1, 2) + m.mod(5, 3) + m.pow(2, 3) + m.rad(90) + m.sin(1) + m.sinh(1) + m.sqrt(2)
    + m.tan(1) + m.tanh(1)
  local f = m.frexp(8) local i = m.modf(2.5)
  m.randomseed(7) r = r + m.random(1, 6) + f + i
  local now = os.time() os.difftime(now, now) os.clock() os.date("%Y", now)
  page.sum = r
end
return Page
