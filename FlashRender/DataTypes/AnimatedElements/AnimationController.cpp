/*
 * Keeps one clock for a range of time and drives a list of owned layer timelines from it. Play
 * sets the range and puts all timelines at its start; Update then advances them by scaled steps
 * until the end, where the pay mode loops or finishes. Timelines point to nodes they can outlive,
 * so ForgetNode has to run before such a node is deleted.
 */
#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"

void AnimationController::AddTimeline(LayerInfos* layer, FlashNode* node) {
  auto* timeline = new LayerTimeline();
  m_timelines.push_back(timeline);
  timeline->Init(this, node, layer);
}

void AnimationController::Clear() {
  // Emptied before deleting: a timeline's node may reach back here.
  std::vector<LayerTimeline*> timelines;
  timelines.swap(m_timelines);
  for (LayerTimeline* t : timelines) delete t;
}

void AnimationController::ForgetNode(const FlashNode* node) {
  if (!node) return;
  // Climbing the parents also catches timelines whose node sits deeper inside the one that is
  // leaving.
  for (LayerTimeline* t : m_timelines)
    for (const FlashNode* at = t->GetNode(); at; at = at->GetParent())
      if (at == node) {
        t->ForgetNode();
        break;
      }
}

void AnimationController::Play(float start, float end, float loop, FlashAnimationPayMode payMode,
                               FlashAnimationchildAnimationMode childMode) {
  // Repeating the running play skips stopping the timelines, but the time still goes back to the
  // start below.
  const bool same = m_playing && start == m_startTime && end == m_endTime && loop == m_loopTime &&
                    payMode == m_payMode && childMode == m_childMode;
  if (!same) {
    m_startTime = start;
    m_endTime = end;
    m_loopTime = loop;
    m_payMode = payMode;
    m_childMode = childMode;
    StopTimelines();
    m_playing = true;
  }
  SetCurrentTime(m_startTime);
}

void AnimationController::Update(float dt) {
  if (!m_playing || m_paused) return;
  if (m_payMode == FLASH_SINGLE_FRAME) {
    ProcessAnimationFinished();
    return;
  }
  const float step = dt * m_speed;
  m_currentTime += step;
  if (m_currentTime >= m_endTime) {
    if (m_payMode == FLASH_LOOP) {
      // With a range of 0 to 2 and loop point 0.5, a step from 1.9 to 2.1 lands on 0.5, not 0.6.
      SetCurrentTime(m_loopTime);
    } else {
      SetCurrentTime(m_endTime + 0.01f);
      ProcessAnimationFinished();
    }
  } else {
    // Walking by index and rereading the size keeps the loop in bounds if a timeline's update
    // changes the list.
    for (size_t i = 0; i < m_timelines.size(); ++i) m_timelines[i]->Update(step);
  }
  OnFrame();
}

void AnimationController::SetCurrentTime(float t) {
  m_currentTime = t;
  for (size_t i = 0; i < m_timelines.size(); ++i) m_timelines[i]->SetCurrentTime(t);
}

void AnimationController::Stop() {
  StopTimelines();
  m_playing = false;
}

void AnimationController::Pause(bool paused) {
  m_paused = paused;
  PauseTimelines(paused);
}

void AnimationController::StopTimelines() {
  for (size_t i = 0; i < m_timelines.size(); ++i) m_timelines[i]->Stop();
}

void AnimationController::PauseTimelines(bool paused) {
  for (size_t i = 0; i < m_timelines.size(); ++i) m_timelines[i]->Pause(paused);
}

void AnimationController::OnFrame() {
  for (size_t i = 0; i < m_timelines.size(); ++i) m_timelines[i]->OnFrame();
}

void AnimationController::ProcessAnimationFinished() {
  // Playing ends in all child modes, so later updates return early; only mode 0 also stops the
  // timelines.
  m_playing = false;
  if (m_childMode == FLASH_CHILD_STOP_AT_END) StopTimelines();
}
