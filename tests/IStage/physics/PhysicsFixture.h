#pragma once
// A physics scene with helpers that give a sprite (a group node standing in
// for it) a physics-shape node and keyframe, as a page element does.
#include "IStage/ISPhysics.h"
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace physicstest {

using Points = std::vector<tMath::tVector<float, 2>>;

// One sprite: the group, its shape node and the keyframe the node shows.
struct Sprite {
  std::unique_ptr<FlashGroupNode> group = std::make_unique<FlashGroupNode>();
  PhysicsShapeNode* node = nullptr;  // owned by the group
  PhysicsShapeFrameInfos frame;
  std::unique_ptr<IStage::ISPhysicsShape> shape;

  IStage::ISPhysicsControl* control() { return shape->GetBaseObject(); }
  b2Body* body() { return control()->GetBody(); }
};

class PhysicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.CreateBox2dWorld();
    scene.SetGravity(10.0f);
  }
  void TearDown() override {
    sprites.clear();  // shapes before their nodes
    scene.ClearAllGround();
    scene.DestroyBox2dWorld();
  }

  // A sprite at (x, y) pixels with a keyframe of the given kind; the body is
  // set up as the page element sets it (dynamic unless told otherwise).
  Sprite& addSprite(int shapeType, float width, float height, float x, float y,
                    std::vector<PhysicsShapeFrameInfos::Point> points = {}, b2BodyType type = b2_dynamicBody) {
    auto s = std::make_unique<Sprite>();
    s->node = new PhysicsShapeNode();
    s->node->SetName("shape");
    s->group->AddChild(s->node, false);
    s->frame.shapeType = shapeType;
    s->frame.Width = width;
    s->frame.Height = height;
    s->frame.points = std::move(points);
    s->node->SetNodeInfos(&s->frame);
    if (shapeType == PHYSICS_SHAPE_OVAL)
      s->shape = std::make_unique<IStage::ISPhysicsCircle>();
    else
      s->shape = std::make_unique<IStage::ISPhysicsPolygon>();
    s->shape->OnCreate();
    s->shape->SetShapeOffset(s->frame.X, s->frame.Y);
    created = s->shape->OnInitResources(&scene, s->node, s->group.get());
    if (created) {
      IStage::ISPhysicsControl* c = s->control();
      c->SetBox2dBodyType(type);
      c->SetBox2dBodyFriction(1.0f);
      c->SetDensity(0.3f);
      c->SetBox2dBodyLineVelocity(0.0f, 0.0f);
      c->SetPhysicsShapeNode(s->node);
      s->node->SetPhysicsShape(s->shape.get());
      c->SetUpBox2dCollisionCategary(1, 0xFFFF);
      c->SetBox2dBodyPosition(x, y, 0.0f);
    }
    sprites.push_back(std::move(s));
    return *sprites.back();
  }
  void step(int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) scene.UpdateBox2dWorld(dt);
  }
  int bodyCount() { return scene.GetWorld()->GetBodyCount(); }

  IStage::ISPhysicsScene scene;
  std::vector<std::unique_ptr<Sprite>> sprites;
  bool created = false;
};

}  // namespace physicstest
