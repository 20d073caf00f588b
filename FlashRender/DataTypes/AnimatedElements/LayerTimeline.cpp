/*
 * Drives one layer's node through its keyframes. Update adds the elapsed time; when the next
 * keyframe is due, SetCurrentFrame applies it and works out m_frameStart, m_nextTime, the tween
 * mask and the deltas, and until then GetCoefficient turns the time into a fraction that
 * UpdateTweenedValues blends with. SetCurrentTime handles jumps and clears the stopped state. Init
 * has to run first, since it supplies the layer and the node. Applying a keyframe merely raises
 * m_frameChanged; the callback is made later, from OnFrame.
 */
#include "FlashRender/DataTypes/AnimatedElements/LayerTimeline.h"

#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/CheckedNumber.h"
#include "GEBase/StringCollection.h"

#include <cmath>

namespace {
// Shared by the timelines of the whole process: a later registration replaces the earlier one, and
// null turns reporting off.
OnFrameChangedFunction gs_funOnFrameChanged = nullptr;
constexpr double kReapplyWindow = 1e-4;
}  // namespace

void OnFrameChangedFun(OnFrameChangedFunction fn) { gs_funOnFrameChanged = fn; }

// --- EasingCurve

void EasingCurve::SetControlPoints(float p1x, float p1y, float p2x, float p2y) {
  // These are the coefficients of the polynomials GetXAt and GetYAt evaluate. Taking ax as 1 - cx
  // - bx makes the curve reach 1 at t = 1. With p1x 0.25 and p2x 0.75, cx is 0.75, bx 0.75 and ax
  // -0.5, so t = 0.5 gives x = 0.5.
  cx = 3 * p1x;
  bx = 3 * (p2x - p1x) - cx;
  ax = 1 - cx - bx;
  cy = 3 * p1y;
  by = 3 * (p2y - p1y) - cy;
  ay = 1 - cy - by;
}

float EasingCurve::GetTimeFromX(float x) const {
  if (x < 0.0f || x > 1.0f) return x;
  // Bisection starts at t = x and needs x to grow with t, which holds while both control x values
  // lie in 0 to 1. If x is t cubed and 0.5 is sought, t goes 0.5, 0.75, 0.875, 0.8125 and on
  // towards 0.794.
  double t = x, low = 0.0, high = 1.0;
  // Halving stops making progress long before 64 rounds in double precision.
  for (int round = 0; high > low && round < 64; ++round) {
    const float at = GetXAt((float)t);
    if (std::fabs(at - x) < tolerance) return (float)t;
    if (x > at)
      low = t;
    else
      high = t;
    t = low + (high - low) * 0.5;
  }
  return (float)t;
}

// --- LayerTimeline

void LayerTimeline::Init(AnimationController* controller, FlashNode* node, LayerInfos* layer) {
  m_controller = controller;
  m_node = node;
  m_forgotten = false;
  m_layer = layer;
  if (m_layer && m_node) m_layer->PerformNodeInitialization(m_node);
  SetCurrentFrame(0);
}

void LayerTimeline::Update(float dt) {
  if (m_stopped || m_paused) return;
  PerformUpdate(dt);
}

// A long step lands directly on the keyframe that covers the new time, so keyframes it jumps over
// are neither applied nor reported.
void LayerTimeline::PerformUpdate(float dt) {
  m_currentTime += dt;
  if (m_nextTime <= m_currentTime) {
    const int index = GetFrameIndex(m_currentTime);
    if (index == -1) {
      // The layer has ended while the animation goes on.
      if (m_node) {
        m_node->SetVisible(false, true);
        m_node->SetActive(false);
      }
      m_stopped = true;
      return;
    }
    SetCurrentFrame(index);
    if (m_tweenMask) PerformTween();
  } else if (m_tweenMask && m_node) {
    UpdateTweenedValues(GetCoefficient());
  }
}

void LayerTimeline::PerformTween() {
  if (m_node) UpdateTweenedValues(GetCoefficient());
}

float LayerTimeline::GetCoefficient() const {
  // The elapsed share of the span between two keyframes: from 1.0 to 1.5, time 1.25 gives 0.5.
  const float x = (m_currentTime - m_frameStart) / (m_nextTime - m_frameStart);
  switch (m_tweenType) {
    case TWEEN_LINEAR:
    case TWEEN_SIMPLE_EASE:
      return x;
    case TWEEN_CUSTOM:
      return m_curve.GetYFromX(x);
    default:
      return 0.0f;
  }
}

void LayerTimeline::SetCurrentFrame(int index) {
  if (!m_layer || index < 0 || index >= m_layer->GetFrameCount()) return;
  // The keyframe already current is skipped, except a tweened one within kReapplyWindow of its
  // start, which is applied afresh. The test needs the old m_tweenMask, so the mask is cleared
  // further down.
  if (index == m_currentFrame &&
      !((double)m_currentTime - (double)m_frameStart < kReapplyWindow && m_tweenMask != 0))
    return;
  m_currentFrame = index;
  m_currentKey = m_layer->GetFrameAt(index);
  ProcessFrameChanged(m_currentKey);
  // SetTweenValues just adds bits, so the previous keyframe's have to go first; the last keyframe
  // then keeps an empty mask, as it has nothing to blend towards.
  m_tweenMask = 0;
  if (FrameInfos* next = m_layer->GetFrameAt(index + 1)) {
    m_nextTime = next->startTime;
    if (m_currentKey->tweenType != TWEEN_NONE)
      SetTweenValues(m_currentKey, next, m_currentKey->tweenType, next->startTime - m_currentKey->startTime);
  } else {
    m_nextTime = m_currentKey->startTime + m_currentKey->duration;
  }
}

void LayerTimeline::ProcessFrameChanged(FrameInfos* key) {
  m_frameStart = key->startTime;
  if (!m_node) {
    // A forgotten node's keyframes still get reported; a timeline that had no node from the start
    // reports nothing.
    m_frameChanged = m_forgotten;
    return;
  }
  key->ApplyDataToNode(m_controller, m_node);
  m_frameChanged = true;
}

void LayerTimeline::ForgetNode() {
  if (!m_node) return;
  m_forgotten = true;
  // Name and rate are taken while the pointer is still set, because OnFrame can no longer ask the
  // node.
  m_forgottenName = m_node->GetName();
  const FlashScene* scene = m_node->GetScene();
  m_forgottenRate = scene ? scene->GetFrameRate() : FlashFile::kDefaultFrameRate;
  m_node = nullptr;
}

void LayerTimeline::SetTweenValues(FrameInfos* key, FrameInfos* next, TweenType type, float) {
  m_tweenType = type;
  auto delta = [this](FrameInfos::Vector& out, const FrameInfos::Vector& from, const FrameInfos::Vector& to, int bit) {
    out.x = to.x - from.x;
    out.y = to.y - from.y;
    if (out.x != 0.0f || out.y != 0.0f) m_tweenMask |= bit;
  };
  delta(m_positionDelta, key->position, next->position, TWEEN_POSITION);
  delta(m_scaleDelta, key->scale, next->scale, TWEEN_SCALE);
  delta(m_skewDelta, key->skew, next->skew, TWEEN_SKEW);
  delta(m_anchorDelta, key->anchor, next->anchor, TWEEN_ANCHOR);
  m_colorDelta = FlashColor(next->color.r - key->color.r, next->color.g - key->color.g, next->color.b - key->color.b,
                            next->color.a - key->color.a);
  if (m_colorDelta.r != 0.0f || m_colorDelta.g != 0.0f || m_colorDelta.b != 0.0f || m_colorDelta.a != 0.0f)
    m_tweenMask |= TWEEN_COLOR;
  m_curve.SetControlPoints(key->p1x, key->p1y, key->p2x, key->p2y);
}

void LayerTimeline::UpdateTweenedValues(float k) {
  // Values are computed from the keyframe rather than added to the node, so rounding does not pile
  // up: x from 10 to 30 at k = 0.25 is 10 + 0.25 * 20 = 15.
  const FrameInfos* key = m_currentKey;
  if (!key || !m_node) return;
  if (m_tweenMask & TWEEN_POSITION)
    m_node->SetPosition(key->position.x + k * m_positionDelta.x, key->position.y + k * m_positionDelta.y);
  if (m_tweenMask & TWEEN_SCALE) m_node->SetScale(key->scale.x + k * m_scaleDelta.x, key->scale.y + k * m_scaleDelta.y);
  if (m_tweenMask & TWEEN_SKEW) m_node->SetSkew(key->skew.x + k * m_skewDelta.x, key->skew.y + k * m_skewDelta.y);
  if (m_tweenMask & TWEEN_ANCHOR)
    m_node->SetAnchorPoint(key->anchor.x + k * m_anchorDelta.x, key->anchor.y + k * m_anchorDelta.y);
  if (m_tweenMask & TWEEN_COLOR)
    m_node->SetBlendColor(key->color.r + k * m_colorDelta.r, key->color.g + k * m_colorDelta.g,
                          key->color.b + k * m_colorDelta.b, key->color.a + k * m_colorDelta.a);
}

void LayerTimeline::SetCurrentTime(float t) {
  m_currentTime = t;
  const int index = GetFrameIndex(t);
  if (index == -1) {
    // With -1 the next jump back into the layer applies its keyframe, even if it is the one that
    // was current before.
    m_currentFrame = -1;
  } else {
    const FrameInfos* key = m_layer->GetFrameAt(index);
    const bool atKeyStart = m_layer->GetFrameCount() > 1 && key && t - key->startTime < kReapplyWindow;
    if ((m_node && m_node->IsForceUpdata()) || atKeyStart) m_currentFrame = -1;
    if (index != m_currentFrame) {
      SetCurrentFrame(index);
      if (m_tweenMask) PerformTween();
    }
  }
  SetAnimatedElementCurrentTime();
  m_stopped = false;
}

void LayerTimeline::SetAnimatedElementCurrentTime() {
  if (!m_controller || m_controller->GetChildMode() == FLASH_CHILD_IGNORE) return;
  auto* element = dynamic_cast<FlashAnimatedElement*>(m_node);
  if (!element || element->GetController().GetPayMode() == FLASH_SINGLE_FRAME) return;
  if (!AnimatedElementLayerDatas::ApplyAnimationOnSetTime(m_layer, m_currentTime)) return;
  const bool loop = element->GetController().GetPayMode() == FLASH_LOOP;
  // Nested time counts from the keyframe's start, so this has to run after SetCurrentFrame: a jump
  // to 2.5 under a keyframe at 2.0 gives 0.5.
  element->SetAnimationTime(m_currentTime - m_frameStart, loop);
}

void LayerTimeline::Stop() {
  m_stopped = true;
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(m_node)) element->Stop();
  m_currentFrame = -1;
}

void LayerTimeline::Pause(bool paused) {
  m_paused = paused;
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(m_node)) element->Pause(paused);
}

void LayerTimeline::OnFrame() {
  if (!m_frameChanged) return;
  // Cleared before the callback, so an OnFrame call made from inside it does not report the same
  // keyframe twice.
  m_frameChanged = false;
  if ((!m_node && !m_forgotten) || !m_currentKey || !m_currentKey->onFrame || !gs_funOnFrameChanged) return;
  // A copy: what the report starts may take the node out and free it.
  const std::string name = m_node ? m_node->GetName() : m_forgottenName;
  if (name.empty()) return;
  // Frame numbers come from rate times start time, 24 * 0.5 giving 12; the added 0.001 lifts
  // products that float rounding left just under a whole number.
  int rate = m_forgottenRate;
  if (m_node) {
    const FlashScene* scene = m_node->GetScene();
    rate = scene ? scene->GetFrameRate() : FlashFile::kDefaultFrameRate;
  }
  // The start time is the scene file's: a damaged one gives a clamped frame number.
  gs_funOnFrameChanged(name, ge::ClampToInt<int>((float)rate * m_frameStart + 0.001f));
}

int LayerTimeline::GetFrameIndex(float t) const { return m_layer ? m_layer->GetActiveFrameIndexAt(t) : -1; }

void LayerTimeline::GetNeededTextures(float from, float to, StringCollection& list) const {
  const auto* sheetNode = dynamic_cast<const SpriteSheetNode*>(m_node);
  const auto* sheetLayer = dynamic_cast<const SpriteSheetLayerDatas*>(m_layer);
  if (!sheetNode || !sheetLayer) return;
  const SpriteSheet* sheet = sheetNode->GetSpriteSheet();
  if (!sheet) return;
  // The collection grows with the names, however many distinct frames the
  // range shows.
  StringCollection names;
  sheetLayer->GetUsedFrameNames(from, to, names);
  for (int i = 0; i < names.Count(); ++i)
    if (const SpriteFrame* frame = sheet->GetFrame(names.GetAt(i).c_str())) frame->GetNeededTexturesPath(list);
}
