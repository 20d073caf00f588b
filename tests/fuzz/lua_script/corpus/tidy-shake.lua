-- A shake of the tablet blows away what the page may show (a hat, a cup, a nest).
local Page = {}
function Page.OnDeviceShake(page)
  local o = page.object
  o:DeleteDynamicInteractible("hat")
  o:DeleteDynamicInteractible("cup")
  o:DeleteDynamicInteractible("nest")
end
return Page
