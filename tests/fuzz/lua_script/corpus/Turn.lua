-- The page arrows of the placeholder pages: "next" turns to the next page of
-- the reading path, "prev" back.
local Turn = {}

function Turn.OnCreate(page)
  page.object:AddBasicInteractible("next", false, 0, 0, 0, false)
  page.object:AddBasicInteractible("prev", false, 0, 0, 0, false)
end

function Turn.OnElementTouched(page, name)
  if name == "next" then
    VroInstance:LaunchNextPage()
    return true
  elseif name == "prev" then
    VroInstance:GotoPrevPage()
    return true
  end
end

return Turn
