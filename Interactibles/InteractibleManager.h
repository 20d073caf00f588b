#pragma once
// A script-less router for plain interactible elements made straight from
// sprite nodes of the game scene graph: touch downs pick in that graph, and
// the picked element gets its touch and drag operations (a drag starts at
// the touch down here). The elements have no name and no owner scene, so
// their notifications reach no script.
#include <vector>

class FlashNode;
class InteractibleElement;
class SpriteNode;
struct InputMessage;

class InteractibleManager {
public:
  InteractibleManager() { Init(); }
  // Deletes the elements it made.
  ~InteractibleManager();
  InteractibleManager(const InteractibleManager&) = delete;
  InteractibleManager& operator=(const InteractibleManager&) = delete;

  void Init() {}
  void AddInteractible(SpriteNode* node);
  InteractibleElement* GetInteractibleElement(FlashNode* node) const;
  // Always true.
  bool ProcessInputs(const InputMessage& msg);

private:
  FlashNode* m_pickedNode = nullptr;
  std::vector<InteractibleElement*> m_elements;
};
