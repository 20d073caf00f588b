-- A video played over the page and stopped.
local Page = {}
function Page.OnCreate(page) VroInstance:PlayVideo("Field.ogv", true) end
function Page.OnElementTouched(page, name)
  if VroInstance:IsVideoPlaying() then VroInstance:StopVideo() end
end
return Page
