#pragma once
// The layer kind "SoundLayer": each keyframe's name is a command ("play " or
// "loop " and a cue name, "stop", or nothing). The engine plays no sound
// itself: the cue sequencer installs the three hooks at its start-up.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <string>

class SoundFrameInfos : public FrameInfos {
public:
  using PlayFunction = unsigned (*)(const std::string& name);
  using StopFunction = void (*)(int id);

  // Any of them may be null: a command without its hook does nothing.
  static void SetSoundFunctions(PlayFunction play, PlayFunction loop, StopFunction stop);
  static PlayFunction PlaySequence;
  static PlayFunction LoopSequence;
  static StopFunction StopSequence;

  bool LoadDatas(const TiXmlElement* e) override { return FrameInfos::LoadDatas(e); }
  // Runs the command. The first keyframe of the layer runs only when the
  // animation plays from time 0.
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
};

class SoundLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override { return new SoundFrameInfos(); }
};

// The layer's node: draws nothing and keeps the id of the cue its layer
// started last, so that each element playing the animation stops only its
// own cue.
class SoundNode : public FlashNode {
public:
  int GetSequenceId() const { return m_sequenceId; }
  void SetSequenceId(int id) { m_sequenceId = id; }

private:
  int m_sequenceId = -1;
};
