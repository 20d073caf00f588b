-- The mini-game pages' script, added when a game starts: it prints every
-- event the game sends to the page (what a game page's sounds and pictures
-- would answer), so a run's output shows how the game went.
local MiniGame = {}

function MiniGame.OnEvent(page, name, value)
  print("MiniGame event " .. tostring(name) .. " " .. tostring(value))
end

return MiniGame
