#pragma once
// The layer kind "AnimatedElementLayer": a nested animated element whose
// keyframes choose its animation, the label it plays, its pay mode and its
// first frame. Sprite layers build on the same keyframe record.
#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <string>

class AnimationDatas;
class FlashAnimatedElement;

class AnimatedElementLayerFrameDatas : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  // Sets the nested element's animation (unless its ignore bit 0x40 is set)
  // and plays the named frame, when EvaluatePlayAnimation allows.
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
  // The cached record, else the file's animated element of the keyframe's name.
  virtual AnimationDatas* GetAnimationDatas();
  // False when the controller ignores nested elements or the named frame is "-1".
  virtual bool EvaluatePlayAnimation(AnimationController* controller, FlashNode* node);

  const std::string& GetNamedFrame() const { return m_namedFrame; }
  const std::string& GetAnimationName() const { return m_animationName; }
  FlashAnimationPayMode GetLoopMode() const { return m_loopMode; }
  int GetFirstFrame() const { return m_firstFrame; }
  // The same play without the evaluation.
  void SetAnimationIfChanged(FlashAnimatedElement* element);

  // "loop" 1, "play once" 2, anything else 3.
  static FlashAnimationPayMode ParseLoopMode(const char* text);

protected:
  void ReadPlayAttributes(const TiXmlElement* e, const char* animationAttribute);
  bool ReadTail(FlashBinaryReader& r);
  void WriteTail(FlashBinaryWriter& w) const;

  AnimationDatas* m_animation = nullptr;
  std::string m_animationName;
  std::string m_namedFrame;
  FlashAnimationPayMode m_loopMode = FLASH_SINGLE_FRAME;
  int m_firstFrame = 0;
};

class AnimatedElementLayerDatas : public LayerInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  FrameInfos* CreateFrame() override { return new AnimatedElementLayerFrameDatas(); }
  void PerformNodeInitialization(FlashNode* node) override;
  void GetUsedTextures(float from, float to, StringCollection& list) override;
  void GetUsedTextures(StringCollection& list) { GetUsedTextures(0.0f, m_duration, list); }

  // The cached record; else the file's record the layer names; else the
  // animation of the first visible keyframe.
  AnimationDatas* GetAnimationDatas();
  const std::string& GetAnimatedElementName() const { return m_elementName; }
  // False when t lies outside the layer; else whether a keyframe from the
  // one at t0 to the one at t1 is visible.
  bool IsVisible(float t0, float t1) const;
  bool ApplyAnimationOnSetTime(float t) const { return ApplyAnimationOnSetTime(this, t); }
  // For any layer whose keyframes play nested elements: from the keyframe at
  // t back to the first, the first non-empty named frame decides ("-1"
  // refuses); true when there is none or the layer plays nothing nested.
  static bool ApplyAnimationOnSetTime(const LayerInfos* layer, float t);

private:
  AnimationDatas* m_animation = nullptr;
  std::string m_elementName;
};
