-- The things the page may show for a while (a star, a leaf, a bell, a kite) are taken away as it runs.
local Page = {}
function Page.Update(page, dt)
  local o = page.object
  o:DeleteDynamicInteractible("star")
  o:DeleteDynamicInteractible("leaf")
  o:DeleteDynamicInteractible("bell")
  o:DeleteDynamicInteractible("kite")
end
return Page
