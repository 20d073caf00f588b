-- Music, ambience, cues, the story read and its words lit.
local Page = {}
function Page.OnCreate(page)
  VroInstance:PlayMusic("Theme", true) VroInstance:PauseMusic() VroInstance:ResumeMusic()
  VroInstance:PlayAmbient("Wind", false)
  ISSnd_PlaySequenceUI("Hint_Tap", 1)
  VroInstance:ReadStory()
end
function Page.OnElementTouched(page, name)
  VroInstance:PlayWordHighLight(name) VroInstance:StopWordHighLight()
  VroInstance:PlayVDWord(name) VroInstance:StopStory()
  page.object:StartLipSync(name, 1) page.object:StopLipSync()
end
return Page
