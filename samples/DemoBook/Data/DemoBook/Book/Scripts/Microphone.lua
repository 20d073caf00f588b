-- Meadow1's microphone button: the child reads the page aloud into the
-- device's microphone widget. Back on the page, the read button plays the
-- child's recording in place of the narration.
local Microphone = {}

function Microphone.OnCreate(page)
  page.object:AddBasicInteractible("mic", false, 0, 0, 0, false)
end

function Microphone.OnElementTouched(page, name)
  if name ~= "mic" then return end
  local started = VroInstance:LoadMicrophoneWidget()
  print("Microphone: widget " .. (started and "started" or "not installed"))
  return true
end

return Microphone
