-- The drawing game's picture wheel: a drag round it turns it (the game
-- reads its angle and shows the picture of that fifth of a turn).
local Wheel = {}

function Wheel.OnCreate(page)
  page.object:AddBasicInteractible("ScrollWheel", false, 0, 0, 0, false)
end

function Wheel.OnDragged(page, name, dx, dy)
  if name ~= "ScrollWheel" then return end
  local wheel = page.object:GetElement("ScrollWheel")
  if wheel then wheel:RotateWithDrag(dx, dy) end
  return true
end

return Wheel
