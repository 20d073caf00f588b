-- 30,000 handles to an element kept in a global; the page's later calls
-- meet the memory bound.
local Page = {}
function Page.OnCreate(self)
  self.object:AddBasicInteractible("ball", false, 0, 0, 0, false)
  HANDLES = {}
  for i = 1, 30000 do HANDLES[i] = self.object:GetElement("ball") end
end
function Page.Update(self, dt) local s = string.rep("y", 1e6) end
return Page
