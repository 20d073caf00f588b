-- The step-by-step page's game: the stones "Step1".."Step3" are tapped in
-- order while the game's countdown runs; a stone out of turn starts the
-- row again. The last stone ends the game, and so does "Close"; the page
-- then goes on.
local StepByStep = {}

local kSteps = 3

function StepByStep.OnCreate(page)
  page.next_step = 1
  page.object:AddBasicInteractible("Close", false, 0, 0, 0, false)
  for i = 1, kSteps do
    page.object:AddBasicInteractible("Step" .. i, false, 0, 0, 0, false)
  end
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
  if i ~= page.next_step then
    for k = 1, kSteps do light(page, k, "normal") end
    page.next_step = 1
    print("StepByStep: step " .. i .. " out of turn")
    return true
  end
  light(page, i, "done")
  print("StepByStep: step " .. i)
  page.next_step = i + 1
  if i == kSteps then
    print("StepByStep: all steps done")
    VroInstance:ExitMiniGame()
  end
  return true
end

return StepByStep
