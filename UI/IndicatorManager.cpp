/*
 * Runs the single hint sprite that stands for the open hints of the current spread page. Init
 * supplies the sprite, EnterNewPage points at the page's own hint list, and Update drives the
 * blink and idle timers. A touch plays sounds whose notifications come back here to start further
 * cues, while hints are closed through the Lua function IndicatorDone. When no hint is left, "Out"
 * plays, and Update then hides the sprite and records the page. These steps share m_current, the
 * index of the hint in turn, or -1 for none.
 */
#include "UI/IndicatorManager.h"

#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "IStage/ISSndApi.h"
#include "UI/UIBookServices.h"
#include "Vireo/WqEngine.h"

namespace {
constexpr const char* kTouchSound = "UI_1_A_Interactable_Icon_Spread_SFX";
constexpr const char* kShowSound = "UI_1_A_Interactable_Popup_Spread_SFX";

void playOnce(SpriteNode* node, const char* label) {
  if (node) node->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

// A number that names no hint kind matches no hint.
int luaIndicatorDone(lua_State* L) {
  const int code = lua_tinker::check_int(L, 1);
  const bool known = code >= eIT_MNR && code <= eIT_TNR;
  IndicatorManager::instance().NotifyIndicatorDone(known ? static_cast<IndicatorType>(code) : eIT_None);
  return 0;
}
}  // namespace

IndicatorManager& IndicatorManager::instance() {
  static IndicatorManager manager;
  return manager;
}

IndicatorManager::IndicatorManager() {
  m_notify.stateChanged = [this](const ISSequencerStateChanged& s) { SequenceStateChangedCallback(s); };
}

IndicatorManager::~IndicatorManager() { StopPlayingSequence(); }

// A successful start replaces m_instId, so StopPlayingSequence reaches the latest one; a failed
// start leaves -1, which means nothing to stop. The tag comes back as seqId and tells
// SequenceStateChangedCallback who is reporting.
int IndicatorManager::PlaySequence(const char* name, unsigned long tag, unsigned long package) {
  m_playParam.name = name;
  m_playParam.seqId = (HSEQID)tag;
  m_playParam.package = (int)package;
  HSEQ_INSTID id = 0;
  const int result = ISSnd_PlaySequenceEx(m_playParam, &m_notify, &id);
  if (result < 0) {
    m_instId = -1;
  } else {
    m_instId = (int)id;
    ISSnd_SetSequenceManagedByInstId(id, true);
  }
  return result;
}

void IndicatorManager::PlayShowSFX() { PlaySequence(kShowSound, kShowSoundTag, 0); }

void IndicatorManager::StopPlayingSequence() {
  if (m_instId == -1) return;
  if (ISSnd_IsSequencePlayingByInstId((HSEQ_INSTID)m_instId)) ISSnd_StopSequenceByInstId((HSEQ_INSTID)m_instId, false);
  m_instId = -1;
}

void IndicatorManager::Init(SpriteNode* node) {
  m_node = node;
  if (m_node) m_node->SetVisible(false, false);
  m_indicators = nullptr;
  m_current = -1;
  m_reshowPending = false;
  m_mode = kShown;
}

bool IndicatorManager::IsShown() const { return m_node && m_node->IsVisible() && m_node->IsAnimationVisible(); }

// The page's own idle rule: a finger held down (a drag) is not idleness.
bool IndicatorManager::HadUserInput() { return InputManager::instance().hadUserActivity(); }

void IndicatorManager::EnterNewPage() {
  PageResource* page = Vireo::WqEngine::instance()->getCurrentPageResource();
  EnterNewPage(page ? &page->m_indicators : nullptr);
}

void IndicatorManager::EnterNewPage(std::vector<Indicator>* hints) {
  m_indicators = hints;
  m_current = -1;
  // A hint of the page before that is still going out must neither hide
  // this page's hint when its "Out" ends nor keep this one from blinking.
  // Any other mode stays: after a page whose hints were all done, the hints
  // of the next pages do not blink until the idle re-show shows one again.
  if (m_mode == kPlayingOut) m_mode = kShown;
  m_reshowPending = false;
  if (!m_indicators || m_indicators->empty()) {
    if (m_node) m_node->SetVisible(false, false);
    m_idleTime = 0.0f;
    return;
  }
  bool shown = false;
  // The loop runs to the end, so the last open hint becomes the current one. With states kOpen,
  // kDoneNow, kOpen, m_current ends at 2 and hint 1 turns into kDoneBefore, which sets the pending
  // re-show.
  for (int i = 0; i < (int)m_indicators->size(); ++i) {
    Indicator& hint = (*m_indicators)[i];
    if (hint.m_state == kOpen) {
      m_current = i;
      shown = true;
    } else {
      // Done on this visit or on any earlier one: it may come back once the
      // child has been idle.
      if (hint.m_state == kDoneNow) hint.m_state = kDoneBefore;
      if (hint.m_state == kDoneBefore) m_reshowPending = true;
    }
  }
  if (m_node) {
    m_node->SetVisible(shown, false);
    if (shown) {
      playOnce(m_node, "Default");
      PlayShowSFX();
    }
  }
  m_blinkTime = 0.0f;
  m_idleTime = 0.0f;
}

void IndicatorManager::LeavePage() {
  StopPlayingSequence();
  if (m_node) m_node->SetVisible(false, false);
  m_indicators = nullptr;
  m_current = -1;
  m_reshowPending = false;
}

void IndicatorManager::Update(float dt) {
  if (!m_node) return;
  // This comes before IsShown is read, so that the rest of this update already sees the sprite as
  // hidden once "Out" has ended.
  if (m_mode == kPlayingOut && !m_node->IsPlaying()) HideIndicator();
  const bool shown = IsShown();
  if (!shown && !m_reshowPending) return;
  if (m_mode == kPlayingOut) return;
  if (HadUserInput()) m_idleTime = 0.0f;
  if (shown) {
    if (m_mode != kShown) return;
    m_blinkTime += dt;
    if (m_blinkTime > kBlinkPeriod) {
      // A sequence that holds a wait suppresses the blink, but the timer is cleared all the same,
      // so the next chance comes a full period later.
      if (m_instId == -1 || !ISSnd_HoldsAWaitByInstId((HSEQ_INSTID)m_instId)) playOnce(m_node, "Blink");
      m_blinkTime = 0.0f;
    }
    return;
  }
  if (!m_indicators || m_indicators->empty()) return;
  m_idleTime += dt;
  // Idle time grows only while the sprite is hidden. With steps of 0.5, ten updates reach 5.0,
  // which is not yet past the limit, and the eleventh brings the hint back.
  if (m_idleTime <= kReshowIdle) return;
  m_idleTime = 0.0f;
  if (m_current == -1) {
    for (int i = 0; i < (int)m_indicators->size(); ++i) {
      if ((*m_indicators)[i].m_state == kDoneBefore) {
        m_current = i;
        break;
      }
    }
    // The pending flag is set on entry and can outlast its hints: if all of them have since become
    // kDoneNow, nothing is shown and the search repeats after the next idle period.
    if (m_current == -1) return;
  }
  PlayShowSFX();
  m_node->SetVisible(true, false);
  m_reshowPending = false;
  m_mode = kShown;
  playOnce(m_node, "Default");
  m_blinkTime = 0.0f;
}

// Answers true once the sprite is hit, even if the hints are gone after the event. The running
// sequence and the story reading stop first, so the new sounds do not play over them.
bool IndicatorManager::OnTouched(const tMath::tVector<float, 2>& point) {
  if (m_current == -1 || !IsShown() || !m_node->PickNode(point)) return false;
  m_blinkTime = 0.0f;
  StopPlayingSequence();
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  engine->stopReadStory();
  engine->SendSpreadEvent("OnIndicatorTouched", 0);
  // The page's script may have changed the hints in between.
  if (m_current < 0 || !m_indicators || m_current >= (int)m_indicators->size()) return true;
  m_seqIndex = 0;
  PlaySequence(kTouchSound, kTouchSoundTag, 0);
  const std::vector<std::string>& cues = (*m_indicators)[m_current].m_sequences;
  if (!cues.empty()) {
    m_seqIndex = 1;
    PlaySequence(cues[0].c_str(), (unsigned long)m_current, 0);
  }
  playOnce(m_node, "Press");
  m_current = GetNextIndicatorIndex(m_current);
  return true;
}

// Only a report with newState 0 counts. The end of the touch sound plays the cue at m_seqIndex
// without moving the index; the end of a cue, tagged with its hint's index, moves it on first. The
// show sound's tag matches neither case, and neither does a cue whose hint is no longer current.
void IndicatorManager::SequenceStateChangedCallback(const ISSequencerStateChanged& state) {
  if (!m_indicators || m_current < 0 || m_current >= (int)m_indicators->size()) return;
  if (state.newState != 0) return;
  const std::vector<std::string>& cues = (*m_indicators)[m_current].m_sequences;
  if (state.seqId == kTouchSoundTag) {
    if (m_seqIndex < (int)cues.size()) PlaySequence(cues[m_seqIndex].c_str(), (unsigned long)m_current, 0);
  } else if (state.seqId == (HSEQID)m_current) {
    m_instId = -1;
    ++m_seqIndex;
    if (m_seqIndex < (int)cues.size()) {
      PlaySequence(cues[m_seqIndex].c_str(), (unsigned long)m_current, 0);
    } else {
      m_blinkTime = 0.0f;
      m_idleTime = 0.0f;
    }
  }
}

// Searches in a ring that begins with `from` itself: with three hints and from 2 the order is 2,
// 0, 1. Hints in state kDoneBefore still qualify, so -1 means there are no hints or all are
// kDoneNow.
int IndicatorManager::GetNextIndicatorIndex(int from) const {
  const int n = m_indicators ? (int)m_indicators->size() : 0;
  if (n == 0) return -1;
  const int start = from < 0 ? 0 : from;
  for (int i = 0; i < n; ++i) {
    const int k = (start + i) % n;
    if ((*m_indicators)[k].m_state != kDoneNow) return k;
  }
  return -1;
}

// One call closes one hint, so two hints of the same type need two calls. "Out" starts only when
// no other hint is left to stand for.
void IndicatorManager::NotifyIndicatorDone(IndicatorType type) {
  if (!m_indicators) return;
  bool marked = false;
  for (Indicator& hint : *m_indicators) {
    if (hint.m_state != kDoneNow && hint.m_type == type) {
      hint.m_state = kDoneNow;
      marked = true;
      break;
    }
  }
  // A type that matches no open hint changes nothing (no second "Out").
  if (!marked) return;
  m_current = GetNextIndicatorIndex(m_current);
  if (m_current == -1) {
    m_mode = kPlayingOut;
    playOnce(m_node, "Out");
  }
}

void IndicatorManager::HideIndicator() {
  if (m_node) m_node->SetVisible(false, false);
  m_mode = kAllDone;
  m_idleTime = 0.0f;
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  // The page is stored one higher than the engine counts it, page 0 as 1, and FindIndicatorInMess
  // compares the number it is given as it stands.
  AddIndicatorInMess(engine->getCurrentSpread(), engine->getCurrentPage() + 1);
}

void IndicatorManager::AddIndicatorInMess(int spread, int page) {
  UIBook::IndicatorRecord* record = UIBook::GetIndicatorRecord();
  if (record && !record->Contains(spread, page)) record->Append(spread, page);
}

bool IndicatorManager::FindIndicatorInMess(int spread, int page) const {
  UIBook::IndicatorRecord* record = UIBook::GetIndicatorRecord();
  return record && record->Contains(spread, page);
}

void IndicatorManager::RegisterToLua(lua_State* L) { lua_tinker::register_function(L, "IndicatorDone", luaIndicatorDone); }
