-- Found by the fuzz target on the engine of 3d9e0b4: the drawing popup a key
-- handler opened, on a page that is then left, keeps its scene past the popup
-- (LeakSanitizer at exit in the replay build: the popup's scene from
-- UIManager::CreateDrawingInteractiblePopup, its canvas's pixels).
local Page = {}
function Page.OnKeyDown(page)
  local o = page.object
  if o.AddDrawingInteractible then
    o:AddDrawingInteractible("Drawing")
    local d = o:GetDrawingInteractible("Drawing")
    if d then d:Start() end
  end
end
return Page
