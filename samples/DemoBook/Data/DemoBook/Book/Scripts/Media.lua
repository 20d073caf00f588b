-- Meadow2's film button: a touch plays the page's short video, which a
-- touch on the screen breaks off.
-- The page's tutorial (how the film button works) is shown on the first
-- visit only: the player's tutorial record remembers it.
local Media = {}

local kFilmTutorial = 2

function Media.OnCreate(page)
  page.object:AddBasicInteractible("film", false, 0, 0, 0, false)
  if not VroInstance:GetTutorialChecked(kFilmTutorial) then
    print("Media: the film button's tutorial, first visit")
    VroInstance:SetTutorialChecked(kFilmTutorial)
  end
end

function Media.OnElementTouched(page, name)
  if name ~= "film" then return end
  local started = VroInstance:PlayVideo("Sunrise.ogv", true)
  print("Media: video " .. (started and "started" or "refused"))
  return true
end

return Media
