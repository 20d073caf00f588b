-- The page's elements: added, each method of an element and of a spread
-- element called, a dynamic element made and deleted, the scene's own
-- animation launched. The HUD gets the same calls on its own elements.
local Page = {}
local function try(f, ...) return pcall(f, ...) end
function Page.OnCreate(page)
  local o = page.object
  o:AddBasicInteractible("toy", true, 1, 0xFFFF, 2, false)
  o:AddBasicInteractible("robot", false, 0, 0, 0, false)
  o:EnableInputs(true)
  local e = o:GetElement("toy")
  if e then
    e:GetName() e:GetType() e:GetPositionX() e:GetPositionY()
    e:SetPosition(100, 80) e:UpdatePosition(4, -4) e:RotateWithDrag(3, 2)
    e:SetScale(2, 2) e:UpdateScale(0.5, 0.5) e:PlayAnimation("Roll", false) e:IsPlayingAnimation() e:StopAnimation()
    e:SetVisible(false) e:IsVisible() e:SetVisible(true)
    e:SetVisibleIgnoreFlag(true) e:SetAnimationIgnoreFlag(true) e:SetPositionIgnoreFlag(true)
    e:SetZOrder(5) e:GetZOrder() e:IsTouching()
    -- A spread element's own (the HUD's elements have none).
    try(function()
      e:EnablePhysics(true) e:EnableGravity(true) e:RequestHandleFromPhysics(true)
      e:OnStartInteracting() e:OnFinishInteracting(true) e:SaveDefaultProperties()
      e:SetupCollisionInfo(1, 0xFFFF, 2, false) e:SetAnimationSpeedRate(2) e:SetEnablePlayingAnimation(true)
    end)
  end
  o:CreateDynamicInteractible(0, "dyn1", "button", false)
  o:DeleteDynamicInteractible("dyn1")
  o:LaunchSceneAnimation("Landing", 0) o:IsSceneAnimationPlaying()
end
return Page
