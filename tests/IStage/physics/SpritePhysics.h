#pragma once
// Starting physics for a sprite of a scene file as an interactive page does;
// shared by the tests and the physics fuzz target.
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "IStage/ISPhysics.h"

#include <memory>

namespace physicstest {

// Physics for a sprite of a scene file, as the page element starts it: a
// body of the shape keyframe's kind at the shape's place in the sprite,
// dynamic, friction 1, density 0.3. Null (traced) when the sprite has no
// shape or the shape is refused.
inline std::unique_ptr<IStage::ISPhysicsShape> startSpritePhysics(IStage::ISPhysicsScene& scene, SpriteNode* sprite) {
  auto* node = dynamic_cast<PhysicsShapeNode*>(sprite->GetPhysicsShapeNode());
  if (!node) return nullptr;
  if (!node->GetNodeInfos() && sprite->GetPhysicsShape()) node->SetNodeInfos(sprite->GetPhysicsShape());
  const PhysicsShapeFrameInfos* frame = node->GetNodeInfos();
  if (!frame) return nullptr;
  std::unique_ptr<IStage::ISPhysicsShape> shape;
  if (frame->shapeType == PHYSICS_SHAPE_OVAL)
    shape = std::make_unique<IStage::ISPhysicsCircle>();
  else
    shape = std::make_unique<IStage::ISPhysicsPolygon>();
  shape->OnCreate();
  shape->SetShapeOffset(frame->X, frame->Y);
  if (!shape->OnInitResources(&scene, node, sprite)) return nullptr;
  IStage::ISPhysicsControl* c = shape->GetBaseObject();
  c->SetBox2dBodyIsSensor(false);
  c->SetBox2dBodyType(b2_dynamicBody);
  c->SetBox2dBodyFriction(1.0f);
  c->SetDensity(0.3f);
  c->SetBox2dBodyLineVelocity(0.0f, 0.0f);
  c->SetPhysicsShapeNode(node);
  node->SetPhysicsShape(shape.get());
  c->SetUpBox2dCollisionCategary(1, 0xFFFF);
  sprite->UpdateLocalTransform();
  const FlashNode::Vector at = sprite->GetLocalMatrix().TransformPoint(frame->X, frame->Y);
  c->SetBox2dBodyPosition(at.x, at.y, 0.0f);
  return shape;
}

}  // namespace physicstest
