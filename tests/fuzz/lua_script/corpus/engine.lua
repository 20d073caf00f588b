-- The book engine's methods and the badge functions, each with odd arguments.
local Page = {}
function Page.OnCreate(self)
  local V = VroInstance
  for name, f in pairs(WqEngine) do
    if type(f) == "function" then pcall(f, V, 1, "x", true) pcall(f, V) pcall(f, V, nil, -1e300) end
  end
  for i = 1, 50 do pcall(SetBadgeContentStringValue, 1, "k" .. i, ("x"):rep(1e5)) end
  pcall(CheckBadge, 5, "Activity0") pcall(UnlockBadge, 1) pcall(GetBadgeContentStringValue, 1, "k1")
end
function Page.ProcessEvent(self, name) VroInstance:SendUIEvent(name, 1) end
return Page
