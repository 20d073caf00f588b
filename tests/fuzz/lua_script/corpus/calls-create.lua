-- Things made and taken away again: a dynamic sprite, a basic element and a
-- drawing, made on the scene's sprites and removed by the names they got.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  o:CreateDynamicInteractible(3, "made", "toy", true)
  o:AddBasicInteractible("ball", true, 1, 0xFFFF, 2, false)
  o:AddDrawingInteractible("pad")
  local d = o:GetDrawingInteractible("pad")
  if d then d:Start() end
  o:DeleteDynamicInteractible("made")
end
function Page.OnElementTouched(page, name)
  page.object:CreateDynamicInteractible(1, "again", "wheel", false)
  page.object:DeleteDynamicInteractible("again")
end
return Page
