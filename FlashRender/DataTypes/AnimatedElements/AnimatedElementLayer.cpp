/*
 * Reads and writes the layers and keyframes that nest one animated element in another, and applies
 * a keyframe to the live element. A keyframe resolves its animation name through the file on first
 * use and keeps the pointer. Applying it sets that animation on the element first and then starts
 * playback, because the timelines to be positioned belong to the animation. The layer has its own
 * cached animation, used to initialise its node and to collect textures.
 */
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/AnimatedElements/NestingGuard.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "FlashRender/FlashFile.h"

#include <cstring>

using XRT = XmlReaderToolkit;

// --- AnimatedElementLayerFrameDatas

FlashAnimationPayMode AnimatedElementLayerFrameDatas::ParseLoopMode(const char* text) {
  // The match is exact and case-sensitive, so a missing attribute, read as "", ends up as a single
  // frame.
  if (std::strcmp(text, "loop") == 0) return FLASH_LOOP;
  if (std::strcmp(text, "play once") == 0) return FLASH_PLAY_ONCE_2;
  return FLASH_SINGLE_FRAME;
}

void AnimatedElementLayerFrameDatas::ReadPlayAttributes(const TiXmlElement* e, const char* animationAttribute) {
  m_animationName = XRT::GetAttributeStringValue(e, animationAttribute, "");
  m_namedFrame = XRT::GetAttributeStringValue(e, "NamedFrame", "");
  m_loopMode = ParseLoopMode(XRT::GetAttributeStringValue(e, "Loop", ""));
  m_firstFrame = XRT::GetAttributeIntValue(e, "First", 0);
}

bool AnimatedElementLayerFrameDatas::LoadDatas(const TiXmlElement* e) {
  FrameInfos::LoadDatas(e);
  ReadPlayAttributes(e, "AnimatedElement");
  return true;
}

bool AnimatedElementLayerFrameDatas::ReadTail(FlashBinaryReader& r) {
  std::uint32_t loop = 0, first = 0;
  // Same order as WriteTail; the two must change together or later fields are read from the wrong
  // place.
  if (!r.Read(m_animationName) || !r.Read(m_namedFrame) || !r.Read(loop) || !r.Read(first)) return false;
  // A stored value above 3, say 7, becomes a single frame, so the enum never holds an undeclared
  // mode.
  m_loopMode = loop <= FLASH_SINGLE_FRAME ? (FlashAnimationPayMode)loop : FLASH_SINGLE_FRAME;
  m_firstFrame = (int)first;
  return true;
}

void AnimatedElementLayerFrameDatas::WriteTail(FlashBinaryWriter& w) const {
  w << m_animationName << m_namedFrame << (std::uint32_t)m_loopMode << (std::uint32_t)m_firstFrame;
}

bool AnimatedElementLayerFrameDatas::LoadFromBin(FlashBinaryReader& r) {
  return FrameInfos::LoadFromBin(r) && ReadTail(r);
}

void AnimatedElementLayerFrameDatas::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  WriteTail(w);
}

AnimationDatas* AnimatedElementLayerFrameDatas::GetAnimationDatas() {
  // Only a found record is kept; after a null result the next call searches again.
  if (!m_animation && m_file && !m_animationName.empty()) m_animation = m_file->GetAnimationDatas(m_animationName);
  return m_animation;
}

bool AnimatedElementLayerFrameDatas::EvaluatePlayAnimation(AnimationController* controller, FlashNode*) {
  if (controller && controller->GetChildMode() == FLASH_CHILD_IGNORE) return false;
  return m_namedFrame != "-1";
}

void AnimatedElementLayerFrameDatas::ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) {
  if (!EvaluatePlayAnimation(controller, node)) return;
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(node)) SetAnimationIfChanged(element);
}

void AnimatedElementLayerFrameDatas::SetAnimationIfChanged(FlashAnimatedElement* element) {
  AnimationDatas* animation = GetAnimationDatas();
  // Setting the animation it already has returns at once, so the element's children and timelines
  // survive repeated keyframes. With no animation found, the element keeps its current one and
  // still plays.
  if (animation && !(element->GetAnimationIgnoreFlag() & FLASH_IGNORE_ANIMATION)) element->SetAnimationDatas(animation);
  const FlashAnimationchildAnimationMode childMode = element->GetController().GetChildMode();
  // Without a label the whole animation plays from time 0 and m_firstFrame plays no part.
  if (m_namedFrame.empty())
    element->PlayAnimation(m_loopMode, childMode);
  else
    element->PlayAnimation(m_namedFrame.c_str(), m_loopMode, childMode, m_firstFrame);
}

// --- AnimatedElementLayerDatas

bool AnimatedElementLayerDatas::LoadFromBin(FlashBinaryReader& r) {
  return LayerInfos::LoadFromBin(r) && r.Read(m_elementName);
}

void AnimatedElementLayerDatas::SaveToBin(FlashBinaryWriter& w) const {
  LayerInfos::SaveToBin(w);
  w << m_elementName;
}

bool AnimatedElementLayerDatas::LoadDatas(const TiXmlElement* e) {
  LayerInfos::LoadDatas(e);
  m_elementName = XRT::GetAttributeStringValue(e, "AnimatedElement", "");
  return true;
}

AnimationDatas* AnimatedElementLayerDatas::GetAnimationDatas() {
  if (m_animation) return m_animation;
  if (!m_elementName.empty()) {
    if (m_file) m_animation = m_file->GetAnimationDatas(m_elementName);
    return m_animation;
  }
  // The first visible keyframe decides, even if it yields null. The cast relies on each frame of
  // this layer being of the type CreateFrame returns.
  for (auto& frame : m_frames) {
    if (!frame->visible) continue;
    m_animation = static_cast<AnimatedElementLayerFrameDatas*>(frame.get())->GetAnimationDatas();
    break;
  }
  return m_animation;
}

void AnimatedElementLayerDatas::PerformNodeInitialization(FlashNode* node) {
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(node)) element->SetAnimationDatas(GetAnimationDatas());
}

bool AnimatedElementLayerDatas::IsVisible(float t0, float t1) const {
  const int first = GetActiveFrameIndexAt(t0);
  if (first < 0) return false;
  int last = GetActiveFrameIndexAt(t1);
  // A window running past the layer's end is checked up to the last keyframe: of three frames,
  // with t0 in frame 1 and t1 past the end, frames 1 and 2 are looked at.
  if (last < 0) last = GetFrameCount() - 1;
  for (int i = first; i <= last; ++i)
    if (GetFrameAt(i) && GetFrameAt(i)->visible) return true;
  return false;
}

void AnimatedElementLayerDatas::GetUsedTextures(float from, float to, StringCollection& list) {
  if (!IsVisible(from, to)) return;
  AnimationDatas* animation = GetAnimationDatas();
  // Nested animations are walked through here as well, so the guard bounds the walk when an
  // animation contains itself. The nested animation is asked for all its textures, not just those
  // between from and to.
  NestingGuard guard;
  if (animation && guard.Enter()) animation->GetUsedTextures(list);
}

bool AnimatedElementLayerDatas::ApplyAnimationOnSetTime(const LayerInfos* layer, float t) {
  if (!layer) return true;
  // An empty name inherits from earlier keyframes: with "-1", "", "" and t in the third, the walk
  // reaches "-1" and returns false. A t outside the layer gives a negative index, skips the loop
  // and returns true.
  for (int i = layer->GetActiveFrameIndexAt(t); i >= 0; --i) {
    const auto* key = dynamic_cast<const AnimatedElementLayerFrameDatas*>(layer->GetFrameAt(i));
    if (!key) return true;
    if (!key->GetNamedFrame().empty()) return key->GetNamedFrame() != "-1";
  }
  return true;
}
