-- The drag toy of the physics page: the fox's ball, with a body in the page's world.
-- The world drives the ball: it falls when the page lands, and a drag pulls
-- it through the world towards the finger (so it bumps into the ground and
-- the walls on its way) until it is let go and falls back.
local Toy = {}

-- Box2D's still and dynamic body kinds; category 1 colliding with everything.
local kStatic = 0
local kDynamic = 2

function Toy.OnCreate(page)
  -- The lid over the meadow, above the screen: a toy flung up falls back.
  page.object:AddBasicInteractible("sky", true, 1, 0xFFFF, kStatic, false)
  page.object:AddBasicInteractible("toy", true, 1, 0xFFFF, kDynamic, false)
  local toy = page.object:GetElement("toy")
  if not toy then
    print("Toy: the page has no toy")
    return
  end
  -- false: physics, not this script, moves the ball and follows the drags.
  toy:RequestHandleFromPhysics(false)
  toy:EnablePhysics(true)
end

function Toy.OnStartDrag(page, name)
  if name == "toy" then
    local toy = page.object:GetElement("toy")
    if toy then toy:OnStartInteracting() end
  end
end

function Toy.OnEndDrag(page, name)
  if name == "toy" then
    local toy = page.object:GetElement("toy")
    if toy then toy:OnFinishInteracting(false) end
    -- The page's drag hint ("DNR") has been followed.
    IndicatorDone(1)
  end
end

return Toy
