-- A page that reads its story only when asked: it lands without reading,
-- and its button "read" reads the story aloud. Read to me is the child
-- asking for every page: opened in that mode (turned to, chosen in the
-- contents, or come back to from a game) the page reads as it opens and then
-- turns, as the other story pages do. The page's touch hint ("TNR", tap)
-- asks for that button: the first tap on it follows the hint, and so does
-- any other way the page comes to be read (the HUD's read button, read to
-- me), so the hint is not left blinking over the reading.
local ReadOnRequest = {}

local kReadToMe = 0

function ReadOnRequest.OnCreate(page)
  if VroInstance:GetReadMode() ~= kReadToMe then VroInstance:ManualReadStory() end
  page.object:AddBasicInteractible("read", false, 0, 0, 0, false)
end

function ReadOnRequest.OnElementTouched(page, name)
  if name == "read" then
    VroInstance:ReadStory()
    IndicatorDone(4)
    return true
  end
end

function ReadOnRequest.ProcessEvent(page, event, name)
  if event == "ReadStoryStart" then IndicatorDone(4) end
end

return ReadOnRequest
