-- What a page and its HUD find of the title's state as they are made, and
-- flags they leave set: an input played again finds what it found the
-- first time (the fuzz target starts each input from the same state).
local S = {}
local function say(what) print("fresh " .. what) end
function S.OnCreate(page)
  say("create " .. VroInstance:GetCurrentSpread() .. "/" .. VroInstance:GetCurrentPage() ..
      " mode " .. VroInstance:GetReadMode() .. " level " .. VroInstance:GetReadLevel() ..
      " tutorial " .. tostring(VroInstance:GetTutorialChecked(3)) ..
      " record " .. tostring(VroInstance:GetUserRecordEnable()) ..
      " idle " .. tostring(VroInstance:IsIdelAnimationEnabled()) ..
      " badge " .. tostring(IsBadgeCompleted(1)) .. " " .. tostring(GetBadgeContentIntValue(1, "n")))
  if page.object.RegisterButton then
    page.object:RegisterButton("Menu", 0)
    page.object:RegisterButton("ReadMode", 0)
  end
  VroInstance:SetReadMode(0, false)
  VroInstance:SetReadLevel(1)
  VroInstance:SetTutorialChecked(3)
  VroInstance:SetUserRecordEnable(true)
  VroInstance:EnableIdleAnimation(false)
  SetBadgeContentIntValue(1, "n", 7)
  CompleteBadge(1)
end
function S.ProcessEvent(page, name, value) say("event " .. tostring(name) .. " " .. tostring(value)) end
function S.OnButtonDown(page, name) say("button " .. tostring(name)) end
function S.OnElementTouched(page, name) say("touched " .. tostring(name)) VroInstance:EnableUIInput(false) end
function S.OnTerminate(page) say("terminate") end
return S
