#pragma once
// Scene-node helpers the activities share. Every look-up is by exact name
// among direct children and takes the node as the kind asked for: a missing
// node, or one of another kind, is null, and every helper accepts null.
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

#include <string>

namespace ActivityNodes {

template <class T>
T* Child(FlashGroupNode* parent, const std::string& name) {
  return parent ? dynamic_cast<T*>(parent->GetChild(name, false)) : nullptr;
}

// The node's own (program-controlled) visibility.
inline void Show(FlashNode* node, bool visible) {
  if (node) node->SetVisible(visible, false);
}

inline void Play(FlashAnimatedElement* element, const std::string& label, int payMode, int childMode) {
  if (element)
    element->PlayAnimation(label.c_str(), (FlashAnimationPayMode)payMode, (FlashAnimationchildAnimationMode)childMode, 0);
}

// The whole timeline.
inline void PlayWhole(FlashAnimatedElement* element, int payMode, int childMode) {
  if (element) element->PlayAnimation((FlashAnimationPayMode)payMode, (FlashAnimationchildAnimationMode)childMode);
}

inline bool IsPlaying(const FlashAnimatedElement* element) { return element && element->IsPlaying(); }

inline void SetIgnoreFlags(FlashNode* node, int flags) {
  if (node) node->SetAnimationIgnoreFlag(flags);
}

}  // namespace ActivityNodes
