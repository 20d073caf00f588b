-- A sprite made on the page and taken away again by its name.
local Page = {}
function Page.OnCreate(page)
  page.object:CreateDynamicInteractible(3, "made", "toy", true)
  page.object:DeleteDynamicInteractible("made")
end
return Page
