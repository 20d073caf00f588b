#pragma once
// Touch hints of a spread page: one blinking sprite on the spread HUD stands
// for the page's open hints. The manager decides when it shows, which hint it
// stands for, when it blinks, what plays when it is touched and when it goes
// away; scripts report a hint done through the Lua global "IndicatorDone".
// Hints done on an earlier visit come back after the child has been idle
// for a while; pages whose hints were all done are recorded for the player.
#include "DataBase/SpreadResource.h"
#include "GEBase/Math/tMath.h"
#include "IStage/ISSequencer.h"

#include <vector>

class SpriteNode;
struct lua_State;

class IndicatorManager {
public:
  // Hint states kept in Indicator::m_state.
  enum : int { kOpen = 0, kDoneBefore = 1, kDoneNow = 2 };
  // m_mode values.
  enum : int { kShown = 0, kPlayingOut = 1, kAllDone = 2 };
  static constexpr float kBlinkPeriod = 5.0f;
  static constexpr float kReshowIdle = 5.0f;
  static constexpr HSEQID kTouchSoundTag = 0xFFFF;
  static constexpr HSEQID kShowSoundTag = 0xFFFE;

  static IndicatorManager& instance();

  IndicatorManager();
  virtual ~IndicatorManager();
  IndicatorManager(const IndicatorManager&) = delete;
  IndicatorManager& operator=(const IndicatorManager&) = delete;

  virtual int PlaySequence(const char* name, unsigned long tag, unsigned long package);

  void Init(SpriteNode* node);
  // The current page lands: takes its hints and shows the sprite when one is
  // open. The mode starts over, so nothing of the previous page's hint (an
  // "Out" still playing, a hidden state) carries into this page.
  void EnterNewPage();
  // The same with the hints of a given page description (null: none).
  void EnterNewPage(std::vector<Indicator>* hints);
  // The current page is left: its hint goes with it (a page that reads or
  // turns before it lands, a game or a load shows no hint of another page).
  void LeavePage();
  void Update(float dt);
  bool OnTouched(const tMath::tVector<float, 2>& point);
  void NotifyIndicatorDone(IndicatorType type);
  void PlayShowSFX();
  void StopPlayingSequence();
  int GetNextIndicatorIndex(int from) const;
  void HideIndicator();
  void AddIndicatorInMess(int spread, int page);
  bool FindIndicatorInMess(int spread, int page) const;
  void SequenceStateChangedCallback(const ISSequencerStateChanged& state);

  static void RegisterToLua(lua_State* L);

  int GetMode() const { return m_mode; }
  int GetCurrent() const { return m_current; }
  bool IsReshowPending() const { return m_reshowPending; }
  float GetBlinkTime() const { return m_blinkTime; }
  float GetIdleTime() const { return m_idleTime; }
  SpriteNode* GetNode() const { return m_node; }

protected:
  // Whether the child did anything this frame that ends idleness.
  virtual bool HadUserInput();
  bool IsShown() const;

  SpriteNode* m_node = nullptr;
  float m_blinkTime = 0.0f;
  float m_idleTime = 0.0f;
  int m_mode = kShown;
  bool m_reshowPending = false;
  std::vector<Indicator>* m_indicators = nullptr;
  int m_current = -1;
  ISSndSeqPlayParam m_playParam{nullptr, 0, -1, 0, 0, nullptr, true};
  ISSndSeqNotifyDelegates m_notify;
  int m_instId = -1;
  int m_seqIndex = 0;
};
