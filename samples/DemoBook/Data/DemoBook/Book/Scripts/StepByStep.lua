-- The step-by-step page's game: the stones "Step1".."Step3" are tapped in
-- order while the game's countdown runs, each with its note up the row; a
-- stone out of turn sounds low and starts the row again. The last stone
-- wins: a card says so over the lit row, with a fanfare, and the game ends;
-- the page goes on once the fanfare is over. "Close" ends the game too.
local StepByStep = {}

local kSteps = 3
-- Where the win card stands when shown (it waits below the screen).
local kCardX, kCardY = 120, 60

function StepByStep.OnCreate(page)
  page.next_step = 1
  page.object:AddBasicInteractible("Close", false, 0, 0, 0, false)
  for i = 1, kSteps do
    page.object:AddBasicInteractible("Step" .. i, false, 0, 0, 0, false)
  end
  -- Hidden until the win, so that it costs the page's frames nothing.
  page.object:AddBasicInteractible("WinCard", false, 0, 0, 0, false)
  local card = page.object:GetElement("WinCard")
  if card then card:SetVisible(false) end
end

local function light(page, i, label)
  local stone = page.object:GetElement("Step" .. i)
  if stone then stone:PlayAnimation(label, false) end
end

function StepByStep.OnElementTouched(page, name)
  if name == "Close" then
    print("StepByStep: closed")
    VroInstance:ExitMiniGame()
    return true
  end
  local i = tonumber(string.match(name, "^Step(%d)$"))
  if not i then return end
  if page.next_step > kSteps then return true end
  if i ~= page.next_step then
    for k = 1, kSteps do light(page, k, "normal") end
    page.next_step = 1
    PlaySequence("StoneWrong")
    print("StepByStep: step " .. i .. " out of turn")
    return true
  end
  light(page, i, "done")
  print("StepByStep: step " .. i)
  page.next_step = i + 1
  if i == kSteps then
    print("StepByStep: all steps done")
    local card = page.object:GetElement("WinCard")
    if card then
      card:SetPosition(kCardX, kCardY)
      card:SetVisible(true)
    end
    PlaySequence("GameWin")
    VroInstance:ExitMiniGame()
  else
    PlaySequence("StoneStep" .. i)
  end
  return true
end

return StepByStep
