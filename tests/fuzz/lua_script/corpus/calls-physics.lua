-- The page's world: bodies on the scene's sprites, gravity, collisions.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  o:AddBasicInteractible("sky", true, 1, 0xFFFF, 0, false)
  o:AddBasicInteractible("toy", true, 1, 0xFFFF, 2, false)
  o:EnableScenePhysics(true)
  o:SetGravityVector(0, -10) o:SetGravityForce(20)
  local e = o:GetElement("toy")
  if e then e:EnablePhysics(true) e:EnableGravity(true) e:SetupCollisionInfo(1, 0xFFFF, 2, true) end
end
function Page.OnPhyCollisioned(page, a, b) page.object:UpdateGravityVector(1, 1) end
return Page
