-- A drawing started from a key handler, its popup left open as the page
-- goes: the popup made while the call's time runs out is freed whole.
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
