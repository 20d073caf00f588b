-- The story read every way, its words lit and put out, a word's picture
-- asked for, the reading level and mode changed.
local Page = {}
function Page.OnCreate(page)
  local V = VroInstance
  V:SetReadLevel(2) V:GetReadLevel() V:SetReadMode(1, false) V:GetReadMode()
  V:SetWordHighLight(0xFF00FFFF) V:PlayWordHighLight("Fox") V:StopWordHighLight()
  V:PlayVDWord("meadow") V:IsVDPlaying()
  V:ReadStory() V:StopStory() V:ForceReadStory() V:ManualReadStory() V:StopStory()
end
return Page
