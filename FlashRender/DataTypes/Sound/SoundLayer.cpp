/*
 * Turns a sound keyframe's name into a call to one of three hooks shared by all sound layers. The
 * id returned for a started cue is kept in the layer's node, where a later stop finds it.
 */
#include "FlashRender/DataTypes/Sound/SoundLayer.h"

#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"

SoundFrameInfos::PlayFunction SoundFrameInfos::PlaySequence = nullptr;
SoundFrameInfos::PlayFunction SoundFrameInfos::LoopSequence = nullptr;
SoundFrameInfos::StopFunction SoundFrameInfos::StopSequence = nullptr;

void SoundFrameInfos::SetSoundFunctions(PlayFunction play, PlayFunction loop, StopFunction stop) {
  PlaySequence = play;
  LoopSequence = loop;
  StopSequence = stop;
}

void SoundFrameInfos::ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) {
  auto* sound = dynamic_cast<SoundNode*>(node);
  if (!sound || !controller) return;
  // A playback that starts or jumps past the start does not sound the first keyframe.
  if (GetIndex() == 0 && controller->GetCurrentTime() != 0.0f) return;
  const std::string& command = m_name;
  // This name leaves a running cue alone, unlike an empty name, which stops it below.
  if (command == "-1") return;
  // Five characters take in the word and its blank, so "play door" passes "door" to the hook.
  const std::string prefix = command.substr(0, 5);
  if (prefix == "play " || prefix == "loop ") {
    PlayFunction hook = prefix == "play " ? PlaySequence : LoopSequence;
    if (hook) sound->SetSequenceId((int)hook(command.substr(5)));
    return;
  }
  if (command == "stop" || command.empty()) {
    // An id of -1 means nothing to stop, so a second stop in a row does not call the hook again.
    if (StopSequence && sound->GetSequenceId() != -1) {
      StopSequence(sound->GetSequenceId());
      sound->SetSequenceId(-1);
    }
  }
}
