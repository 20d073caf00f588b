-- A picture made of the page's nodes and saved, in the player's photos
-- and in the gallery.
local Page = {}
function Page.OnTouchEnd(page) end
function Page.OnCreate(page)
  if Init(64, 32) then
    Draw("toy", 0, 0) Draw("robot", 10, 4)
    Save("rows.png", false) Save("rows", true)
  end
end
return Page
