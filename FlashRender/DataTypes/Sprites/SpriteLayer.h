#pragma once
// Sprites: records of the file's "Sprites" table played by SpriteNode, the
// interactive animated element (hit through its bounding boxes, picked as a
// whole), and the "SpriteLayer" kind that nests a sprite in an animation.
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

#include <string>

class PhysicsShapeFrameInfos;

class SpriteLayerFrameDatas : public AnimatedElementLayerFrameDatas {
public:
  // The animated-element tail, then a second copy of name, named frame and
  // loop mode; the second copy is the one kept.
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  // "Animation", "NamedFrame", "First", "Loop".
  bool LoadDatas(const TiXmlElement* e) override;
  // Looked up among the file's sprites.
  AnimationDatas* GetAnimationDatas() override;
};

class SpriteLayerDatas : public LayerInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  // The node plays the layer's sprite (no layers when the file has none of
  // that name, traced).
  void PerformNodeInitialization(FlashNode* node) override;
  // Every texture of the whole sprite, whatever the range.
  void GetUsedTextures(float from, float to, StringCollection& list) override;
  FrameInfos* CreateFrame() override { return new SpriteLayerFrameDatas(); }

  std::string GetSpriteDescriptorName() const { return m_spriteName; }
  AnimationDatas* GetSpriteDescriptor();

private:
  std::string m_spriteName;
  AnimationDatas* m_sprite = nullptr;
};

class SpriteNode : public FlashAnimatedElement {
public:
  // Hit when a direct bounding-box child is hit.
  bool HitTest(const Vector& point) override;
  // The innermost sprite holding the picked node; null when nothing is hit.
  FlashNode* PickNode(const Vector& point) override;
  const FlashMatrix& GetMatrix();
  // The child of the record's first "PhysicsShapeLayer" layer, or null.
  FlashNode* GetPhysicsShapeNode();
  // The first keyframe of the record's first "PhysicsShapeLayer" layer, or
  // null (no record, no such layer, no keyframe or one of another kind).
  PhysicsShapeFrameInfos* GetPhysicsShape() const;
};
