-- The step-by-step page's game: the stones "Step1".."Step3" are tapped in
-- order while the game's countdown runs, each with its note up the row; a
-- stone out of turn sounds low and starts the row again. The last stone
-- wins: a card says so over the lit row, with a fanfare, and the game ends;
-- the page goes on once the fanfare is over. "Close" ends the game too.
--
-- When the countdown has run out before the win, the game offers a restart
-- ("Show_Restart_Btn"): a card says the time is up, with its sound, and its
-- ring arrow ("Replay") plays again. Until then no stone counts.
local StepByStep = {}

local kSteps = 3
-- Where the cards stand when shown (they wait below the screen), and where
-- the time-up card's ring arrow stands on it.
local kCardX, kCardY = 120, 60
local kReplayX, kReplayY = 326, 76
local kAway = 240

function StepByStep.OnCreate(page)
  page.next_step = 1
  page.time_up = false
  page.object:AddBasicInteractible("Close", false, 0, 0, 0, false)
  for i = 1, kSteps do
    page.object:AddBasicInteractible("Step" .. i, false, 0, 0, 0, false)
  end
  page.object:AddBasicInteractible("Replay", false, 0, 0, 0, false)
  page.object:AddBasicInteractible("CountDown", false, 0, 0, 0, false)
  -- Hidden until they are needed, so that they cost the page's frames nothing.
  for _, name in ipairs({ "WinCard", "TimeUpCard" }) do
    page.object:AddBasicInteractible(name, false, 0, 0, 0, false)
    local card = page.object:GetElement(name)
    if card then card:SetVisible(false) end
  end
  local replay = page.object:GetElement("Replay")
  if replay then replay:SetVisible(false) end
end

local function light(page, i, label)
  local stone = page.object:GetElement("Step" .. i)
  if stone then stone:PlayAnimation(label, false) end
end

local function restartRow(page)
  for k = 1, kSteps do light(page, k, "normal") end
  page.next_step = 1
end

-- Shows the element `name` at (x, y), or hides it below the screen.
local function place(page, name, shown, x, y)
  local element = page.object:GetElement(name)
  if not element then return end
  element:SetPosition(x, y + (shown and 0 or kAway))
  element:SetVisible(shown)
end

local function showTimeUp(page, shown)
  page.time_up = shown
  place(page, "TimeUpCard", shown, kCardX, kCardY)
  place(page, "Replay", shown, kReplayX, kReplayY)
end

function StepByStep.OnEvent(page, name, value)
  if name == "Show_Restart_Btn" then
    -- The countdown's end, unless the row was won first.
    if page.next_step > kSteps or page.time_up then return end
    showTimeUp(page, true)
    PlaySequence("GameTimeUp")
    print("StepByStep: time is up")
  elseif name == "RestartMiniGame" then
    showTimeUp(page, false)
    restartRow(page)
  end
end

function StepByStep.OnElementTouched(page, name)
  if name == "Close" then
    print("StepByStep: closed")
    VroInstance:ExitMiniGame()
    return true
  end
  if name == "Replay" then
    if not page.time_up then return true end
    -- The game rewinds its countdown, stopped; it runs again from here.
    VroInstance:RestartMiniGame()
    showTimeUp(page, false)
    restartRow(page)
    local count = page.object:GetElement("CountDown")
    if count then count:PlayAnimation("Count", false) end
    print("StepByStep: again")
    return true
  end
  local i = tonumber(string.match(name, "^Step(%d)$"))
  if not i then return end
  if page.next_step > kSteps or page.time_up then return true end
  if i ~= page.next_step then
    restartRow(page)
    PlaySequence("StoneWrong")
    print("StepByStep: step " .. i .. " out of turn")
    return true
  end
  light(page, i, "done")
  print("StepByStep: step " .. i)
  page.next_step = i + 1
  if i == kSteps then
    print("StepByStep: all steps done")
    place(page, "WinCard", true, kCardX, kCardY)
    PlaySequence("GameWin")
    VroInstance:ExitMiniGame()
  else
    PlaySequence("StoneStep" .. i)
  end
  return true
end

return StepByStep
