-- Meadow2's camera: a touch takes a photo of the meadow as the child has
-- left it. The picture functions compose it: the meadow the size of the
-- screen, the sun tile in the sky and the toy block wherever it is now on
-- it; the photo then goes to the player's photo folder.
local Photo = {}

local kWidth, kHeight = 480, 272
local kName = "Meadow.png"

function Photo.OnCreate(page)
  page.object:AddBasicInteractible("camera", false, 0, 0, 0, false)
end

function Photo.OnElementTouched(page, name)
  if name ~= "camera" then return end
  if not Init(kWidth, kHeight) then
    print("Photo: making the picture failed")
    return true
  end
  -- Each copy says whether it drew anything; the photo is saved either way.
  local meadow = Draw("meadow", 0, 0)
  local sun, toy = Draw("sun", 0, 0), Draw("toy", 0, 0)
  if Save(kName, false) then
    print("Photo: " .. kName .. " saved" .. (meadow and sun and toy and "" or ", the meadow, the sun or the toy missing"))
  else
    print("Photo: saving " .. kName .. " failed")
  end
  return true
end

return Photo
