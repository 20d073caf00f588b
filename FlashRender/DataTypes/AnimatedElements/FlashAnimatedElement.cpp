/*
 * Turns an animation record into a live group of child nodes and plays ranges of it.
 * SetAnimationDatas creates one child per layer through the factory and gives each a timeline in
 * the controller, so it must come before PlayAnimation, which fails without a record.
 * PlayAnimation converts labels and a frame number into seconds for the controller, which the
 * element's update then advances. The nesting guard, whose counters are shared by nested guards,
 * keeps self-containing animations from growing without end.
 */
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

#include "FlashRender/Core/FlashChecks.h"
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/DataTypes/AnimatedElements/NestingGuard.h"
#include "FlashRender/DataTypes/Animation/AnimationDatas.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/StringCollection.h"
#include "GERender/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kSource = "DataTypes/AnimatedElements/FlashAnimatedElement.cpp";
}

bool NestingGuard::Enter() {
  State& s = state();
  // Depth 0 means an outermost walk is starting, so the total and the trace flag from the previous
  // walk are cleared.
  if (s.depth == 0) {
    s.entered = 0;
    s.traced = false;
  }
  // Depth alone is not enough: an animation holding itself twice doubles at each level, giving
  // 1024 copies ten levels down. The second limit bounds that total. A refused call counts
  // nothing, and one trace is written per walk.
  if (s.depth >= kMaxDepth || s.entered >= kMaxNestedPerWalk) {
    if (!s.traced)
      FLASH_TRACE(kSource, "nested animations deeper than %d or more than %d (an animation inside itself?): left out",
                  kMaxDepth, kMaxNestedPerWalk);
    s.traced = true;
    return false;
  }
  ++s.depth;
  ++s.entered;
  m_entered = true;
  return true;
}

FlashAnimatedElement::~FlashAnimatedElement() {
  // Timelines are deleted while the nodes they point to still exist.
  m_controller.Clear();
  RemoveAllChilds(true);
}

void FlashAnimatedElement::PerformCustomUpdates(float dt) { m_controller.Update(dt); }

bool FlashAnimatedElement::PlayAnimation(const char* startLabel, const char* endLabel, const char* loopLabel,
                                         FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode,
                                         int frame) {
  if (!m_animation) {
    FLASH_TRACE(kSource, "%s: cannot play \"%s\" without animation data", m_name.c_str(),
                startLabel ? startLabel : "");
    return false;
  }
  m_currentLabel = startLabel ? startLabel : "";
  const FrameInfos* start = m_animation->GetNamedFrameInfos(startLabel);
  const FrameInfos* end = m_animation->GetNamedFrameInfos(endLabel);
  const FrameInfos* loop = m_animation->GetNamedFrameInfos(loopLabel);
  float startTime = 0.0f, endTime = 0.0f, loopTime = 0.0f;
  // All three labels must exist; if even one is missing, the whole fallback range is used.
  if (start && end && loop) {
    startTime = start->startTime;
    // The end label is played in full: starting at 1.0 and lasting 0.5, it ends the range at 1.5.
    endTime = end->startTime + end->duration;
    loopTime = loop->startTime;
    // Textures are requested before playback starts, for the labelled range as a whole even if
    // frame begins later in it.
    LoadRequiredTextures(startTime, endTime);
    if (!FLASH_CHECK((loopTime >= startTime) && (loopTime <= endTime),
                     "( t_loopTime >= t_startTime ) && ( t_loopTime <= t_endTime )", kSource))
      return false;
  } else {
    FLASH_TRACE(kSource, "%s: label \"%s\" not found in %s, playing the fallback range", m_name.c_str(),
                m_currentLabel.c_str(), m_animation->GetName().c_str());
    const FrameInfos* first = m_animation->GetNamedFrameInfos(0);
    // Fallback plays from 0: for the length of the first label if a start label was asked for,
    // otherwise for the whole animation.
    endTime = first && !m_currentLabel.empty() ? first->duration : m_animation->GetDuration();
    if (!FLASH_CHECK((loopTime >= startTime) && (loopTime <= endTime),
                     "( t_loopTime >= t_startTime ) && ( t_loopTime <= t_endTime )", kSource))
      return false;
  }
  const FlashScene* scene = GetScene();
  const float secondsPerFrame = 1.0f / (float)(scene ? scene->GetFrameRate() : FlashFile::kDefaultFrameRate);
  // The frame counts from the animation's time 0, not from the label. At 30 frames per second
  // frame 75 is 2.5 s, inside a label from 2 to 3, while frame 0 is raised to 2.
  float from = (float)frame * secondsPerFrame;
  if (from < startTime) from = startTime;
  if (from > endTime) from = endTime;
  // The clamped time becomes the controller's start time, so Reset and SetAnimationTime count from
  // it, not from the label's start.
  m_controller.Play(from, endTime, loopTime, payMode, childMode);
  return true;
}

bool FlashAnimatedElement::PlayAnimation(int index, FlashAnimationPayMode payMode) {
  const FrameInfos* label = m_animation ? m_animation->GetNamedFrameInfos(index) : nullptr;
  if (!label) {
    FLASH_TRACE(kSource, "%s: no label %d to play", m_name.c_str(), index);
    return false;
  }
  // The local string keeps the characters alive for the whole call.
  const std::string name = label->GetName();
  return PlayAnimation(name.c_str(), payMode, FLASH_CHILD_STOP_AT_END, 0);
}

bool FlashAnimatedElement::PlayAnimation(FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode) {
  if (!m_animation) {
    FLASH_TRACE(kSource, "%s: cannot play without animation data", m_name.c_str());
    return false;
  }
  m_currentLabel.clear();
  m_controller.Play(0.0f, m_animation->GetDuration(), 0.0f, payMode, childMode);
  return true;
}

void FlashAnimatedElement::Stop() {
  // The lock holds back only this call; a new Play or the end of the range still stops the
  // timelines.
  if (!m_controller.GetStopLock()) m_controller.Stop();
}

void FlashAnimatedElement::Pause(bool paused) {
  m_controller.Pause(paused);
  // Each nested element has its own controller, so the pause has to be handed down.
  for (int i = 0; i < m_childCount; ++i)
    if (auto* element = dynamic_cast<FlashAnimatedElement*>(m_children[i])) element->Pause(paused);
}

// Here t counts seconds from the start of the range. Only the time moves; whether the controller
// is playing does not change.
void FlashAnimatedElement::SetAnimationTime(float t, bool loop) {
  const float start = m_controller.GetStartTime();
  const float end = m_controller.GetEndTime();
  const float loopTime = m_controller.GetLoopTime();
  const float span = end - start;
  float base = start;
  if (loop) {
    if (t > span) {
      if (span > 0.0f) {
        // The first pass runs start to end, later ones loop point to end. With range 0 to 3, loop
        // point 1 and t = 6, taking off 3 leaves 3, one loop length of 2 leaves 1, and the time is
        // 1 + 1 = 2.
        base = loopTime;
        t -= span;
        const float length = end - loopTime;
        if (length <= 0.0f) {
          // No loop section to wrap around: hold at the loop point.
          t = 0.0f;
        } else if (t > length) {
          // Whole loop lengths off at once; an exact multiple lands on the
          // end of the loop section.
          t -= length * (std::ceil(t / length) - 1.0f);
          while (t > length) t -= length;
          // Rounding in the division can leave t just outside the section; this and the loop above
          // bring it back above 0 and up to length.
          if (t <= 0.0f) t += length;
        }
      } else {
        t = 0.0f;
      }
    }
  } else if (t > span) {
    // Without looping, a time past the end holds at the end.
    t = span;
  }
  m_controller.SetCurrentTime(base + t);
}

void FlashAnimatedElement::SetAnimationDatas(AnimationDatas* animation) {
  // Rebuilding for the same record would throw away the children and their playback state.
  if (animation == m_animation) return;
  m_animation = animation;
  RemoveAllChilds(true);
  m_controller.Clear();
  if (!animation) return;
  NestingGuard guard;
  // When refused, the element keeps the record but has no children, which ends the recursion.
  if (!guard.Enter()) return;
  FlashFactoryManager& factory = FlashFactoryManager::instance();
  for (int i = 0; i < animation->GetLayerCount(); ++i) {
    LayerInfos* layer = animation->GetLayerInfosAt(i);
    FlashNode* node = factory.CreateNode(layer->GetType());
    if (!node) {
      FLASH_TRACE(kSource, "%s: no node kind for layer type \"%s\"", animation->GetName().c_str(),
                  layer->GetType().c_str());
      continue;
    }
    node->SetName(layer->GetName());
    // A negative result means the group did not take the node, so it is deleted here and gets no
    // timeline that could point to it.
    if (AddChild(node, true) < 0) {
      delete node;
      continue;
    }
    m_controller.AddTimeline(layer, node);
  }
  // Done after the loop, so one rebuild covers all the layers just added.
  if (m_displayListDirty) GenerateDisplayList();
}

bool FlashAnimatedElement::HasNameFrame(const char* name) const {
  return m_animation && m_animation->GetNamedFrameInfos(name) != nullptr;
}

void FlashAnimatedElement::LoadRequiredTextures(float from, float to) {
  if (!m_animation) return;
  StringCollection paths;
  m_animation->GetUsedTextures(from, to, paths);
  for (int i = 0; i < paths.Count(); ++i) gxGetTextureManager2()->GetTexture(paths.GetAt(i).c_str());
}

void FlashAnimatedElement::LoadRequiredTextures(const char* label) {
  const FrameInfos* f = m_animation ? m_animation->GetNamedFrameInfos(label) : nullptr;
  // An unknown label loads nothing.
  if (f) LoadRequiredTextures(f->startTime, f->startTime + f->duration);
}

std::string FlashAnimatedElement::GetAnimationName() const { return m_animation ? m_animation->GetName() : ""; }

PhysicsInfo* FlashAnimatedElement::GetPhysicsInfo() const {
  return m_animation ? m_animation->GetPhysicsInfo() : nullptr;
}

int FlashAnimatedElement::GetNeededSpriteSheets(std::vector<SpriteSheet*>& list) const {
  for (int i = 0; i < m_childCount; ++i) {
    FlashNode* child = m_children[i];
    if (auto* sheetNode = dynamic_cast<SpriteSheetNode*>(child)) {
      SpriteSheet* sheet = sheetNode->GetSpriteSheet();
      // The list is shared down the recursion, so a sheet used by several nested elements is added
      // once.
      if (sheet && !IsReferenced(sheet, list)) list.push_back(sheet);
    } else if (auto* nested = dynamic_cast<FlashAnimatedElement*>(child)) {
      nested->GetNeededSpriteSheets(list);
    }
  }
  // Counts what the caller's list already held: two sheets before and one new give 3.
  return (int)list.size();
}

bool FlashAnimatedElement::IsReferenced(const SpriteSheet* sheet, const std::vector<SpriteSheet*>& list) {
  // Compares pointers, so two separate sheets with equal contents count as different.
  return std::find(list.begin(), list.end(), sheet) != list.end();
}
