-- Keeps its instance, then fills the state to its bound at the page's end.
local Page = {}
function Page.OnCreate(self) KEPT = self end
function Page.OnTerminate(self)
  local t = {}
  while true do t[#t + 1] = string.rep("x", 4096) .. #t end
end
return Page
