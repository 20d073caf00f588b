// Activities and mini-games inside a page: created through their factories,
// fed time and input, drawn over the page, and destroyed once they are over
// and no speech holds the page any more.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityFactory.h"
#include "DataBase/BookAppConfig.h"
#include "DataBase/Curriculum/CurriculaBase.h"
#include "DataBase/SpreadResource.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISSndApi.h"
#include "MiniGames/MiniGameBase.h"
#include "MiniGames/MiniGameFactory.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "UI/UIManager.h"
#include "UI/UIPage.h"
#include "Vireo/WqEngine.h"

#include <cstdio>

using Vireo::WqEngine;

namespace {
const char* const kActivityUI = "ACTIVITY_UI";
const char* const kMiniGameUI = "MINIGAME_UI";

WqEngine& engine() { return *WqEngine::instance(); }
// Null once the UI manager has been destroyed. Callers test for that and leave out their HUD work,
// so instance() is not reached after its end.
UIManager* ui() { return UIManager::isDestroyed() ? nullptr : &UIManager::instance(); }

void SetHUDInput(bool on) {
  if (UIManager* m = ui()) m->SetInputEnabled(on);
}

// The HUD is switched on and told so before the pop plays on it; with no manager or no current UI
// only the animation is left out.
void ShowHUDWithPop() {
  engine().setHUDShow(true);
  engine().SendUIEvent("ShowHUD", 0);
  if (UIManager* m = ui())
    if (UIPage* page = m->GetCurrentUI()) page->PlayPopAnimation("TransTo");
}

// The string starts empty, so a key for which GetValue writes nothing reads as empty, which the
// callers take as "not configured".
std::string ReadValue(const std::string& key) {
  std::string value;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(key.c_str(), nullptr, true), value);
  return value;
}
}  // namespace

namespace {
PageGameMakers FactoryMakers() {
  PageGameMakers m;
  // Each maker looks up its factory when it is called, not when this set is built, so building or
  // resetting the set touches no factory.
  m.createActivity = [](const std::string& key) { return ActivityFactory::instance().Create(key); };
  m.destroyActivity = [](ActivityBase* a) { ActivityFactory::instance().Destroy(a); };
  m.createMiniGame = [](const std::string& name, const std::map<std::string, std::string>& params, void* scene) {
    return MiniGameFactory::instance().createMiniGame(name.c_str(), params, scene);
  };
  m.destroyMiniGame = [](IMiniGameBase* g) { MiniGameFactory::instance().destroyMiniGame(g); };
  m.miniGamePictures = [](const std::string& name) { return MiniGameFactory::instance().picturesOf(name.c_str()); };
  return m;
}
}  // namespace

PageGameMakers& pageGameMakers() {
  // Built on first use and handed out by reference: a maker assigned through it serves every page
  // until ResetPageGameMakers replaces the whole set.
  static PageGameMakers makers = FactoryMakers();
  return makers;
}

void ResetPageGameMakers() { pageGameMakers() = FactoryMakers(); }

// Uses the id as it is, counted from 0: id 2 gives "_MINIGAME_2", while its configuration name is
// "MiniGame3". The longest int needs 22 characters with the terminator, so 32 are enough.
std::string MiniGameStartedKey(int id) {
  char key[32];
  std::snprintf(key, sizeof key, "_MINIGAME_%d", id);
  return key;
}

bool SpreadPage::SpokenOrSoundCueHoldsAWait() {
  using IStage::ISSequencer;
  for (int type : {ISSequencer::eST_UnDefine, ISSequencer::eST_Normal, ISSequencer::eST_Speech})
    if (ISSnd_HoldsAWaitByType(type)) return true;
  return false;
}

// ---- activity ---------------------------------------------------------------

void SpreadPage::StartActivity() {
  PlayRootAnimation(m_landingAnim, FLASH_CHILD_PLAY_ON);
  if (UIManager* m = ui()) {
    // Removed even when this page has no HUD file of its own, so one left by an earlier activity
    // does not stay up.
    m->RemoveUI(kActivityUI);
    if (m_resource && !m_resource->m_activityHUDFlashFile.empty()) {
      m->CreateActivityUI(kActivityUI, m_resource->m_activityHUDFlashFile, m_resource->m_activityHUDScene,
                          m_resource->m_activityHUDScript, true);
      ShowHUDWithPop();
    }
  }
  if (!m_resource) return;
  m_activity = pageGameMakers().createActivity(m_resource->m_activityType);
  if (!m_activity) {
    // Nothing would ever finish: the page goes on instead of waiting.
    GE_TRACE("SpreadPage", "No activity for the key '%s'; the page goes on to its outro",
             m_resource->m_activityType.c_str());
    SetState(eSPS_Outro);
    return;
  }
  CurriculaBase* curriculum = m_resource->m_curriculum;
  // Loaded when an activity first needs it, and before Init, which receives it. A page without a
  // curriculum passes null on.
  if (curriculum && !curriculum->IsLoad()) curriculum->Load(curriculum->GetCurriculaPath());
  m_activity->Init(m_root, curriculum);
}

void SpreadPage::OnActivity(float dt) {
  if (!m_activity) return;
  // While the activity runs it is updated before the page's script. Once it is finished neither is
  // updated here; the page only waits for the sound to end.
  if (!m_activity->IsFinished()) {
    m_activity->Update(dt);
    if (m_scene) m_scene->Update(dt);
    return;
  }
  // m_activity stays set while a cue holds the page, so the next update asks again.
  if (SpokenOrSoundCueHoldsAWait()) return;
  SetHUDInput(true);
  // The member is cleared before the activity is destroyed: an ExitActivity or RestartActivity
  // called during its destruction finds none and does nothing.
  ActivityBase* done = m_activity;
  m_activity = nullptr;
  pageGameMakers().destroyActivity(done);
  SetState(eSPS_Outro);
}

// Destroys nothing itself. The HUD takes no input while the activity goes down; OnActivity
// destroys it once IsFinished answers true and then gives the HUD its input back.
void SpreadPage::ExitActivity() {
  if (!m_activity) return;
  SetHUDInput(false);
  m_activity->PushDown();
}

void SpreadPage::RestartActivity() {
  if (m_activity) m_activity->Restart();
}

// ---- mini-game --------------------------------------------------------------

void SpreadPage::StartMinigame() {
  PlayRootAnimation(m_landingAnim, FLASH_CHILD_PLAY_ON);
  // Without a resource the id is -1, which makes the name "MiniGame0"; unless the configuration
  // gives that entry the page type, LaunchMiniGame goes to the outro.
  const int id = m_resource ? m_resource->m_miniGameId : -1;
  // The result says nothing about a started game, as it is true on the way to the outro too;
  // m_miniGame tells.
  LaunchMiniGame(id);
  // Only a game that really started lets a later visit skip the intro.
  if (m_miniGame) WqEngine::SetBadgeContentBoolValue(1, MiniGameStartedKey(id).c_str(), true);
}

namespace {
// Ids count from 0 and names from 1: id 0 is "MiniGame1", id 2 is "MiniGame3". The sum is one
// character, so it is a digit only for ids from -1 to 8.
std::string MiniGameNumber(int id) { return std::string("MiniGame") + (char)('1' + id); }

// The book keys of mini-game `id` start with this.
std::string MiniGameKeyPrefix(int id) { return "Book." + engine().getBookName() + "." + MiniGameNumber(id) + "."; }

// Only games of this type run inside a page.
const char* const kPageGameType = "XUI";
}  // namespace

std::vector<std::string> SpreadPage::MiniGamePictures() {
  // A page with an activity runs that instead.
  if (!m_resource || m_resource->m_curriculum || m_resource->m_miniGameId == -1) return {};
  // The same prefix and type test as in LaunchMiniGame, so pictures are named only for a game that
  // would be run here.
  const std::string prefix = MiniGameKeyPrefix(m_resource->m_miniGameId);
  if (ReadValue(prefix + "Type") != kPageGameType) return {};
  // The game's pictures come from the same maker that makes the game.
  const auto& pictures = pageGameMakers().miniGamePictures;
  // Makers put in by a test may leave this function unset, and calling an empty std::function
  // throws.
  return pictures ? pictures(ReadValue(prefix + "Name")) : std::vector<std::string>{};
}

// Reads the game's configuration, then sets up its HUD, its script and the game itself, in that
// order. A wrong type or a game that cannot be made sends the page to its outro, so it never waits
// for a game that is not there.
bool SpreadPage::LaunchMiniGame(int id) {
  const std::string gameNum = MiniGameNumber(id);
  const std::string prefix = MiniGameKeyPrefix(id);
  const std::string name = ReadValue(prefix + "Name");
  const std::string type = ReadValue(prefix + "Type");
  IMiniGameBase::ParamMap params;
  params["GameNum"] = gameNum;
  params["GameName"] = name;
  params["GameType"] = type;
  if (type != kPageGameType) {
    GE_TRACE("SpreadPage", "Mini-game %s of type '%s' is not run here; the page goes on to its outro",
             gameNum.c_str(), type.c_str());
    SetState(eSPS_Outro);
    return true;
  }
  const std::string hud = ReadValue(prefix + "Hud");
  const std::string hudScene = ReadValue(prefix + "HudScene");
  const std::string hudScript = ReadValue(prefix + "HudScript");
  if (UIManager* m = ui()) {
    m->RemoveUI(kMiniGameUI);
    if (!hud.empty()) {
      m->CreateMiniGameUI(kMiniGameUI, hud, hudScene, hudScript, true);
      ShowHUDWithPop();
    }
  }
  // The script joins the page's scene before the game is made and entered. With no script named,
  // no interactive scene or a path that join refuses, the game starts without it.
  const std::string script = ReadValue(prefix + "Script");
  std::string scriptPath;
  if (!script.empty() && m_scene &&
      contentpath::join(engine().getBookBasePath(), script, scriptPath, (prefix + "Script").c_str()))
    m_scene->AddStandardScript("MINIGAME", scriptPath.c_str());
  // Copies of the pictures decoded ahead with the spread, for this start only.
  if (m_spread) m_spread->OfferMiniGamePictures(this);
  // Both the creation and enter() must stay between the offer and the drop, since the game decodes
  // its pictures as it starts. The drop follows a failed creation as well.
  m_miniGame = pageGameMakers().createMiniGame(name, params, m_root);
  if (m_miniGame) m_miniGame->enter();
  if (m_spread) m_spread->DropMiniGamePictures();
  if (!m_miniGame) {
    GE_TRACE("SpreadPage", "No mini-game named '%s'; the page goes on to its outro", name.c_str());
    SetState(eSPS_Outro);
  }
  return true;
}

void SpreadPage::OnMinigame(float dt) {
  if (!m_miniGame) return;
  // Unlike a finished activity, a finished game and the page's script go on being updated while a
  // cue still holds the page.
  m_miniGame->update(dt);
  if (m_scene) m_scene->Update(dt);
  if (!m_miniGame->isMiniGameOver() || SpokenOrSoundCueHoldsAWait()) return;
  SetHUDInput(true);
  IMiniGameBase* done = m_miniGame;
  // Cleared before the destruction, for the same reason as in OnActivity.
  m_miniGame = nullptr;
  pageGameMakers().destroyMiniGame(done);
  SetState(eSPS_Outro);
}

// Only asks the game to leave; OnMinigame destroys it when it reports its end and turns the HUD
// input on again.
void SpreadPage::ExitMiniGame() {
  if (!m_miniGame) return;
  SetHUDInput(false);
  m_miniGame->exit();
}

void SpreadPage::RestartMiniGame() {
  if (m_miniGame) m_miniGame->Restart();
}
