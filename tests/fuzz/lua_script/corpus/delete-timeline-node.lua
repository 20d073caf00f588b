local Page = {}
function Page.OnCreate(page)
  page.object:DeleteDynamicInteractible("sky")
end
return Page
