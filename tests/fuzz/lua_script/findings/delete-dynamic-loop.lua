-- Found by the fuzz target on the engine of 3d9e0b4, and again with the page
-- letting go of its scene (h-pagescene merged): one ProcessEvent call deleting
-- dynamic elements by name in a loop runs for tens of seconds (libFuzzer's 25 s
-- timeout) past its 2 ms time bound, in InteractibleScene::DeleteDynamicInteractible.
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
