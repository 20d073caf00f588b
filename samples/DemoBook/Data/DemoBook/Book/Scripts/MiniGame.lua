-- The mini-game pages' script, added when a game starts: it prints the
-- events the game sends to the page (what a game page's sounds and pictures
-- would answer), so a run's output shows how the game went. An event that
-- repeats the one before it (the robot's "StopWalk" of every frame it
-- stands) is printed once.
local MiniGame = {}

function MiniGame.OnEvent(page, name, value)
  local line = "MiniGame event " .. tostring(name) .. " " .. tostring(value)
  if line ~= page.lastMiniGameEvent then
    page.lastMiniGameEvent = line
    print(line)
  end
end

return MiniGame
