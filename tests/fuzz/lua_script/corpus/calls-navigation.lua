-- The page turned on, back, to a page by number and through the HUD.
local Page = {}
function Page.OnCreate(page) VroInstance:EnableSpreadInput(true) end
function Page.OnElementTouched(page, name)
  if name == "next" then VroInstance:LaunchNextPage()
  elseif name == "prev" then VroInstance:GotoPrevPage()
  else VroInstance:GotoPage(0, 1) end
end
function Page.OnKeyDown(page, key) VroInstance:SendUIEvent("HideHUD", key) end
return Page
