#pragma once
// The "PhysicsShapeLayer" kind: the collision shape of a sprite (an oval, a
// rectangle or a polygon). The engine only stores it; the physics of a page
// builds a body from the keyframe and moves the sprite as the body moves.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <vector>

class PhysicsShapeNode;

// What the page's physics attaches to a shape node: told whenever the node
// takes another keyframe, so the body follows the shape.
class PhysicsShapeListener {
public:
  virtual ~PhysicsShapeListener() = default;
  virtual void OnUpdate(PhysicsShapeNode* node) = 0;
};

class PhysicsShapeLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override;
};

enum PhysicsShapeType : int {
  PHYSICS_SHAPE_NONE = 0,
  PHYSICS_SHAPE_OVAL = 1,
  PHYSICS_SHAPE_RECTANGLE = 2,
  PHYSICS_SHAPE_POLYGON = 3,
};

class PhysicsShapeFrameInfos : public FrameInfos {
public:
  struct Point {
    float x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  };

  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
  // Points by ascending x, exact repeats of the point before removed.
  void RearrangePoints();

  float Width = 0, Height = 0, X = 0, Y = 0;
  std::int32_t shapeType = PHYSICS_SHAPE_NONE;
  std::vector<Point> points;
};

class PhysicsShapeNode : public FlashNode {
public:
  PhysicsShapeNode() { m_hitTest = false; }

  // Stores the keyframe and tells the attached shape.
  virtual void SetNodeInfos(FrameInfos* frame);
  virtual PhysicsShapeFrameInfos* GetNodeInfos() const { return m_infos; }
  virtual void SetWorldTransform(const FlashMatrix& m) { m_worldTransform = m; }
  const FlashMatrix& GetWorldTransform() const { return m_worldTransform; }
  // Moves the parent (the sprite holding the shape) to the body's place.
  void UpdateTransformsByPhysics(float x, float y, float angle);

  void SetPhysicsShape(PhysicsShapeListener* shape) { m_shape = shape; }
  PhysicsShapeListener* GetPhysicsShape() const { return m_shape; }

  void PerformDraw() override {}

private:
  PhysicsShapeFrameInfos* m_infos = nullptr;
  FlashMatrix m_worldTransform;
  PhysicsShapeListener* m_shape = nullptr;
};
