-- The scene's elements moved, scaled, ordered, shown and hidden.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  for _, n in ipairs({"toy", "robot", "camera", "next"}) do
    local e = o:GetElement(n)
    if e then
      e:SetZOrder(5) e:SetPosition(100, 80) e:UpdatePosition(4, -4)
      e:SetScale(2, 2) e:UpdateScale(0.5, 0.5) e:SetVisible(false) e:SetVisible(true)
    end
  end
end
function Page.OnDragged(page, name, x, y)
  local e = page.object:GetElement(name)
  if e then e:SetPosition(x, y) e:RotateWithDrag(x, y) end
end
return Page
