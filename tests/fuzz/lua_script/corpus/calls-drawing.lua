-- A basic element on a scene's sprite and a drawing, made and touched.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  o:AddBasicInteractible("ball", true, 1, 0xFFFF, 2, false)
  o:AddDrawingInteractible("pad")
  local d = o:GetDrawingInteractible("pad")
  if d then d:Start() end
end
function Page.OnElementTouched(page, name)
  page.object:CreateDynamicInteractible(1, "again", "wheel", false)
  page.object:DeleteDynamicInteractible("again")
end
return Page
