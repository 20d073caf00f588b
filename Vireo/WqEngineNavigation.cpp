// Navigation, read modes, page control and page events of the book engine.
#include "DataBase/FlowChart.h"
#include "DataBase/SpreadResource.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "IStage/ISSndApi.h"
#include "Vireo/MusicAndAmbient.h"
#include "Vireo/WqEngine.h"

namespace Vireo {

namespace {
// A page turn happens in two steps: turnToPage checks the request and moves the current position
// at once, and applyPendingTurn later passes the stored turn to the scene. Requests by script or
// table of contents go through the flow chart instead of calling turnToPage directly. Read modes
// depend on whether the current page may be read aloud. Much of the remaining code forwards calls
// to the current page, the book UI or the music object, and does nothing when its target is
// absent.
const char* const kTraceFile = "Vireo/WqEngine";
}

// ---- page turning -----------------------------------------------------------

bool WqEngine::turnToPage(const PageTurningPair& pair) {
  PageResource* page = getPageResource(pair.spreadIndex, pair.pageIndex);
  if (!page) {
    GE_TRACE(kTraceFile, "WqEngine: no page %d of spread %d to turn to", pair.pageIndex, pair.spreadIndex);
    return false;
  }
  // In read-to-me mode a page that cannot be read aloud is refused, unless a last page is
  // remembered. jumpByMiniGameToc remembers one, which is how a mini game can still be opened in
  // this mode.
  if (m_readMode == eRM_ReadToMe && m_lastPage.spreadIndex == -1 &&
      !isReadToMeAllowable(pair.spreadIndex, pair.pageIndex))
    return false;
  // Comes after the refusals, so a refused turn leaves the running sequencers alone.
  ISSnd_StopAllSequencer();
  m_curSpread = pair.spreadIndex;
  m_curPage = pair.pageIndex;
  m_curSpreadRes = getSpreadResource(pair.spreadIndex);
  m_curPageRes = page;
  // There is room for one turn only: a second one before applyPendingTurn replaces the first.
  m_pendingTurn = pair;
  m_hasPendingTurn = true;
  return true;
}

bool WqEngine::applyPendingTurn() {
  if (!m_hasPendingTurn) return false;
  // Cleared before the scene is called, so a turn requested during TurnToPage stays pending for
  // the next call. Without a scene the turn is dropped, though the answer is still true.
  m_hasPendingTurn = false;
  if (m_gameScene) m_gameScene->TurnToPage(m_pendingTurn);
  return true;
}

bool WqEngine::gotoPage(const PageTurningPair& pair) { return m_flowChart && m_flowChart->GoToPage(pair); }

bool WqEngine::GotoPage(int spread, int page) {
  PageTurningPair pair;
  pair.spreadIndex = spread;
  pair.pageIndex = page;
  return gotoPage(pair);
}

bool WqEngine::gotoNextPage() { return m_flowChart && m_flowChart->GoToNextPage(); }
bool WqEngine::gotoPrevPage() { return m_flowChart && m_flowChart->GoToPrevPage(); }
bool WqEngine::gotoFirstPage() { return m_flowChart && m_flowChart->GoToFirstPage(); }
bool WqEngine::haveNextPage() const { return m_flowChart && !m_flowChart->IsLastPage(); }
// Judged from the position alone, without the flow chart: only page 0 of spread 0 has nothing
// before it.
bool WqEngine::havePrevPage() const { return !(m_curSpread == 0 && m_curPage == 0); }

void WqEngine::launchNextpage() {
  m_globalSisi.Stop();
  IBookSpread* spread = m_gameScene ? m_gameScene->GetCurrentBookSpread() : nullptr;
  if (spread) spread->LaunchNextPage();
}

void WqEngine::setLastPage(int spread, int page) {
  m_lastPage.spreadIndex = spread;
  m_lastPage.pageIndex = page;
}

bool WqEngine::gotoLastPage() {
  PageTurningPair last = m_lastPage;
  // The remembered page is used once. Forgetting it before the jump also ends the exemption it
  // gives in turnToPage.
  m_lastPage = PageTurningPair();
  return gotoPage(last);
}

// ---- table of contents ------------------------------------------------------

bool WqEngine::checkSpreadToc(const char* name) {
  IBookUI* ui = BookUI();
  // Compares the spread alone, so it holds on each page of that spread; checkMiniGameToc compares
  // the page as well.
  return ui && name && m_curSpread == ui->GetSpreadTurningPair(name).spreadIndex;
}

bool WqEngine::jumpBySpreadToc(const char* name) {
  IBookUI* ui = BookUI();
  return ui && name && gotoPage(ui->GetSpreadTurningPair(name));
}

bool WqEngine::checkMiniGameToc(const char* name) {
  IBookUI* ui = BookUI();
  if (!ui || !name) return false;
  PageTurningPair pair = ui->GetMiniGameTurningPair(name);
  return m_curSpread == pair.spreadIndex && m_curPage == pair.pageIndex;
}

bool WqEngine::jumpByMiniGameToc(const char* name) {
  IBookUI* ui = BookUI();
  if (!ui || !name) return false;
  // Must come before gotoPage, because a turn overwrites the current position and turnToPage looks
  // at the remembered page when it decides on a refusal.
  setLastPage(m_curSpread, m_curPage);
  return gotoPage(ui->GetMiniGameTurningPair(name));
}

// ---- read modes -------------------------------------------------------------

bool WqEngine::isReadToMeAllowable(int spread, int page) const {
  PageResource* res = getPageResource(spread, page);
  return res && res->m_miniGameId == -1 && res->m_curriculum == nullptr && res->m_enableRTM;
}

bool WqEngine::isReadToMeAllowable() const {
  if (!m_curSpreadRes || !m_curPageRes) return false;
  return isReadToMeAllowable(m_curSpreadRes->m_index, m_curPageRes->m_pageIndex);
}

bool WqEngine::setReadMode(EReadMode mode, bool keepAutoTurn) {
  if (mode == m_readMode) return false;
  if (!keepAutoTurn) m_autoTurnPage = mode == eRM_ReadToMe;
  // On a page that cannot be read aloud, the request becomes no narration with automatic turning
  // switched on, even if keepAutoTurn was given. The comparison at the top saw the requested mode,
  // so this path still sends the interrupt and returns true.
  if (mode == eRM_ReadToMe && !isReadToMeAllowable()) {
    m_autoTurnPage = true;
    mode = eRM_NoNarration;
  }
  m_readMode = mode;
  SendSpreadEvent("OnInterrupt", 0);
  if (m_readMode == eRM_NoNarration) stopReadStory();
  else readStory();
  sys::enableInactivity(m_readMode != eRM_ReadToMe);
  return true;
}

// ---- forwarding to the current page ------------------------------------------
// Before the scene has a current page these do nothing.

IBookPage* WqEngine::GetCurrentSpreadPage() const {
  IBookSpread* spread = m_gameScene ? m_gameScene->GetCurrentBookSpread() : nullptr;
  return spread ? spread->GetCurrentPage() : nullptr;
}

FlashScene* WqEngine::getFlashScene() const {
  IBookPage* page = GetCurrentSpreadPage();
  return page ? page->GetFlashScene() : nullptr;
}

// Each use defines one void method that calls the page if there is one. The two names can differ:
// cancelReadStory also changes the page's state, while stopReadStory only stops.
#define WQ_FORWARD(method, call)                   \
  void WqEngine::method() {                        \
    if (IBookPage* page = GetCurrentSpreadPage()) \
      page->call();                                \
  }
WQ_FORWARD(readStory, ReadStory)
WQ_FORWARD(stopReadStory, StopReadStory)
WQ_FORWARD(cancelReadStory, StopReadStoryAndChangeState)
WQ_FORWARD(manualReadStory, manualReadStory)
WQ_FORWARD(forceReadStory, ForceReadStory)
WQ_FORWARD(ExitPause, ExitPause)
WQ_FORWARD(ExitActivity, ExitActivity)
WQ_FORWARD(RestartActivity, RestartActivity)
WQ_FORWARD(ExitMiniGame, ExitMiniGame)
WQ_FORWARD(RestartMiniGame, RestartMiniGame)
#undef WQ_FORWARD

void WqEngine::EnterPause() {
  // Written out instead of using the macro because this stop must happen even when there is no
  // current page.
  m_globalSisi.Stop();
  if (IBookPage* page = GetCurrentSpreadPage()) page->EnterPause();
}

// ---- events and input ---------------------------------------------------------

void WqEngine::SendSpreadEvent(const char* name, int value) {
  if (IBookPage* page = GetCurrentSpreadPage()) page->SentEventToScript(name, value);
}

void WqEngine::SendUIEvent(const char* name, int value) {
  if (IBookUI* ui = BookUI()) ui->SendEventToCurrentUI(name, value);
}

void WqEngine::EnableSpreadInput(bool enabled) {
  if (IBookPage* page = GetCurrentSpreadPage()) page->SetInputEnabled(enabled);
}

void WqEngine::EnableUIInput(bool enabled) {
  if (IBookUI* ui = BookUI()) ui->SetInputEnabled(enabled);
}

void WqEngine::setHUDShow(bool show) {
  if (IBookUI* ui = BookUI()) ui->SetCurrentUIVisible(show);
}

void WqEngine::onFrame(const std::string& name, int frame) {
  // The frame is passed on counted from 1: the name "Walk" with frame 0 sends "OnFrameWalk" with
  // the value 1.
  instance()->SendSpreadEvent(("OnFrame" + name).c_str(), frame + 1);
}

void WqEngine::EnableSoundAutoFade(bool on) { GESound::sndEnableAutoFade(on); }

// ---- music and ambience -------------------------------------------------------

void WqEngine::PlayMusic(const char* name, bool loop) {
  if (!name || !m_musicAndAmbient) return;
  // The music name goes first and the ambience name second; PlayAmbient fills only the second.
  m_musicAndAmbient->set(name, std::string());
  m_musicAndAmbient->playMusic(loop);
}

void WqEngine::PlayAmbient(const char* name, bool loop) {
  if (!name || !m_musicAndAmbient) return;
  m_musicAndAmbient->set(std::string(), name);
  m_musicAndAmbient->playAmbient(loop);
}

void WqEngine::PauseMusic() {
  if (m_musicAndAmbient) m_musicAndAmbient->pauseMusic();
}
void WqEngine::ResumeMusic() {
  if (m_musicAndAmbient) m_musicAndAmbient->resumeMusic();
}
void WqEngine::PauseAmbient() {
  if (m_musicAndAmbient) m_musicAndAmbient->pauseAmbient();
}
void WqEngine::ResumeAmbient() {
  if (m_musicAndAmbient) m_musicAndAmbient->resumeAmbient();
}
// Without a music object the four queries answer false, so "not playing" does not mean "paused".
bool WqEngine::IsPlayingMusic() { return m_musicAndAmbient && m_musicAndAmbient->isMusicPlaying(); }
bool WqEngine::IsPausedMusic() { return m_musicAndAmbient && m_musicAndAmbient->isMusicPaused(); }
bool WqEngine::IsPlayingAmbient() { return m_musicAndAmbient && m_musicAndAmbient->isAmbientPlaying(); }
bool WqEngine::IsPausedAmbient() { return m_musicAndAmbient && m_musicAndAmbient->isAmbientPaused(); }

}  // namespace Vireo
