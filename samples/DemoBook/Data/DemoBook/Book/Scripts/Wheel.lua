-- The drawing game's picture wheel: a drag round it turns it, and a tap
-- turns it on by a notch (the game reads its angle and shows the picture of
-- that fifth of a turn).
local Wheel = {}

-- A notch: a fifth of a turn and a little more, so that a tap always comes
-- to the next picture (or, now and then, the one after), never the same.
local kNotch = math.rad(75)

function Wheel.OnCreate(page)
  page.object:AddBasicInteractible("ScrollWheel", false, 0, 0, 0, false)
  -- Where the wheel last followed the finger: a drag turns it about its
  -- middle by the angle the finger swept round it to that point (nowhere
  -- yet: the screen's corner).
  page.wheelFingerX, page.wheelFingerY = 0, 0
end

function Wheel.OnElementTouched(page, name)
  if name == "ScrollWheel" then page.wheelDragged = false end
end

function Wheel.OnStartDrag(page, name)
  if name == "ScrollWheel" then page.wheelDragged = true end
end

function Wheel.OnDragged(page, name, dx, dy)
  if name ~= "ScrollWheel" then return end
  local wheel = page.object:GetElement("ScrollWheel")
  if wheel then wheel:RotateWithDrag(dx, dy) end
  return true
end

function Wheel.OnEndDrag(page, name, x, y)
  if name == "ScrollWheel" then page.wheelFingerX, page.wheelFingerY = x, y end
end

-- A tap: the step that would have swept the finger a notch round the
-- wheel's middle to where the wheel last followed it.
function Wheel.OnElementTouchEnd(page, name)
  if name ~= "ScrollWheel" or page.wheelDragged then return end
  local wheel = page.object:GetElement("ScrollWheel")
  if not wheel then return end
  local bx, by = page.wheelFingerX - wheel:GetPositionX(), page.wheelFingerY - wheel:GetPositionY()
  local c, s = math.cos(kNotch), math.sin(kNotch)
  local ax, ay = c * bx + s * by, -s * bx + c * by
  wheel:RotateWithDrag(bx - ax, by - ay)
  return true
end

return Wheel
