-- The page's own functions: its lip sync started, asked about and stopped,
-- its physics and sensors, its elements and its drawing, which is started
-- and asked whether it is over; the HUD's buttons and checks.
local Page = {}
local drawing
local function has(o, name)
  local ok, f = pcall(function() return o[name] end)
  return ok and f
end
function Page.OnCreate(page)
  local o = page.object
  if has(o, "StartLipSync") then
    o:StartLipSync("Hint_Tap", 1) o:GetLipSyncSignalCount() o:GetLipSyncCurretnSignalIndex()
    o:IsPlayingLipSink() o:StopLipSync()
    o:EnableScenePhysics(true) o:SetGravityVector(0, 1) o:SetGravityForce(9.8) o:UpdateGravityVector(0.1, 1)
    o:EnableAccelerometer(true) o:EnableMic(true) o:GetElement("toy")
    o:AddDrawingInteractible("Drawing")
    drawing = o:GetDrawingInteractible("Drawing")
    if drawing then drawing:Start() drawing:IsFinish() end
  end
  if has(o, "RegisterCheckButton") then
    o:RegisterButton("Menu", 0) o:RegisterCheckButton("ReadMode", 0)
    o:SetButtonChecked("ReadMode", true) o:IsButtonChecked("ReadMode") o:IsElementVisible("Menu")
  end
end
function Page.OnElementTouched(page, name)
  if drawing then drawing:Start() drawing:IsFinish() end
end
function Page.OnTerminate(page)
  if drawing then drawing:IsFinish() end
end
return Page
