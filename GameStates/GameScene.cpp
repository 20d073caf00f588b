/*
 * Runs the book's spreads as a cycle of loading and playing. EnterScene builds the spreads,
 * scripts, popup and HUD, then asks the engine for a first page. A turn to another spread goes
 * through TurnToPage and SetCurrentSpread to the loading manager, which OnLoading polls until the
 * page can be prepared and activated. From then on OnPlaySpread steps scripts, spread, UI and
 * sound, while OnRender draws the scene and suspends that drawing under a running video.
 * InputMsgHandler reads the video frame count that OnRender keeps.
 */
#include "GameStates/GameScene.h"

#include "DataBase/BookAppConfig.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/Profiler.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/TitleScripts.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "IStage/ISSndApi.h"
#include "Loading/LoadingManager.h"
#include "Spreads/Spread.h"
#include "UserArchive/ArchiveMess.h"
#include "Vireo/WqEngine.h"

#include <algorithm>
#include <cmath>

namespace bookscene {
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace bookscene

using Vireo::WqEngine;

// A null name is passed on as an empty string.
int _ISSnd_PlaySequenceUI(const char* name) { return ISSnd_PlaySequenceUI(name ? name : "", 0, 0); }

GameScene::GameScene() = default;

GameScene::~GameScene() {
  // A spread still loading is the worker's until it has stopped: the spreads
  // and the load argument go with the scene, whichever way the title ends.
  // The loading animation leaves the game graph too, which would otherwise
  // delete it under the loading manager.
  if (LoadingManager::isCreated()) {
    LoadingManager::instance().StopLoad();
    LoadingManager::instance().ShowLoading(false);
  }
  // The spreads and the popup live as long as the scene; the engine no longer
  // reaches a scene that is gone.
  if (WqEngine::instance()->getGameScene() == this) WqEngine::instance()->setGameScene(nullptr);
  // Member destructors run after this body, so the host is taken back explicitly while the spreads
  // still exist.
  m_miniGameHost.Unregister();
  for (Spread* spread : m_spreads) delete spread;
  m_spreads.clear();
  delete m_visualDirectory;
}

void GameScene::EnterScene(RDataStreamShell&) {
  if (EgApp* app = GetTheApp()) app->initDevice();
  m_state = eIdle;
  m_pendingPage = -1;
  m_currentSpread = nullptr;
  m_currentSpreadIndex = -1;

  // Comes before the start page is chosen, because startUp runs in here and the turn needs
  // m_spreads filled.
  InitSpreads();
  FlashRenderManager::instance().Init(2);
  ScriptManager::instance().Init("CommonScripts/ScriptManager.lua");

  bookscene::RegisterTitleScripts(ScriptManager::instance().GetLuaState());

  bookscene::Hooks& hooks = bookscene::hooks();
  if (hooks.createPictureDictionary) m_visualDirectory = hooks.createPictureDictionary();
  if (hooks.createSpreadUI) hooks.createSpreadUI();
  if (Vireo::IBookUI* ui = Vireo::BookUI()) ui->SetCurrentUIVisible(false);

  WqEngine* engine = WqEngine::instance();
  // The engine must know the scene before the goto calls at the end of this method ask it for a
  // page.
  engine->setGameScene(this);
  m_miniGameHost.Register();

  ArchiveMess* mess = GetTitleArchiver()->data_of<ArchiveMess>();
  // Only a stored 0 switches automatic turning on; other values leave the engine's setting alone.
  // Likewise the recording value is applied only when it is 0 or 1.
  if (mess->mValues[4] == 0) engine->setAutoTurnPage(true);
  if (mess->mValues[5] == 0 || mess->mValues[5] == 1) engine->setUserRecordEnable(mess->mValues[5] == 1);

  int startSpread = 0;
  int startPage = 1;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Root.StartSpread", nullptr, true), startSpread);
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Root.StartPage", nullptr, true), startPage);
  // StartSpread counts from 0 but StartPage from 1: the values 2 and 3 give the pair {2, 2}, and
  // the defaults 0 and 1 give {0, 0}. A StartPage of 0 becomes -1, fails the range check and opens
  // the first page instead.
  const int page = startPage - 1;
  if (startSpread >= 0 && startSpread < engine->spreadNum() && page >= 0 && page < engine->pageNum(startSpread))
    engine->gotoPage(PageTurningPair{startSpread, page});
  else
    engine->gotoFirstPage();
}

void GameScene::InitSpreads() {
  WqEngine::startUp();
  WqEngine* engine = WqEngine::instance();
  for (int i = 0; i < engine->spreadNum(); ++i) {
    Spread* spread = new Spread();
    spread->Init(engine->getSpreadResource(i));
    // The position in m_spreads equals the engine's spread index, which SetCurrentSpread relies
    // on.
    m_spreads.push_back(spread);
  }
}

void GameScene::TurnToPage(const PageTurningPair& pair) {
  // Another spread needs a load, so the page number waits in m_pendingPage until OnLoading uses
  // it. A page of the current spread is switched at once, within this call.
  if (pair.spreadIndex != m_currentSpreadIndex) {
    m_pendingPage = pair.pageIndex;
    SetCurrentSpread(pair.spreadIndex);
  } else if (m_currentSpread && pair.pageIndex != m_currentSpread->GetCurrentPageIndex()) {
    m_currentSpread->SetCurrentPage(pair.pageIndex);
    // Repeats until PreparePage answers true, blocking the frame, so the page is activated only
    // once it is prepared.
    while (!m_currentSpread->PreparePage()) {
    }
    m_currentSpread->ActiveCurrentPage();
  }
}

void GameScene::SetCurrentSpread(int index) {
  // The engine only accepts pairs naming a spread of the book.
  if (index < 0 || index >= (int)m_spreads.size()) {
    GE_TRACE("GameStates/GameScene", "GameScene : no spread %d in a book of %d", index, (int)m_spreads.size());
    return;
  }
  m_currentSpreadIndex = index;
  Spread* next = m_spreads[(size_t)index];
  if (next == m_currentSpread) return;
  if (m_currentSpread) m_currentSpread->DeActive();
  m_currentSpread = next;
  // The loading manager gets the address of this member, so it must stay unchanged while the load
  // runs; OnUpdate holds back pending turns for that time.
  m_loadParam.spread = next;
  m_loadParam.page = m_pendingPage;
  m_startLoadTime = (float)sys::getTimeMS();
  WqEngine* engine = WqEngine::instance();
  engine->setHUDShow(false);
  engine->SendUIEvent("HideHUD", 0);
  LoadingManager::instance().StartLoad(&m_loadParam);
  m_state = eLoading;
}

bool GameScene::OnUpdate(float dt) {
  CProfileSample sample("virtual bool GameScene::OnUpdate(real)");
  // After a long stall the scene advances by at most kMaxStep instead of jumping ahead.
  dt = std::min(dt, kMaxStep);
  // A turn accepted during a load would take the loading spread away from
  // the worker: it waits for the spread to play.
  if (m_state != eLoading) WqEngine::instance()->applyPendingTurn();
  // The state is read again here because an applied turn may just have started a load, which then
  // gets its first update in this same frame.
  if (m_state == eLoading)
    OnLoading(dt);
  else if (m_state == ePlaying)
    OnPlaySpread(dt);
  FlashRenderManager::instance().Update(dt);
  return true;
}

void GameScene::OnLoading(float dt) {
  LoadingManager& loading = LoadingManager::instance();
  loading.Update(dt);
  if (!loading.IsFinised()) return;
  GE_TRACE("GameStates/GameScene", "**** Loading total time = %.04f",
           (double)(((float)sys::getTimeMS() - m_startLoadTime) / 1000.0f));
  // OnUpdate picks one branch per frame, so OnPlaySpread first runs on the next frame, when the
  // page is already active.
  m_state = ePlaying;
  m_currentSpread->SetCurrentPage(m_pendingPage);
  while (!m_currentSpread->PreparePage()) {
  }
  m_currentSpread->ActiveCurrentPage();
  m_pendingPage = -1;
}

void GameScene::OnPlaySpread(float dt) {
  bookscene::Hooks& hooks = bookscene::hooks();
  ScriptManager::instance().Update(dt);
  if (m_currentSpread) m_currentSpread->Update(dt);
  if (hooks.updateUI) hooks.updateUI(dt);
  if (hooks.updateIndicators) hooks.updateIndicators(dt);
  if (m_visualDirectory) m_visualDirectory->Update(dt);
  // The sequencer takes whole milliseconds and the fraction is cut off: a dt of 0.0167 gives 16.
  // Longer steps are capped at kMaxSequencerStepMs.
  ISSnd_RunSequencer(std::min((int)(dt * 1000.0f), kMaxSequencerStepMs));
  GESound::sndUpdate(dt);
}

bool GameScene::OnRender() {
  // Recorded before the video block below changes m_pauseRender, so it tells what this frame
  // really did.
  m_drewLastFrame = !m_pauseRender;
  if (!m_pauseRender) {
    FlashRenderManager& flash = FlashRenderManager::instance();
    flash.BeginDraw();
    flash.DrawGameScene();
    if (m_state == ePlaying && m_currentSpread) m_currentSpread->Render();
    flash.DrawUIScene();
    flash.EndDraw();
  }
  bookscene::Hooks& hooks = bookscene::hooks();
  if (hooks.isVideoPlaying && hooks.isVideoPlaying()) {
    // The count is tested before it is raised, and after the scene has been drawn. The sixth video
    // frame sees 5 and sets the pause, so the scene is skipped from the seventh on. When the video
    // ends, the pause is lifted after that frame's drawing was skipped, and the scene returns one
    // frame later.
    if (m_playingVideoFrameCount > 4) m_pauseRender = true;
    ++m_playingVideoFrameCount;
    if (hooks.renderVideo) hooks.renderVideo();
  } else {
    m_pauseRender = false;
    m_playingVideoFrameCount = 0;
  }
  return true;
}

bool GameScene::InputMsgHandler(const InputMessage& msg) {
  if (m_state != ePlaying || !m_currentSpread) return false;
  // A touch made before the video's first picture was on the screen (the
  // tap that started it doubled, in the same frame or while that frame drew
  // the picture) leaves it playing; any later one breaks it off.
  if (msg.type == IMT_TouchDown && m_playingVideoFrameCount < kVideoSeenFrames) {
    bookscene::Hooks& hooks = bookscene::hooks();
    if (hooks.isVideoPlaying && hooks.isVideoPlaying() && (!hooks.isVideoBreakable || hooks.isVideoBreakable()))
      return true;
  }
  // While the popup plays it receives all input, and the spread beneath gets none.
  if (m_visualDirectory && m_visualDirectory->IsPlaying()) return m_visualDirectory->InputMsgHandler(msg);
  return m_currentSpread->ProcessInputs(msg);
}

Vireo::IBookSpread* GameScene::GetCurrentBookSpread() { return m_currentSpread; }

void GameScene::PopupVDScene(const Word& word) {
  // Without a popup from the hook, the request is dropped silently.
  if (m_visualDirectory) m_visualDirectory->Play(word);
}

bool GameScene::IsVDPlaying() const { return m_visualDirectory && m_visualDirectory->IsPlaying(); }
