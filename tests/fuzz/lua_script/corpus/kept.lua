-- A page that keeps its object past its page and calls it every frame, and
-- makes interactibles without end.
local Page = {}
function Page.OnCreate(self)
  KEPT = self.object
  for i = 1, 20000 do
    if KEPT then KEPT:AddBasicInteractible("k" .. i, false, 0, 0, 0, false) end
  end
end
function Page.Update(self)
  if KEPT then KEPT:AddBasicInteractible("k", false, 0, 0, 0, false) end
end
function Page.OnTerminate(self) self.object = nil end
return Page
