-- A film handler that launches the next page for ever: the engine runs the
-- page's own script inside this call.
local Page = {}
function Page.OnElementTouched(self, name) while true do VroInstance:LaunchNextPage() end end
function Page.ProcessEvent(self, name) local n = 0 for i = 1, 500 do n = n + i end end
return Page
