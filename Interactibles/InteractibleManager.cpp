/*
 * Routes touch messages to elements through one remembered node: a touch down replaces it, drags
 * follow it and a touch up clears it. The pick is kept as a node and turned back into its element
 * at each message.
 */
#include "Interactibles/InteractibleManager.h"

#include "FlashRender/FlashRenderManager.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "Interactibles/InteractibleElement.h"

InteractibleManager::~InteractibleManager() {
  for (InteractibleElement* e : m_elements) delete e;
}

void InteractibleManager::AddInteractible(SpriteNode* node) {
  auto* e = new InteractibleElement();
  e->SetRenderObject(node);
  m_elements.push_back(e);
}

// Searches in the order added, so the first of two elements sharing a node answers.
InteractibleElement* InteractibleManager::GetInteractibleElement(FlashNode* node) const {
  if (!node) return nullptr;
  for (InteractibleElement* e : m_elements)
    if ((FlashNode*)e->GetFlashNode() == node) return e;
  return nullptr;
}

bool InteractibleManager::ProcessInputs(const InputMessage& msg) {
  const InteractibleElement::Vector p{(float)msg.pos.x, (float)msg.pos.y};
  // Looked up before the switch replaces m_pickedNode, so on a touch down this is still the
  // previous pick's element.
  InteractibleElement* picked = GetInteractibleElement(m_pickedNode);
  switch (msg.type) {
    case IMT_TouchDown: {
      FlashNode* node = nullptr;
      if (FlashRenderManager::isCreated() && FlashRenderManager::instance().GetSceneGraphCount() > 1)
        node = FlashRenderManager::instance().GetSceneGraph(1)->PickNode(p);
      // Touching another node, or none, ends the earlier drag at the new point before the new
      // element hears anything.
      if (node != m_pickedNode && picked && picked->IsDraging()) picked->OnEndDrag(p);
      m_pickedNode = node;
      if (InteractibleElement* e = GetInteractibleElement(node)) {
        e->OnTouched(p);
        if (e->IsDragable()) e->OnStartDrag(p);
      }
      break;
    }
    case IMT_TouchDrag:
      // No new pick is made here, so the drag continues even when the finger leaves the node.
      if (picked && picked->IsDraging()) picked->OnDraging(p);
      break;
    case IMT_TouchUp:
      if (picked && picked->IsDraging()) picked->OnEndDrag(p);
      m_pickedNode = nullptr;
      break;
    default:
      break;
  }
  return true;
}
