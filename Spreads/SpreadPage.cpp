/*
 * Runs one page of a spread, from the making of its scene to its release. Init copies names from
 * the page's resource, CreateFlashScene builds the scene from the spread's shared scene file, and
 * Activate puts it in the graph, makes the script scene and enters the intro. SetState then runs a
 * state's start step once, and Update runs its frame step until that moves the page on: from the
 * intro to an activity, a mini-game, the story or the landing, while the outro turns the page.
 * Desactivate ends it all through Free.
 */
#include "Spreads/SpreadPage.h"

#include "Activities/ActivityBase.h"
#include "DataBase/BookAppConfig.h"
#include "DataBase/Curriculum/CurriculaBase.h"
#include "DataBase/SpreadResource.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "IStage/ISCore.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISSndApi.h"
#include "MiniGames/MiniGameBase.h"
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleSceneScript.h"
#include "Interactibles/SpreadElement.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/PageActivityHost.h"
#include "Spreads/Spread.h"
#include "UI/IndicatorManager.h"
#include "UI/UIManager.h"
#include "UI/UIPage.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/GlobalSisi.h"
#include "Vireo/MusicAndAmbient.h"
#include "Vireo/WqEngine.h"

#include <cstdio>

using Vireo::WqEngine;

namespace {
const char* const kNone = "_none_";
const char* const kSpreadUI = "SPREAD_UI";

// The resume prompt is considered once per run, at the first landing.
bool gs_bNeedResumePromptCheck = true;

WqEngine& engine() { return *WqEngine::instance(); }

// Null once the manager has been destroyed, so a page freed late skips its UI calls; callers test
// the result.
UIManager* ui() { return UIManager::isDestroyed() ? nullptr : &UIManager::instance(); }

void CreateSpreadHUD() {
  if (UIManager* m = ui()) m->CreateSpreadUI(kSpreadUI, "HUD_Mini.flx", "SpreadUI", "HUD.lua", true);
}

void ShowHUD(bool show) {
  engine().setHUDShow(show);
  engine().SendUIEvent(show ? "ShowHUD" : "HideHUD", 0);
}

bool IsKeyOrTouchDown(const InputMessage& m) { return m.type == IMT_KeyPressed || m.type == IMT_TouchDown; }

ISpreadPage* MakeSpreadPage() { return new SpreadPage(); }
}  // namespace

std::string MiniGameStartedKey(int id);

void RegisterSpreadPages() {
  SetSpreadPageFactory(&MakeSpreadPage);
  ActivityServices::SetHost(&pageActivityHost());
}

void RegisterSpreadPageLua(lua_State* L) {
  // A page's script sees its elements and itself; the page class derives
  // from the scene class, which must be there first.
  InteractibleElement::RegisterToLua(L);
  InteractibleScene::RegisterToLua(L);
  SpreadElement::RegisterToLua(L);
  InteractibleSpreadPage::RegisterToLua(L);
}

void SpreadPage::ResetResumePromptCheck() { gs_bNeedResumePromptCheck = true; }

SpreadPage::~SpreadPage() {
  Desactivate();
}

// ---- lifecycle --------------------------------------------------------------

void SpreadPage::Init(PageResource* res) {
  m_resource = res;
  SetScene(res);
  m_storyEnabled = true;
  m_storyCanceled = false;
  m_autoRead = true;
  m_readRequested = false;
  m_inputEnabled = true;
}

// With no resource the names already held stay as they are.
void SpreadPage::SetScene(PageResource* res) {
  if (!res) return;
  m_flashSceneName = res->m_flashScene;
  m_introAnim = res->m_introAnim;
  m_landingAnim = res->m_landingAnim;
  m_outroAnim = res->m_outroAnim;
}

void SpreadPage::InitInteractibles(const char* scriptFile, int) { m_scriptFile = scriptFile ? scriptFile : ""; }

// A scene already made is kept, so a second call does nothing. The spread calls this after handing
// over the decoded images and before the loader queues the page's textures, which it reads from
// this scene.
void SpreadPage::CreateFlashScene() {
  if (m_root || !m_spread) return;
  m_root = m_spread->GetFlashFile().CreateScene(m_flashSceneName.c_str());
}

// The order matters: the script scene is given m_root, so the Flash scene comes first, and the
// intro is entered last because StartIntro already calls on the script scene and may play an
// animation on the root.
void SpreadPage::Activate() {
  m_storyEnabled = true;
  m_autoRead = true;
  m_inputEnabled = true;
  m_storyCanceled = false;
  m_savedState = eSPS_None;
  if (m_root && FlashRenderManager::isCreated())
    if (SceneGraph* graph = FlashRenderManager::instance().GetSceneGraph(1)) graph->AddNode(m_root, false);
  CreateInteractibles();
  RefreshLevelContent();
  if (m_resource) {
    if (Vireo::MusicAndAmbient* player = engine().getMusicAndAmbient()) {
      player->set(m_resource->m_music, m_resource->m_ambient);
      if (!m_resource->m_music.empty()) player->playMusic(true);
      if (!m_resource->m_ambient.empty()) player->playAmbient(true);
    }
  }
  SetState(eSPS_Intro);
}

void SpreadPage::CreateInteractibles() {
  // Activating the page again without leaving it replaces the script scene instead of leaking it.
  delete m_scene;
  m_scene = new InteractibleSpreadPage();
  m_scene->Init();
  m_scene->SetFlashScene(m_root);
  m_scene->InitPhysicsScene();
  m_scene->SetScript(m_scriptFile.c_str());
  if (!m_resource) return;
  const std::string& base = engine().getBookBasePath();
  for (auto* list : {&m_resource->m_sceneEvents, &m_resource->m_sceneObjects})
    for (ScriptResource* r : *list)
      if (r) m_scene->AddStandardScript(r->m_name.c_str(), (base + r->m_path).c_str());
  for (ScriptResource* r : m_resource->m_dynamicObjects)
    if (r) m_scene->AddDynamicScriptTemplate(r->m_name.c_str(), (base + r->m_path).c_str());
}

// Also called by the destructor and, when the spread is left, for pages that were never active, so
// it must bear being run twice or on a page that holds nothing.
void SpreadPage::Desactivate() {
  m_inputEnabled = false;
  IndicatorManager::instance().LeavePage();
  Free();
}

void SpreadPage::Free() {
  if (m_activity) {
    if (UIManager* m = ui()) m->SetInputEnabled(true);
    // The member is cleared before the activity is destroyed, so whatever its destruction calls on
    // the page finds no activity rather than a half-destroyed one. The mini-game below goes the
    // same way.
    ActivityBase* gone = m_activity;
    m_activity = nullptr;
    pageGameMakers().destroyActivity(gone);
  }
  if (m_miniGame) {
    if (UIManager* m = ui()) m->SetInputEnabled(true);
    IMiniGameBase* gone = m_miniGame;
    m_miniGame = nullptr;
    pageGameMakers().destroyMiniGame(gone);
  }
  // Whichever way the page is left, it stops what it does on its scene and
  // gives back the sensors it holds before its script hears it go.
  if (m_scene || m_root) LetGoOfScene();
  if (m_scene) {
    // Freed while the page is whole: the script's "OnTerminate" may still
    // call on the page's lip sync, sensors and physics world. What it starts
    // there is let go again before the scene goes.
    m_sceneGoing = true;
    m_goingSaid = false;
    m_scene->Free();
    LetGoOfScene();
    delete m_scene;
    m_scene = nullptr;
    m_sceneGoing = false;
  }
  if (m_root) {
    // The game graph owns what is added to it: take the scene back first.
    if (FlashGroupNode* parent = m_root->GetParent()) parent->RemoveChild(m_root, false);
    delete m_root;
    m_root = nullptr;
  }
  m_state = eSPS_None;
}

// Runs twice in Free when there is a script scene, so each step can be repeated: the voice's
// handle goes back to -1 once stopped, and the flags are simply reset.
void SpreadPage::LetGoOfScene() {
  engine().letGoOfPageScene();
  if (m_kidVoiceSound != -1) GESound::sndStopSound(m_kidVoiceSound, true);
  m_kidVoiceSound = -1;
  m_highlighter.Exit();
  if (m_scene) {
    m_scene->StopLipSync();
    m_scene->ReleaseSensors();
  }
  // Activate does not clear m_paused: a page left during a pause would come back with its updates
  // stopped.
  m_paused = false;
  m_readRequested = false;
  m_skipUpdate = false;
  m_savedState = eSPS_None;
}

// True tells the caller to give up its action. The trace is written for the first refusal of each
// release only, since Free resets m_goingSaid; later ones are refused silently.
bool SpreadPage::RefusedAsTheSceneGoes(const char* what) {
  if (!m_sceneGoing) return false;
  if (!m_goingSaid) {
    m_goingSaid = true;
    lua_State* L = interactibles::scriptState();
    std::string script = lua_tinker::script_position(L);
    if (script.empty()) script = "?";
    std::string call = lua_tinker::script_call(L);
    if (!call.empty()) call += ": ";
    GE_TRACE("Spreads/SpreadPage", "script %s: %s%s refused: the page is going (its OnTerminate runs)", script.c_str(),
             call.c_str(), what);
  }
  return true;
}

ISMediaText* SpreadPage::GetMediaText(Vireo::ELevelId level) {
  if (!m_root) return nullptr;
  char name[32];
  // Pages count from 0 in the engine and from 1 in the scene: page 0 at level 2 is looked up as
  // "P1L2".
  std::snprintf(name, sizeof name, "P%dL%d", engine().getCurrentPage() + 1, (int)level);
  FlashNode* child = m_root->GetChild(name, false);
  if (ISMediaText* text = dynamic_cast<ISMediaText*>(child)) return text;
  // The text may also sit one level down, in a group that bears the same name as the text.
  if (FlashGroupNode* group = dynamic_cast<FlashGroupNode*>(child))
    return dynamic_cast<ISMediaText*>(group->GetChild(name, false));
  return nullptr;
}

ISMediaText* SpreadPage::GetCurrentMediaText() { return GetMediaText(engine().getReadLevel()); }

void SpreadPage::RefreshLevelContent() {
  for (int level = 1; level <= 3; ++level) {
    ISMediaText* text = GetMediaText((Vireo::ELevelId)level);
    if (!text) continue;
    // The text's own level decides, not the number in its name: of the texts found, those whose
    // level equals the reading level are shown and the others hidden.
    const bool shown = text->GetLevel() == (int)engine().getReadLevel();
    text->SetVisible(shown, false);
    if (shown) text->ForceUpdate(true);
  }
}

// ---- state machine ----------------------------------------------------------

void SpreadPage::PlayRootAnimation(const std::string& label, int childMode) {
  if (m_root)
    m_root->PlayAnimation(label.c_str(), FLASH_PLAY_ONCE_2, (FlashAnimationchildAnimationMode)childMode, 0);
}

void SpreadPage::SetState(SpreadPageState state) {
  if (RefusedAsTheSceneGoes("the change of the page's state")) return;
  // Set before the start step runs, so a start step that changes the state again has the last
  // word. Asking for the current state runs its start step once more.
  m_state = state;
  switch (state) {
    case eSPS_Intro: StartIntro(); break;
    case eSPS_ReadStory: StartReadStory(); break;
    case eSPS_Landing: StartLanding(); break;
    case eSPS_Activity: StartActivity(); break;
    case eSPS_Minigame: StartMinigame(); break;
    case eSPS_Outro: StartOutro(); break;
    default: break;
  }
}

void SpreadPage::Update(float dt) {
  if (m_paused) return;
  // Drops a single frame: the flag clears itself and the next call updates as usual.
  if (m_skipUpdate) {
    m_skipUpdate = false;
    return;
  }
  switch (m_state) {
    case eSPS_Intro: OnIntro(dt); break;
    case eSPS_ReadStory: OnReadStrory(dt); break;
    case eSPS_Landing: OnLanding(dt); break;
    case eSPS_Activity: OnActivity(dt); break;
    case eSPS_Minigame: OnMinigame(dt); break;
    case eSPS_Outro: OnOutro(dt); break;
    default: break;
  }
}

void SpreadPage::StartIntro() {
  ShowHUD(false);
  if (m_introAnim != kNone) PlayRootAnimation(m_introAnim, FLASH_CHILD_PLAY_ON);
  // Makes the next StartLanding a full one, with the HUD created and the script told; the outro
  // sets it too.
  m_newLanding = true;
  if (m_scene) m_scene->OnPageIntroStart();
}

void SpreadPage::OnIntro(float) {
  if (m_root && m_root->IsPlaying()) return;
  // A cue that loops never ends: the page lands beside it.
  if (ISSnd_HoldsAWaitByTag(kISSndAllCues)) return;
  if (engine().isVideoPlaying()) return;
  // A curriculum goes before a mini-game, and a mini-game id of -1 means the page has none. A page
  // with neither plays its landing animation and goes to the story, or straight to the landing
  // when automatic reading is off or the mode has no narration.
  if (m_resource && m_resource->m_curriculum) {
    SetState(eSPS_Activity);
  } else if (m_resource && m_resource->m_miniGameId != -1) {
    SetState(eSPS_Minigame);
  } else {
    PlayRootAnimation(m_landingAnim, FLASH_CHILD_PLAY_ON);
    SetState(m_autoRead && engine().getReadMode() != Vireo::eRM_NoNarration ? eSPS_ReadStory : eSPS_Landing);
  }
}

void SpreadPage::StartLanding() {
  // Coming back to the landing without an intro or outro in between only shows the HUD again;
  // creating it and the achievement checks belong to the first landing.
  if (!m_newLanding) {
    ShowHUD(true);
    return;
  }
  if (m_scene) m_scene->OnEnterLandingState();
  ISCore_AchievementCheckAccessStory();
  ISCore_AchievementCheckTUVI();
  m_newLanding = false;
  CreateSpreadHUD();
  IndicatorManager::instance().EnterNewPage();
  ShowHUD(true);
  if (m_scene) m_scene->OnPageLandingStart();
  if (gs_bNeedResumePromptCheck) {
    // Cleared before the check, so the one chance is spent even when no prompt comes of it.
    // ResetResumePromptCheck gives it back.
    gs_bNeedResumePromptCheck = false;
    resumePromptCheck();
  }
}

void SpreadPage::OnLanding(float dt) {
  m_idleTime += dt;
  if (InputManager::instance().hadUserActivity()) m_idleTime = 0.0f;
  // Sent on every landing frame, in milliseconds: 2.5 idle seconds give 2500, and a frame with
  // user activity gives 0. The count goes on while the resume prompt is up, though the script
  // scene's own update waits.
  SentEventToScript("OnIdle", (int)(m_idleTime * 1000.0f));
  if (!IsResumePromptVisible() && m_scene) m_scene->Update(dt);
}

void SpreadPage::StartOutro() {
  ShowHUD(false);
  if (m_outroAnim != kNone) PlayRootAnimation(m_outroAnim, FLASH_CHILD_STOP_AT_END);
  m_newLanding = true;
  if (m_scene) m_scene->OnExitLandingState();
}

void SpreadPage::OnOutro(float) {
  if (m_root && m_root->IsPlaying()) return;
  WqEngine& e = engine();
  // A stored last page comes before the reading mode. Otherwise the next page follows, except in
  // read-to-me mode on the last story page of a book with story text: that switches to read-aloud
  // and returns to spread 0, page 0.
  if (e.getLastPage().spreadIndex >= 0) {
    e.gotoLastPage();
  } else if (e.getReadMode() != Vireo::eRM_ReadToMe) {
    e.gotoNextPage();
  } else if (e.getCurrentPageResource() && e.getCurrentPageResource()->m_lastStoryPage && e.haveStoryText()) {
    e.setReadMode(Vireo::eRM_ReadAloud, false);
    e.GotoPage(0, 0);
  } else {
    e.gotoNextPage();
  }
}

void SpreadPage::Render() {
  FlashRenderer* renderer = FlashRenderer::isCreated() ? &FlashRenderer::instance() : nullptr;
  if (renderer) {
    // Closes what was being drawn before the page, so the page's drawing has a Begin and End of
    // its own. The renderer is left ended.
    renderer->End();
    renderer->Begin();
  }
  if (m_scene) m_scene->DebugDraw();
  if (m_activity && !m_activity->IsFinished()) m_activity->Render();
  if (m_miniGame) m_miniGame->Render();
  if (renderer) renderer->End();
}

// True means the message is used up. The order sets who comes first: a breakable video, then the
// UI, then the pause and the resume prompt, and last the current state. The UI stands before the
// pause so that it still answers while the page is paused.
bool SpreadPage::ProcessInputs(const InputMessage& msg) {
  if (!m_inputEnabled) return false;
  InputMessage copy = msg;
  // Only the low four key bits count here. A key message with none of them, such as keys 0x10,
  // becomes 0 and is swallowed before the UI sees it.
  copy.keys &= 0xF;
  if (copy.type >= IMT_KeyPressed && copy.type <= IMT_KeyHeld && copy.keys == 0) return true;
  WqEngine& e = engine();
  if (e.isVideoPlaying() && e.isVideoBreakable()) {
    if (copy.type == IMT_TouchDown) e.stopVideo();
    return true;
  }
  if (UIManager* m = ui())
    if (m->ProcessInputs(copy)) return true;
  if (m_paused || IsResumePromptVisible()) return true;
  if (IsKeyOrTouchDown(copy) && e.getReadMode() == Vireo::eRM_ReadToMe && m_state != eSPS_Landing &&
      !m_storyCanceled) {
    // Keeps later presses from sending the event again. The press itself is not used up and goes
    // on to the state below.
    m_storyCanceled = true;
    SentEventToScript("OnCanelStory", 1);
  }
  switch (m_state) {
    case eSPS_Intro:
      // A touch cuts the intro short only for a mini-game already recorded as started. Animation,
      // video and sequencers are all stopped because OnIntro waits for each kind; the state itself
      // changes in OnIntro, at a later update.
      if (copy.type == IMT_TouchDown && m_resource && m_resource->m_miniGameId != -1 &&
          WqEngine::GetBadgeContentBoolValue(1, MiniGameStartedKey(m_resource->m_miniGameId).c_str())) {
        if (m_root) m_root->Stop();
        e.stopVideo();
        ISSnd_StopAllSequencer();
      }
      return false;
    case eSPS_ReadStory:
      if (IsKeyOrTouchDown(copy)) {
        // A press cancels the story only while the highlighting, the lip sync or the recorded
        // voice is still running. Otherwise it has no effect, yet it is used up all the same.
        const bool kidVoice = m_kidVoiceSound != -1 && !GESound::sndIsCurrentSoundFinished(m_kidVoiceSound);
        if (m_highlighter.IsPlaying() || (m_scene && m_scene->IsPlayingLipSink()) || kidVoice) {
          StopReadStory();
          SentEventToScript("OnStoryCanceled", 0);
        }
      }
      return true;
    case eSPS_Landing:
      if (IsKeyOrTouchDown(copy)) e.getGlobalSisi().Stop();
      return m_scene ? m_scene->ProcessInputs(copy) : false;
    case eSPS_Activity:
      if (!m_activity || m_activity->IsFinished()) return false;
      return m_activity->ProcessInputs(copy);
    case eSPS_Minigame: {
      if (!m_miniGame || m_miniGame->isMiniGameOver()) return false;
      // Both are called before the results are joined: written as one || expression, a message
      // taken by the scene would never reach the game.
      const bool byScene = m_scene ? m_scene->ProcessInputs(copy) : false;
      const bool byGame = m_miniGame->ProcessInputs(copy);
      return byScene || byGame;
    }
    default:
      return false;
  }
}

// ---- pause and events -------------------------------------------------------

void SpreadPage::EnterPause() {
  if (RefusedAsTheSceneGoes("the pause")) return;
  m_paused = true;
  if (m_root) m_root->Pause(true);
  if (m_scene) m_scene->Pause(true);
  ISSnd_PauseAll();
}

void SpreadPage::ExitPause() {
  m_paused = false;
  if (m_root) m_root->Pause(false);
  if (m_scene) m_scene->Pause(false);
  ISSnd_ResumeAll();
  // Comes last, so that a reading still requested starts with the page, its scene and the sound
  // already running again.
  if (m_readRequested) ReadStory();
}

// "ResetIdleTime" and "EnableStory" are handled by the page itself and do not reach the script;
// other names are passed on. Without a script scene even these two are ignored.
void SpreadPage::SentEventToScript(const char* name, int value) {
  if (!m_scene || !name) return;
  if (std::string(name) == "ResetIdleTime") {
    m_idleTime = 0.0f;
    return;
  }
  if (std::string(name) == "EnableStory") {
    m_storyEnabled = value != 0;
    return;
  }
  m_scene->SendEvent(name, value);
}

// ---- resume prompt ----------------------------------------------------------

void SpreadPage::resumePromptCheck() {
  WqEngine& e = engine();
  // Only a landing on the book's very first page can prompt. A saved place at spread 3, page 1 is
  // stored as the last page, which OnOutro looks at first; one in spread 0 or at -1, or one with
  // no page resource, is passed over.
  if (e.getCurrentSpread() != 0 || e.getCurrentPage() != 0) return;
  PlayerProfile* profile = GetTitleArchiver();
  if (!profile) return;
  ArchiveMess* mess = profile->data_of<ArchiveMess>();
  const int spread = mess->mLastSpread;
  const int page = mess->mLastPage;
  if (spread == 0 || spread == -1) return;
  if (!e.getPageResource(spread, page)) return;
  e.setLastPage(spread, page);
  popResumePrompt();
}

void SpreadPage::popResumePrompt() {
  if (UIManager* m = ui()) m->ShowResumePrompt();
}

bool SpreadPage::IsResumePromptVisible() {
  UIManager* m = ui();
  return m && m->IsResumePromptVisible();
}
