-- Meadow2's camera: a touch takes a photo of the meadow as the child has
-- left it. The picture functions compose it: the meadow the size of the
-- screen, the sun tile in the sky and the ball wherever it is now on
-- it; the photo then goes to the player's photo folder. The picture is
-- composed as the finger comes down and saved as it lifts, like a camera's
-- button: each half is a frame's work of its own. As the picture is taken
-- the page flashes white for a moment and the shutter clicks; the photo is
-- composed from the page's pictures, so the flash is never in it.
local Photo = {}

local kWidth, kHeight = 480, 272
local kName = "Meadow.png"
local composed, missing = false, false

function Photo.OnCreate(page)
  page.object:AddBasicInteractible("camera", false, 0, 0, 0, false)
  -- The flash is hidden until a photo is taken, and hides itself again
  -- at the end of its fade.
  page.object:AddBasicInteractible("flash", false, 0, 0, 0, false)
  local light = page.object:GetElement("flash")
  if light then light:SetVisible(false) end
end

-- The camera's flash over the page and its shutter's click. The flash's
-- last key hides it, but a long frame can end its play past that key with
-- the flash still half faded: once it has played, the script hides it.
local flashing, waited = false, 0
local kMostUpdates = 60

local function flash(page)
  local light = page.object:GetElement("flash")
  if light then
    light:SetVisible(true)
    light:PlayAnimation("flash", false)
    flashing, waited = true, 0
  else
    print("Photo: the page has no flash")
  end
  PlaySequence("CameraShutter")
end

function Photo.Update(page)
  if not flashing then return end
  local light = page.object:GetElement("flash")
  waited = waited + 1
  if not light or (waited > 1 and not light:IsPlayingAnimation()) or waited > kMostUpdates then
    if light then light:SetVisible(false) end
    flashing = false
  end
end

function Photo.OnElementTouched(page, name)
  if name ~= "camera" then return end
  composed = Init(kWidth, kHeight)
  if not composed then
    print("Photo: making the picture failed")
    return true
  end
  -- Each copy says whether it drew anything; the photo is saved either way.
  local meadow = Draw("meadow", 0, 0)
  local sun, toy = Draw("sun", 0, 0), Draw("toy", 0, 0)
  missing = not (meadow and sun and toy)
  flash(page)
  return true
end

function Photo.OnElementTouchEnd(page, name)
  if name ~= "camera" or not composed then return end
  composed = false
  if Save(kName, false) then
    print("Photo: " .. kName .. " saved" .. (missing and ", the meadow, the sun or the toy missing" or ""))
  else
    print("Photo: saving " .. kName .. " failed")
  end
  return true
end

return Photo
