#pragma once
// A group that plays one animation record of a scene file: one child node per
// layer, made through the layer-type registry, and a controller that plays a
// range between labels. Scenes and sprites are animated elements too.
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"

#include <string>
#include <vector>

class AnimationDatas;
class PhysicsInfo;
class SpriteSheet;

class FlashAnimatedElement : public FlashGroupNode {
public:
  FlashAnimatedElement() { m_controller.SetOwner(this); }
  // The timelines go first, then the children (while this is still whole).
  ~FlashAnimatedElement() override;

  // Advances the controller.
  void PerformCustomUpdates(float dt) override;

  // Plays from the start label's start to the end of the end label, looping
  // to the loop label in pay mode 1; `frame` counts from the start of the
  // whole animation and is clamped into the range. A missing label plays the
  // fallback range (traced). False, with a trace, without animation data.
  virtual bool PlayAnimation(const char* startLabel, const char* endLabel, const char* loopLabel,
                             FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode, int frame);
  bool PlayAnimation(const char* label, FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode,
                     int frame) {
    return PlayAnimation(label, label, label, payMode, childMode, frame);
  }
  bool PlayAnimation(const char* startLabel, const char* endLabel, FlashAnimationPayMode payMode,
                     FlashAnimationchildAnimationMode childMode) {
    return PlayAnimation(startLabel, endLabel, startLabel, payMode, childMode, 0);
  }
  // The label with that index; false (traced) for a missing index or data.
  bool PlayAnimation(int index, FlashAnimationPayMode payMode);
  // The whole animation; false (traced) without data.
  bool PlayAnimation(FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode);

  bool IsPlaying() const { return m_controller.IsPlaying(); }
  // Unless the stop lock is set; the time stays where it was.
  void Stop();
  // The controller and, recursively, every nested element.
  void Pause(bool paused);
  void Reset() {}
  // Keeps a nested element in step with its parent's timeline.
  void SetAnimationTime(float t, bool loop);
  // Rebuilds the children and timelines for the record (null: no layers).
  void SetAnimationDatas(AnimationDatas* animation);
  AnimationDatas* GetAnimationDatas() const { return m_animation; }
  bool HasNameFrame(const char* name) const;
  void LoadRequiredTextures(float from, float to);
  void LoadRequiredTextures(const char* label);
  std::string GetAnimationName() const;
  PhysicsInfo* GetPhysicsInfo() const;
  // Appends the sheet of every sprite-sheet node among the children, nested
  // elements included, that the list does not hold yet (nodes without a
  // sheet add nothing); returns the new count. The list grows as needed.
  int GetNeededSpriteSheets(std::vector<SpriteSheet*>& list) const;
  static bool IsReferenced(const SpriteSheet* sheet, const std::vector<SpriteSheet*>& list);
  const std::string& GetCurrentLabel() const { return m_currentLabel; }
  AnimationController& GetController() { return m_controller; }
  const AnimationController& GetController() const { return m_controller; }

protected:
  AnimationDatas* m_animation = nullptr;
  AnimationController m_controller;
  std::string m_currentLabel;
};
