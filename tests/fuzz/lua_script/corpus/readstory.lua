-- The story read and stopped in a loop.
local Page = {}
function Page.OnCreate(self)
  while true do VroInstance:ReadStory() VroInstance:StopStory() end
end
function Page.ProcessEvent(self, name) self.last = name end
return Page
