-- The book engine's switches and questions, each set and read back.
local Page = {}
function Page.OnCreate(page)
  local V = VroInstance
  V:SetHUDShow(false) V:SetHUDShow(true) V:EnterPause() V:ExitPause()
  V:SendUIEvent("ShowHUD", 0) V:SendSpreadEvent("Rows", 1)
  V:EnableUIInput(false) V:EnableUIInput(true) V:EnableSpreadInput(false) V:EnableSpreadInput(true)
  V:SetUserRecordEnable(not V:GetUserRecordEnable()) V:LoadMicrophoneWidget()
  V:SetTutorialChecked(2) V:GetTutorialChecked(2)
  V:EnableIdleAnimation(false) V:IsIdelAnimationEnabled()
  V:EnableMic(true) V:IsMicEnabled() V:EnableMic(false)
  V:EnableAccelerometer(true) V:IsAccelerometerEnabled() V:EnableAccelerometer(false)
  V:GetCurrentSpread() V:GetCurrentPage() V:EnableSoundAutoFade(false)
end
return Page
