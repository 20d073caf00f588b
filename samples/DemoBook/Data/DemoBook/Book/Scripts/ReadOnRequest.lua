-- A page that reads its story only when asked: it lands without reading,
-- and its button "read" reads the story aloud.
local ReadOnRequest = {}

function ReadOnRequest.OnCreate(page)
  VroInstance:ManualReadStory()
  page.object:AddBasicInteractible("read", false, 0, 0, 0, false)
end

function ReadOnRequest.OnElementTouched(page, name)
  if name == "read" then
    VroInstance:ReadStory()
    return true
  end
end

return ReadOnRequest
