-- Found by the fuzz target on the engine with the page letting go of its
-- scene (h-pagescene merged), by both jobs of a campaign (at 276 s and 629 s):
-- a drawing started from an event handler loses its popup's scene and canvas
-- (LeakSanitizer), as drawing-key.lua does.
-- A basic element on a scene's sprite and a dr$awing, made and touched.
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
