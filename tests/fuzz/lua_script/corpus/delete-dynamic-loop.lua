-- A page full of elements whose "ProcessEvent" deletes dynamic elements by
-- name in a loop: each look-up's work does not grow with the page, and the
-- page's event ends at its first call stopped by its bounds (it ran once for
-- each element, each to its time bound, for tens of seconds).
-- Engine objects made in a loop, and their methods called.
local Page = {}
function Page.OnCreate(self)
  local o = self.object
  for i = 1, 5000 do
    o:AddBasicInteractible("camera" .. i, false, 0, 0, 0, false)
    local e = o:GetElement("e" .. i)
    if e then e:SetVisible(i % 2 == 0) e:SetPosition(i, -i) e:PlayAnimation("Roll", true) end
    o:CreateDynamicInteractible(i, "d" .. i, "ball", false)
  end
end
function Page.ProcessEvent(self, name)
  for i = 1, 1e6 do self.object:DeleteDynamicInteractible("d" .. i) end
end
return Page
