-- A basic element and a drawing started from an event handler, its popup
-- left open as the page goes; the element touched.
local Page = {}
function Page.OnEvent(page)
  local o = page.object
  o:AddBasicInteractible("ball", true, 1, 0xFFFF, 2, false)
  o:AddDrawingInteractible("pad")
  local d = o:GetDrawingInteractible("pad")
  if d then d:Start() end
end
function Page.OnElementTouched(page, name)
  page.object:CreateDynamicInteractible(1, "body", "wheel", false)
  page.object:DeleteDynamicInteractible("again")
end
return Page
