-- A page that makes things of its own as it is created and takes some away
-- again, at once and when one is touched.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  o:CreateDynamicInteractible(1, "d1", "ball", false)
  o:CreateDynamicInteractible(2, "d2", "toy", true)
  o:DeleteDynamicInteractible("d1")
end
function Page.OnElementTouched(page, name)
  page.object:DeleteDynamicInteractible("d2")
  page.object:LaunchSceneAnimation("Landing", 1)
end
return Page
