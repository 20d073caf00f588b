-- Bodies of kinds Box2D does not have, asked for as a body is made and
-- afterwards.
local Page = {}
function Page.OnCreate(page)
  page.object:AddBasicInteractible("toy", true, 1, 0xFFFF, 6, false)
  local toy = page.object:GetElement("toy")
  if toy then toy:SetupCollisionInfo(1, 0xFFFF, 22, false) end
end
return Page
