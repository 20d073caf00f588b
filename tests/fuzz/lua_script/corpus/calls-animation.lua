-- The scene's animations and the sprites' own: played, stopped, sped up.
local Page = {}
function Page.OnCreate(page)
  local o = page.object
  o:LaunchSceneAnimation("Landing", 1)
  local e = o:GetElement("robot")
  if e then e:PlayAnimation("Roll", true) e:SetAnimationSpeedRate(2) end
end
function Page.Update(page, dt)
  local e = page.object:GetElement("wheel")
  if e then e:StopAnimation() e:PlayAnimation("Idle", false) end
end
function Page.OnElementTouched(page, name)
  page.object:LaunchSceneAnimation("Outro", 1)
end
return Page
