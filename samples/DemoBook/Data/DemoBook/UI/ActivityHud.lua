-- The HUD of the activity pages: "Restart" asks the running activity to
-- start its question again, "Exit" ends the activity (the page then plays
-- its outro). The activities show and hide "Restart" themselves.
local ActivityHud = {}

function ActivityHud.OnCreate(hud)
  hud.object:RegisterButton("Restart", 1)  -- fires on release
  hud.object:RegisterButton("Exit", 1)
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
