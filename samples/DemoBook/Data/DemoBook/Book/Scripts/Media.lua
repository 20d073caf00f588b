-- Meadow2's film button: a touch keeps a photo of the toy block in the
-- player's photo folder (the picture functions Init, Draw and Save) and
-- plays the page's short video, which a touch on the screen breaks off.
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
  local photo = Init(64, 64) and Draw("toy", 0, 0) and Save("toy.png", false)
  print("Media: photo of the toy " .. (photo and "saved" or "not saved"))
  local started = VroInstance:PlayVideo("Sunrise.vid", true)
  print("Media: video " .. (started and "started" or "refused"))
  return true
end

return Media
