-- The robot puzzle's page: the sounds of the game's moments (a step set, the
-- robot setting off, a step off the ground, the goal reached; the robot's
-- own timeline sounds a stone collected and a bump into a rock), and a
-- card that says the time is up when the game's clock has run out. The game
-- then ends at once; the page stays while the time-up sound plays, so the
-- child sees why it ended.
--
-- The game ends the same way ("Outro") whether its clock ran out or the
-- child closed it: the page tells them apart by the child's touch on the
-- close button (or a page arrow). A page left otherwise frees its game
-- without ending it.
local Robot = {}

-- Where the card stands in the HUD when shown, and how far below the screen
-- it waits.
local kCardX, kCardY = 120, 100
local kAway = 200

function Robot.OnCreate(page)
  page.object:AddBasicInteractible("TimeUpCard", false, 0, 0, 0, false)
  -- The close button, to tell the child's closing from the clock's end.
  page.object:AddBasicInteractible("close_btn", false, 0, 0, 0, false)
end

local function showCard(page, shown)
  local card = page.object:GetElement("TimeUpCard")
  if card then card:SetPosition(kCardX, kCardY + (shown and 0 or kAway)) end
end

function Robot.OnElementTouched(page, name)
  if name == "close_btn" or name == "next" or name == "prev" then page.robotLeft = true end
end

function Robot.OnEvent(page, name, value)
  if name == "Intro" or name == "Replay" then
    page.robotWon = false
    page.robotLeft = false
    showCard(page, false)
  elseif name == "Arrow" then
    PlaySequence("RobotArrow")
  elseif name == "Go" then
    PlaySequence("RobotGo")
  elseif name == "OutScreen" then
    -- A step off the ground stops the robot as a rock does (the rock's
    -- bump is the robot's own).
    PlaySequence("RobotHit")
  elseif name == "Win" then
    page.robotWon = true
    PlaySequence("GameWin")
  elseif name == "Outro" then
    -- Neither won nor left: the clock ran out.
    if not page.robotWon and not page.robotLeft then
      showCard(page, true)
      PlaySequence("GameTimeUp")
    end
  end
end

return Robot
