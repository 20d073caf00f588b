-- The story's event takes away what the page may show (a cloud, a moon, a frog, a drum).
local Page = {}
function Page.OnEvent(page, name, value)
  local o = page.object
  o:DeleteDynamicInteractible("cloud")
  o:DeleteDynamicInteractible("moon")
  o:DeleteDynamicInteractible("frog")
  o:DeleteDynamicInteractible("drum")
end
return Page
