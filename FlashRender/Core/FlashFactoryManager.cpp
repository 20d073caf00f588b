/*
 * Keeps two tables keyed by layer type name, one creating layer records and the other scene nodes.
 * The constructor registers the engine's own kinds, so they precede a later registration of the
 * same name and win, because emplace leaves an existing entry alone. Both create calls return a
 * new object on a hit and null for an unknown name.
 */
#include "FlashRender/Core/FlashFactoryManager.h"

#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"

FlashFactoryManager::FlashFactoryManager() { RegisterClasses(); }

void FlashFactoryManager::RegisterClasses() {
  // Each layer kind registers here as it is built ("BitmapLayer",
  // "AnimatedElementLayer", "TextLayer", "BoundingBoxLayer", "CameraLayer",
  // "SoundLayer", "SpriteLayer", "SpriteSheetLayer", "PhysicsShapeLayer",
  // "DrawingCanvasLayer", in this order).
  RegisterType<TextLayerInfos, TextNode>("TextLayer");
  RegisterType<SpriteSheetLayerDatas, SpriteSheetNode>("SpriteSheetLayer");
  RegisterType<PhysicsShapeLayerInfos, PhysicsShapeNode>("PhysicsShapeLayer");
  RegisterType<DrawingLayerInfos, DrawingNode>("DrawingCanvasLayer");
}

LayerInfos* FlashFactoryManager::CreateLayerInfo(const std::string& name) const {
  auto it = m_layerCreators.find(name);
  if (it == m_layerCreators.end()) return nullptr;
  LayerInfos* layer = it->second();
  // The creator takes no arguments, so the name can only be given to the record afterwards.
  layer->SetType(name);
  return layer;
}

FlashNode* FlashFactoryManager::CreateNode(const std::string& name) const {
  auto it = m_nodeCreators.find(name);
  return it == m_nodeCreators.end() ? nullptr : it->second();
}
