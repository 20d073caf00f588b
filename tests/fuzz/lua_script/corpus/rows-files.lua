-- A file of the title opened and read every way a script can, and the
-- writes a read-only file refuses.
local Page = {}
function Page.OnCreate(page)
  local f = io.open("HUD_Reward.lua", "r")
  if f then
    io.type(f) f:setvbuf("no") f:read("*l") f:seek("set", 0) f:read(8)
    for _ in f:lines() do break end
    f:write("x") f:flush() f:close()
  end
  for _ in io.lines("HUD_Reward.lua") do break end
end
return Page
