#include "FlashRender/Core/FlashFactoryManager.h"

#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

FlashFactoryManager::FlashFactoryManager() { RegisterClasses(); }

void FlashFactoryManager::RegisterClasses() {
  // Each layer kind registers here as it is built ("BitmapLayer",
  // "AnimatedElementLayer", "TextLayer", "BoundingBoxLayer", "CameraLayer",
  // "SoundLayer", "SpriteLayer", "SpriteSheetLayer", "PhysicsShapeLayer",
  // "DrawingCanvasLayer", in this order).
}

LayerInfos* FlashFactoryManager::CreateLayerInfo(const std::string& name) const {
  auto it = m_layerCreators.find(name);
  if (it == m_layerCreators.end()) return nullptr;
  LayerInfos* layer = it->second();
  layer->SetType(name);
  return layer;
}

FlashNode* FlashFactoryManager::CreateNode(const std::string& name) const {
  auto it = m_nodeCreators.find(name);
  return it == m_nodeCreators.end() ? nullptr : it->second();
}
