// Story reading on a page: the ReadStory state and the operations that start,
// stop and cancel a reading.
#include "DataBase/SpreadResource.h"
#include "GEBase/File.h"
#include "GESound/GESound.h"
#include "IStage/ISSequencer.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/SpreadPage.h"
#include "UI/UIManager.h"
#include "Vireo/GlobalSisi.h"
#include "Vireo/WqEngine.h"

#include <cstdio>

using Vireo::WqEngine;

namespace {
WqEngine& engine() { return *WqEngine::instance(); }
}  // namespace

// Spread 3, page index 0 and a level named "A" give "3_1_A_Story_TXT": the engine counts pages
// from 0, the cue names from 1.
std::string SpreadPage::LipSyncCueName() const {
  WqEngine& e = engine();
  const int level = (int)e.getReadLevel();
  // Only the levels that exist have a name.
  if (level < 1 || level > 3) return std::string();
  const std::string levelName = e.getLevelName(level);
  char name[128];
  const int n = std::snprintf(name, sizeof name, "%d_%d_%s_Story_TXT", e.getCurrentSpread(),
                              e.getCurrentPage() + 1, levelName.c_str());
  // snprintf returns the length the whole name needs, so 128 or more means it was cut; a cut name
  // could match a wrong cue and counts as none.
  if (n < 0 || n >= (int)sizeof name) return std::string();
  return name;
}

// Ends a reading still under way, then plays either the child's recording or the narration with
// its highlighting and lip sync, not both.
void SpreadPage::StartReadStory() {
  StopReadStory();
  if (m_scene) m_scene->OnReadStoryStart();
  // The script has heard of the start even when the story is disabled; nothing plays then.
  if (!m_storyEnabled) return;
  WqEngine& e = engine();
  m_kidVoiceSound = -1;
  if (e.isUserRecordEnable()) {
    GESound::PlayParams params;
    params.playType = 0;
    params.volume = 255;
    params.priority = 128;
    params.pan = 0;
    params.loopCount = 0;
    params.soundType = 0;
    params.is3D = false;
    params.syncHardware = true;
    // A page the child never recorded reads its narration: no recording is
    // not a failure, so the sound system is not asked for a missing file.
    const std::string path = e.getCurrentKidVoiceFullPath();
    if (!path.empty() && File::isFileExist(path.c_str())) m_kidVoiceSound = GESound::sndPlayByFileName(path.c_str(), &params, nullptr, 0, 0, 0, 0, -1, nullptr);
    // Any negative handle becomes -1, the one value the other methods test for "no recording".
    if (m_kidVoiceSound < 0) m_kidVoiceSound = -1;
  }
  if (m_kidVoiceSound != -1) return;
  m_highlighter.Play(e.getCurrentSpread(), e.getCurrentPage() + 1, (int)e.getReadLevel());
  const std::string cue = LipSyncCueName();
  // A page without narration (no cue of that name) reads without lip sync.
  if (m_scene && !cue.empty() && IStage::ISSequencer::FindCue(0, cue.c_str()))
    m_scene->StartLipSync(cue.c_str(), 0);
}

void SpreadPage::OnReadStrory(float dt) {
  if (!m_storyEnabled) return;
  if (m_scene) m_scene->Update(dt);
  m_highlighter.Update(dt);
  // Updating the scene or the highlighter may already have moved the page to another state; the
  // ending below would then override it.
  if (m_state != eSPS_ReadStory) return;
  // The reading is over only when the highlighter, the lip sync and the recording have all ended.
  if (m_highlighter.IsPlaying()) return;
  if (m_scene && m_scene->IsPlayingLipSink()) return;
  if (m_kidVoiceSound != -1 && !GESound::sndIsCurrentSoundFinished(m_kidVoiceSound)) return;

  m_kidVoiceSound = -1;
  if (m_scene) m_scene->OnReadStoryEnd();
  WqEngine& e = engine();
  const bool readToMe = e.getReadMode() == Vireo::eRM_ReadToMe;
  // A reading that interrupted another state goes back to it. The state is assigned directly, so
  // what was running is taken up again without a new entry through SetState.
  if (m_savedState != eSPS_None && !readToMe) {
    m_state = m_savedState;
    m_savedState = eSPS_None;
    return;
  }
  PageResource* res = e.getCurrentPageResource();
  // The page stays when it may not turn, when the story was canceled, or on the last story page
  // without story text. Read-to-me turns even with automatic turning off, unless one of the other
  // two holds.
  if ((!e.getAutoTurnPage() && !readToMe) || m_storyCanceled ||
      (!e.haveStoryText() && res && res->m_lastStoryPage)) {
    m_storyCanceled = false;
    SetState(eSPS_Landing);
    return;
  }
  // The page turns by itself: the HUD decides when.
  m_state = eSPS_Landing;
  if (UIManager::isCreated())
    UIManager::instance().CreateSpreadUI("SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true);
  // Sent after the HUD is created, so that the HUD is there to receive it.
  e.SendUIEvent("AutoTurnPage", 0);
}

// Silences everything a reading plays but leaves m_state as it is; callers that want the page to
// move on use StopReadStoryAndChangeState.
void SpreadPage::StopReadStory() {
  if (!m_scene) return;
  if (m_kidVoiceSound != -1) GESound::sndStopSound(m_kidVoiceSound, true);
  m_kidVoiceSound = -1;
  engine().getGlobalSisi().Stop();
  m_highlighter.Stop();
  m_scene->StopLipSync();
}

void SpreadPage::StopReadStoryAndChangeState() {
  StopReadStory();
  // The sound has stopped by now in any case; only the change of state depends on this test.
  if (m_state != eSPS_ReadStory || RefusedAsTheSceneGoes("the change of the page's state")) return;
  WqEngine& e = engine();
  const bool readToMe = e.getReadMode() == Vireo::eRM_ReadToMe;
  if (m_savedState != eSPS_None && !readToMe) {
    m_state = m_savedState;
    m_savedState = eSPS_None;
  } else if ((!e.getAutoTurnPage() && !readToMe) || m_storyCanceled) {
    m_storyCanceled = false;
    SetState(eSPS_Landing);
  } else {
    // A reading cut short goes straight to the outro here, where one that ends by itself lets the
    // HUD turn the page.
    SetState(eSPS_Outro);
  }
}

void SpreadPage::ForceReadStory() {
  if (RefusedAsTheSceneGoes("the reading")) return;
  // A paused page only remembers the wish and keeps its state.
  if (m_paused) {
    m_readRequested = true;
    return;
  }
  m_skipUpdate = true;
  // A reading forced during a reading keeps the first saved state: from eSPS_Activity, two calls
  // still leave eSPS_Activity saved. Saving eSPS_ReadStory would bring the page back to reading at
  // the end.
  if (m_state != eSPS_ReadStory) m_savedState = m_state;
  m_readRequested = false;
  m_autoRead = false;
  SetState(eSPS_ReadStory);
}

void SpreadPage::ReadStory() {
  if (engine().getReadMode() == Vireo::eRM_NoNarration) {
    m_readRequested = false;
    // With narration off the script still hears an end, so one that waits for it can go on.
    if (m_scene) m_scene->OnReadStoryEnd();
    return;
  }
  ForceReadStory();
}

void SpreadPage::manualReadStory() { m_autoRead = false; }
