#pragma once
// Plays a time range of one animated element: one layer timeline per layer,
// advanced together, with what happens at the end of the range decided by
// the pay mode and what happens to nested elements by the child mode.
#include "FlashRender/DataTypes/AnimatedElements/LayerTimeline.h"

#include <vector>

class FlashNode;
class LayerInfos;

// What happens at the end of the range.
enum FlashAnimationPayMode : int {
  FLASH_PLAY_ONCE = 0,    // time set just past the end, then finished
  FLASH_LOOP = 1,         // back to the loop point, overshoot dropped
  FLASH_PLAY_ONCE_2 = 2,  // as 0
  FLASH_SINGLE_FRAME = 3, // the start applied, finished at the first update
};

// What happens to the nested animated elements of the layers.
enum FlashAnimationchildAnimationMode : int {
  FLASH_CHILD_STOP_AT_END = 0,  // stopped with the timelines at the finish
  FLASH_CHILD_PLAY_ON = 1,      // left playing at the finish
  FLASH_CHILD_IGNORE = 2,       // as 1, and keyframes neither start nor re-time them
};

class AnimationController {
public:
  AnimationController() = default;
  ~AnimationController() { Clear(); }
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  void SetOwner(FlashNode* owner) { m_owner = owner; }
  FlashNode* GetOwner() const { return m_owner; }
  // A new timeline for the layer and its node, initialised and appended.
  void AddTimeline(LayerInfos* layer, FlashNode* node);
  void Clear();
  // Every timeline of `node`, or of a node inside it, lets go of its node:
  // called before such a node leaves the element for good.
  void ForgetNode(const FlashNode* node);

  void Play(float start, float end, float loop, FlashAnimationPayMode payMode,
            FlashAnimationchildAnimationMode childMode);
  void Update(float dt);
  void SetCurrentTime(float t);
  void Reset() { SetCurrentTime(m_startTime); }
  void Stop();
  void Pause(bool paused);
  void StopTimelines();
  void PauseTimelines(bool paused);
  void OnFrame();
  void ProcessAnimationFinished();

  bool IsPlaying() const { return m_playing; }
  bool IsPaused() const { return m_paused; }
  float GetStartTime() const { return m_startTime; }
  float GetEndTime() const { return m_endTime; }
  float GetLoopTime() const { return m_loopTime; }
  float GetCurrentTime() const { return m_currentTime; }
  float GetSpeed() const { return m_speed; }
  void SetSpeed(float speed) { m_speed = speed; }
  bool GetStopLock() const { return m_stopLock; }
  void SetStopLock(bool lock) { m_stopLock = lock; }
  FlashAnimationPayMode GetPayMode() const { return m_payMode; }
  FlashAnimationchildAnimationMode GetChildMode() const { return m_childMode; }
  void SetChildMode(FlashAnimationchildAnimationMode mode) { m_childMode = mode; }
  int GetTimelineCount() const { return (int)m_timelines.size(); }
  LayerTimeline* GetTimelineAt(int i) const {
    return i >= 0 && i < GetTimelineCount() ? m_timelines[(size_t)i] : nullptr;
  }

private:
  FlashNode* m_owner = nullptr;
  std::vector<LayerTimeline*> m_timelines;
  bool m_playing = false;
  bool m_paused = false;
  float m_startTime = 0.0f, m_endTime = 0.0f, m_loopTime = 0.0f;
  float m_currentTime = -1.0f;
  float m_speed = 1.0f;
  bool m_stopLock = false;
  FlashAnimationPayMode m_payMode = FLASH_PLAY_ONCE;
  FlashAnimationchildAnimationMode m_childMode = FLASH_CHILD_STOP_AT_END;
};
