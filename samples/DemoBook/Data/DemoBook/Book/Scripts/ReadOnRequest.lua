-- A page that reads its story only when asked: it lands without reading,
-- and its button "read" reads the story aloud. The page's touch hint ("TNR",
-- tap) asks for that button: the first tap on it follows the hint, and so
-- does any other way the page comes to be read (the HUD's read button, read
-- to me switched on), so the hint is not left blinking over the reading.
local ReadOnRequest = {}

function ReadOnRequest.OnCreate(page)
  VroInstance:ManualReadStory()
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
