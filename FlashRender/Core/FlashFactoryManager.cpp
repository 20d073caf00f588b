#include "FlashRender/Core/FlashFactoryManager.h"

#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"
#include "FlashRender/DataTypes/Sound/SoundLayer.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"

FlashFactoryManager::FlashFactoryManager() { RegisterClasses(); }

void FlashFactoryManager::RegisterClasses() {
  // The built-in kinds, in this order.
  RegisterType<BitmapLayerInfos, BitmapNode>("BitmapLayer");
  RegisterType<AnimatedElementLayerDatas, FlashAnimatedElement>("AnimatedElementLayer");
  RegisterType<TextLayerInfos, TextNode>("TextLayer");
  RegisterType<BoundingBoxLayerInfos, BoundingBoxNode>("BoundingBoxLayer");
  RegisterType<CameraLayerInfos, CameraNode>("CameraLayer");
  RegisterType<SoundLayerInfos, SoundNode>("SoundLayer");
  RegisterType<SpriteLayerDatas, SpriteNode>("SpriteLayer");
  RegisterType<SpriteSheetLayerDatas, SpriteSheetNode>("SpriteSheetLayer");
  RegisterType<PhysicsShapeLayerInfos, PhysicsShapeNode>("PhysicsShapeLayer");
  RegisterType<DrawingLayerInfos, DrawingNode>("DrawingCanvasLayer");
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
