-- Found by the fuzz target before a film from within a start was refused:
-- a film played from the page's Pause handler (which the film's start
-- runs) leaked a player each time. Now refused, named once.
-- Music, ambience, the film, cues and the touch hint, each started,
-- asked about and stopped.
local Page = {}
function Page.Pause(page)
  local V = VroInstance
  V:PlayMusic("Theme", true) V:IsPlayingMusic() V:PauseMusic() V:ResumeMusic()
  V:PlayAmbient("Wind", true) V:IsPlayingAmbient() V:PauseAmbient() V:ResumeAmbient()
  local id = PlaySequence("Hint_Tap") IsPlayingSequence(id) StopSequence(id)
  local loop = LoopSequence("Hint_Tap") StopSequence(loop)
  ISSnd_PlaySequenceUI("Hint_Tap", 1) IndicatorDone(0)
  if V:PlayVideo("Sunrise.ogv", true) then V:IsVideoPlaying() V:StopVideo() end
  V:PlayVideo("clip.mp4", true)
end
function Page.Update(page)
  VroInstance:IsVideoPlaying()
end
return Page
