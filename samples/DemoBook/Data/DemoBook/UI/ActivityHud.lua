-- The HUD of the activity pages: "Restart" asks the running activity to
-- start its question again, "Exit" ends the activity (the page then plays
-- its outro). The activities show and hide "Restart" themselves, either
-- directly or with the event "ShowRestart" (1 shows it, 0 hides it).
local ActivityHud = {}

function ActivityHud.OnCreate(hud)
  hud.object:RegisterButton("Restart", 1)  -- fires on release
  hud.object:RegisterButton("Exit", 1)
end

function ActivityHud.OnEvent(hud, name, value)
  if name ~= "ShowRestart" then return end
  local restart = hud.object:GetElement("Restart")
  if restart then restart:SetVisible(value ~= 0) end
end

function ActivityHud.ProcessEvent(hud, kind, name)
  if kind ~= "Pressed" then return end
  if name == "Restart" then
    VroInstance:RestartActivity()
  elseif name == "Exit" then
    VroInstance:ExitActivity()
  end
end

return ActivityHud
