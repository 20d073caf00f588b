-- The page's drawing started from a key: its popup is the UI shown while
-- the page turns, goes to the other spread and ends.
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
