/*
 * Nests sprites in animations as layers, and answers hits and picks on a playing sprite. The layer
 * and its keyframes load a sprite's name from XML or binary; the record is looked up in the file
 * on first need and then kept. Node setup hands that record to the node, and SpriteNode works from
 * it and from its children. The records belong to the file, so the pointers kept here must not
 * outlive its sprite table.
 */
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"

#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/DataTypes/AnimatedElements/NestingGuard.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "FlashRender/FlashFile.h"

namespace {
const char* const kSource = "DataTypes/Sprites/SpriteLayer.cpp";
}

// --- SpriteLayerFrameDatas

bool SpriteLayerFrameDatas::LoadDatas(const TiXmlElement* e) {
  FrameInfos::LoadDatas(e);
  ReadPlayAttributes(e, "Animation");
  return true;
}

bool SpriteLayerFrameDatas::LoadFromBin(FlashBinaryReader& r) {
  std::uint32_t loop = 0;
  if (!AnimatedElementLayerFrameDatas::LoadFromBin(r) || !r.Read(m_animationName) || !r.Read(m_namedFrame) ||
      !r.Read(loop))
    return false;
  // Read unsigned, so a damaged or negative mode such as 0xFFFFFFFF lies above FLASH_SINGLE_FRAME
  // and becomes that mode before the cast.
  m_loopMode = loop <= FLASH_SINGLE_FRAME ? (FlashAnimationPayMode)loop : FLASH_SINGLE_FRAME;
  return true;
}

void SpriteLayerFrameDatas::SaveToBin(FlashBinaryWriter& w) const {
  AnimatedElementLayerFrameDatas::SaveToBin(w);
  w << m_animationName << m_namedFrame << (std::uint32_t)m_loopMode;
}

AnimationDatas* SpriteLayerFrameDatas::GetAnimationDatas() {
  // Only a found record is remembered: a failed lookup is tried again on the next call, and a name
  // changed after a hit has no effect here.
  if (!m_animation && m_file && !m_animationName.empty()) m_animation = m_file->GetspriteInfos(m_animationName);
  return m_animation;
}

// --- SpriteLayerDatas

bool SpriteLayerDatas::LoadFromBin(FlashBinaryReader& r) { return LayerInfos::LoadFromBin(r) && r.Read(m_spriteName); }

void SpriteLayerDatas::SaveToBin(FlashBinaryWriter& w) const {
  LayerInfos::SaveToBin(w);
  w << m_spriteName;
}

bool SpriteLayerDatas::LoadDatas(const TiXmlElement* e) {
  LayerInfos::LoadDatas(e);
  m_spriteName = XmlReaderToolkit::GetAttributeStringValue(e, "Sprite", "");
  return true;
}

AnimationDatas* SpriteLayerDatas::GetSpriteDescriptor() {
  if (!m_sprite && m_file) m_sprite = m_file->GetspriteInfos(m_spriteName);
  return m_sprite;
}

void SpriteLayerDatas::PerformNodeInitialization(FlashNode* node) {
  AnimationDatas* sprite = GetSpriteDescriptor();
  if (!sprite) FLASH_TRACE(kSource, "sprite layer %s: no sprite \"%s\" in the file", m_name.c_str(), m_spriteName.c_str());
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(node)) element->SetAnimationDatas(sprite);
}

void SpriteLayerDatas::GetUsedTextures(float, float, StringCollection& list) {
  AnimationDatas* sprite = GetSpriteDescriptor();
  // A sprite's layers can be sprite layers too, so the call below can come back here. The guard
  // lives through that call; when it refuses entry, the textures below are left out.
  NestingGuard guard;
  if (sprite && guard.Enter()) sprite->GetUsedTextures(list);
}

// --- SpriteNode

bool SpriteNode::HitTest(const Vector& point) {
  for (int i = 0; i < m_childCount; ++i)
    if (auto* box = dynamic_cast<BoundingBoxNode*>(m_children[i]))
      if (box->HitTest(point)) return true;
  return false;
}

FlashNode* SpriteNode::PickNode(const Vector& point) {
  FlashNode* picked = FlashGroupNode::PickNode(point);
  if (!picked) return nullptr;
  // A sprite nested in this one goes up unchanged, while a picked bitmap or other plain node is
  // answered with this sprite.
  if (dynamic_cast<SpriteNode*>(picked)) return picked;
  return this;
}

const FlashMatrix& SpriteNode::GetMatrix() {
  UpdateTransformMatrix();
  return m_worldMatrix;
}

// The index of the record's first physics-shape layer, or -1.
static int firstPhysicsShapeLayer(const AnimationDatas* animation) {
  if (!animation) return -1;
  for (int i = 0; i < animation->GetLayerCount(); ++i)
    if (animation->GetLayerInfosAt(i)->GetType() == "PhysicsShapeLayer") return i;
  return -1;
}

PhysicsShapeFrameInfos* SpriteNode::GetPhysicsShape() const {
  const int layer = firstPhysicsShapeLayer(m_animation);
  if (layer < 0) return nullptr;
  return dynamic_cast<PhysicsShapeFrameInfos*>(m_animation->GetLayerInfosAt(layer)->GetFrameAt(0));
}

FlashNode* SpriteNode::GetPhysicsShapeNode() {
  const int layer = firstPhysicsShapeLayer(m_animation);
  // Uses the layer's index as the child's index, so the children must stand in layer order; the
  // bound covers a node with fewer children than layers.
  return layer >= 0 && layer < m_childCount ? m_children[layer] : nullptr;
}
