-- The story read, and the read mode changed, as the page goes.
local Page = {}
function Page.OnTerminate(page)
  VroInstance:ForceReadStory()
  VroInstance:ReadStory()
  VroInstance:SetReadMode(2, false) VroInstance:SetReadMode(1, false)
end
return Page
