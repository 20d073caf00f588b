// Bodies made from physics-shape keyframes, the body operations of a sprite,
// moving the sprite after a step, and dragging by a mouse joint.
#include "PhysicsFixture.h"

#include <cmath>

namespace {

using physicstest::PhysicsTest;
using physicstest::Points;
using physicstest::Sprite;
using P = PhysicsShapeFrameInfos::Point;

// Reads the corner count of the body's first fixture. The cast is unchecked, so the body must
// exist and that fixture must hold a polygon; a circle would be misread.
int vertexCount(b2Body* body) {
  return static_cast<b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_count;
}

TEST_F(PhysicsTest, PolygonKeyframesTheEngineCannotTakeAreRefusedOrReduced) {
  const float nan = std::nanf("");
  // Twelve points on a circle of radius 30, one every 0.5236 radians (30 degrees), so they go once
  // round without repeating. Box2D polygons hold eight corners by default, hence the expected 8
  // below.
  std::vector<P> octagonPlus;
  for (int i = 0; i < 12; ++i)
    octagonPlus.push_back(P{30 * std::cos(i * 0.5236f), 30 * std::sin(i * 0.5236f)});
  // At 100 pixels per metre, (40.1, 0.1) is about 0.0014 m from (40, 0), too near to count as a
  // third corner. The "no area" triangle is 40 wide but 0.01 high, only 0.2 square pixels. In the
  // concave case (20, 10) lies inside the hull of the other four points, so it is dropped.
  struct Case {
    const char* what;
    std::vector<P> points;
    bool made;
    int corners;
  } cases[] = {
      {"triangle", {{0, 0}, {40, 0}, {20, 30}}, true, 3},
      {"clockwise quad", {{0, 0}, {0, 30}, {30, 30}, {30, 0}}, true, 4},
      {"two points", {{0, 0}, {40, 0}}, false, 0},
      {"repeats of two points", {{0, 0}, {40, 0}, {0, 0}, {40.1f, 0.1f}}, false, 0},
      {"collinear", {{0, 0}, {10, 10}, {20, 20}, {30, 30}}, false, 0},
      {"not a number", {{0, 0}, {40, 0}, {nan, 30}}, false, 0},
      {"no area", {{0, 0}, {40, 0}, {20, 0.01f}}, false, 0},
      {"twelve corners", octagonPlus, true, 8},
      {"concave, hull kept", {{0, 0}, {40, 0}, {20, 10}, {40, 40}, {0, 40}}, true, 4},
  };
  for (const Case& c : cases) {
    // The sprites pile up at one place until TearDown, which does no harm because this test takes
    // no step. `created` holds the result of the latest addSprite only, so it is checked before
    // the next call.
    Sprite& s = addSprite(PHYSICS_SHAPE_POLYGON, 0, 0, 100, 100, c.points);
    EXPECT_EQ(created, c.made) << c.what;
    if (c.made) {
      ASSERT_NE(s.body(), nullptr) << c.what;
      EXPECT_EQ(vertexCount(s.body()), c.corners) << c.what;
    } else {
      EXPECT_EQ(s.body(), nullptr) << c.what;
      // A shape without a body takes every operation without effect.
      s.control()->SetBox2dBodyPosition(1, 1, 0);
      s.control()->SetUpBox2dCollisionCategary(2, 2);
      EXPECT_FALSE(s.control()->IsPhysicsEnabled());
    }
  }
}

// Built by hand because the scale must be set before OnInitResources sizes the box, and because
// addSprite would overwrite the friction and density whose initial values are checked here.
TEST_F(PhysicsTest, BoxFromTheKeyframeSizeScaledByTheSprite) {
  auto s = std::make_unique<Sprite>();
  s->node = new PhysicsShapeNode();
  s->group->AddChild(s->node, false);
  s->group->SetScale(2, 0.5f);
  s->frame.shapeType = PHYSICS_SHAPE_RECTANGLE;
  s->frame.Width = 40;
  s->frame.Height = 40;
  s->node->SetNodeInfos(&s->frame);
  s->shape = std::make_unique<IStage::ISPhysicsPolygon>();
  ASSERT_TRUE(s->shape->OnInitResources(&scene, s->node, nullptr));
  b2AABB box;
  s->body()->GetFixtureList()->GetShape()->ComputeAABB(&box, s->body()->GetTransform(), 0);
  // 40 pixels scaled by 2 is 0.8 m, and by 0.5 is 0.2 m. The tolerance leaves room for the thin
  // skin Box2D adds round a polygon when it computes its bounds.
  EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 0.8f, 0.03f);
  EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, 0.2f, 0.03f);
  EXPECT_EQ(s->body()->GetType(), b2_dynamicBody);
  EXPECT_EQ(s->body()->GetLinearDamping(), 1.0f);
  EXPECT_EQ(s->body()->GetFixtureList()->GetFriction(), 0.2f);
  EXPECT_EQ(s->body()->GetFixtureList()->GetDensity(), 1.0f);
  // The body stores a plain integer, so the cast back must name the same pointer type that was
  // stored.
  EXPECT_EQ(reinterpret_cast<IStage::ISPhysicsShape*>(s->body()->GetUserData().pointer), s->shape.get());
  sprites.push_back(std::move(s));
}

TEST_F(PhysicsTest, CircleIsStaticUntilToldAndFollowsItsKeyframe) {
  Sprite& s = addSprite(PHYSICS_SHAPE_OVAL, 50, 0, 100, 100, {}, b2_staticBody);
  ASSERT_TRUE(created);
  EXPECT_EQ(s.body()->GetType(), b2_staticBody);
  // The radius comes from the width alone: 50 / 2 = 25 pixels, or 0.25 m, although the height is
  // 0.
  EXPECT_FLOAT_EQ(s.body()->GetFixtureList()->GetShape()->m_radius, 0.25f);
  // A new keyframe reaches the fixture through the node.
  PhysicsShapeFrameInfos next = s.frame;
  next.Width = 80;
  next.X = 5;
  next.Y = 6;
  s.node->SetNodeInfos(&next);
  EXPECT_FLOAT_EQ(s.body()->GetFixtureList()->GetShape()->m_radius, 0.4f);
  EXPECT_EQ(s.shape->GetShapeOffsetX(), 5.0f);
  EXPECT_EQ(s.shape->GetShapeOffsetY(), 6.0f);
  s.node->SetNodeInfos(&s.frame);  // before `next` goes

  // Rotation follows the angular velocity, kept in [0, 2 pi).
  auto* circle = static_cast<IStage::ISPhysicsCircle*>(s.shape.get());
  // Box2D ignores an angular velocity set on a static body, so the type has to change first. One
  // second at -1 rad/s gives -1, which wraps to 2 pi - 1, about 5.283.
  s.control()->SetBox2dBodyType(b2_dynamicBody);
  s.body()->SetAngularVelocity(-1.0f);
  circle->AdvanceRotation(1.0f);
  EXPECT_NEAR(circle->GetRotation(), 2 * 3.14159265f - 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, PolygonKeyframeChangeRefusedKeepsTheShape) {
  Sprite& s = addSprite(PHYSICS_SHAPE_POLYGON, 0, 0, 100, 100, {{0, 0}, {40, 0}, {20, 30}});
  PhysicsShapeFrameInfos flat = s.frame;
  flat.points = {{0, 0}, {40, 0}};
  // Two points make no polygon, so the triangle's three corners must survive the change.
  s.node->SetNodeInfos(&flat);
  EXPECT_EQ(vertexCount(s.body()), 3);
  PhysicsShapeFrameInfos square = s.frame;
  square.points = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  s.node->SetNodeInfos(&square);
  EXPECT_EQ(vertexCount(s.body()), 4);
  // The node keeps a pointer to its keyframe, so it is turned back to the sprite's own before the
  // local ones go out of scope.
  s.node->SetNodeInfos(&s.frame);
}

TEST_F(PhysicsTest, StepMovesTheSpriteByTheBodyAnchorAndKeyframeOffset) {
  // Without gravity the body stays where it is put, so a step only carries its place over to the
  // sprite.
  scene.SetGravity(0);
  Sprite& s = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 0, 0);
  s.group->SetAnchorPoint(10, 20);
  // Changed after the node received the frame: the step reads it through the node's pointer. The
  // sprite lands at body + turned (anchor - keyframe offset) - anchor; here the bracket is (0, 0),
  // giving (150 - 10, 200 - 20).
  s.frame.X = 10;
  s.frame.Y = 20;
  s.control()->SetBox2dBodyPosition(150, 200, 0);  // (1.5, 2) metres
  step(1);
  EXPECT_NEAR(s.group->GetPosition().x, 140.0f, 1e-3f);
  EXPECT_NEAR(s.group->GetPosition().y, 180.0f, 1e-3f);
  EXPECT_EQ(s.group->GetSkew().x, 0.0f);

  // Turned a quarter: the anchor's offset from the shape turns with it.
  s.frame.X = 0;
  s.control()->SetBox2dBodyPosition(150, 200, 3.14159265f / 2);
  step(1);
  EXPECT_NEAR(s.group->GetPosition().x, 140.0f, 1e-3f);  // anchor offset (10, 0) turned to (0, 10)
  EXPECT_NEAR(s.group->GetPosition().y, 190.0f, 1e-3f);
  EXPECT_NEAR(s.group->GetSkew().x, 3.14159265f / 2, 1e-5f);
  EXPECT_EQ(s.group->GetSkew().x, s.group->GetSkew().y);

  // Not following, or disabled: the sprite stays.
  s.control()->SetFollow(false);
  // If the sprite followed, its x would become 0 + 10 - 10 = 0, so 140 shows that it was left
  // alone.
  s.control()->SetBox2dBodyPosition(0, 0, 0);
  step(1);
  EXPECT_NEAR(s.group->GetPosition().x, 140.0f, 1e-3f);
  s.control()->SetFollow(true);
  s.control()->EnablePhysics(false);
  EXPECT_FALSE(s.control()->IsPhysicsEnabled());
  step(1);
  EXPECT_NEAR(s.group->GetPosition().x, 140.0f, 1e-3f);
}

TEST_F(PhysicsTest, ValuesTheEngineWouldStopOnAreRefused) {
  Sprite& s = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  const float mass = s.body()->GetMass();
  for (float d : {-1.0f, std::nanf(""), INFINITY}) s.control()->SetDensity(d);
  EXPECT_EQ(s.body()->GetMass(), mass);
  // Twice the 0.3 set by addSprite. Box2D does not update a body's mass when a fixture's density
  // changes, so the control has to have it recomputed.
  s.control()->SetDensity(0.6f);
  EXPECT_NEAR(s.body()->GetMass(), mass * 2, 1e-5f);
  s.control()->SetBox2dBodyPosition(std::nanf(""), 0, 0);
  EXPECT_EQ(s.body()->GetPosition().x, 1.0f);
  s.control()->SetUpBox2dCollisionCategary(4, 0x00F0);
  EXPECT_EQ(s.body()->GetFixtureList()->GetFilterData().categoryBits, 4);
  EXPECT_EQ(s.body()->GetFixtureList()->GetFilterData().maskBits, 0x00F0);
}

TEST_F(PhysicsTest, MouseJointDragsTheBodyToTheFinger) {
  scene.SetGravity(0);
  b2Body* ground = scene.CreateBox2dGroundByPoints(Points{{0, 270}, {480, 270}});
  Sprite& s = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  IStage::ISPhysicsControl* c = s.control();

  // Refused: one body twice, a negative force.
  b2MouseJointDef self = c->MakeDragDef(s.body(), 100, 100, 100, 5, 0.7f);
  c->BeginDrag(&self);
  EXPECT_EQ(c->GetMouseJoint(), nullptr);
  b2MouseJointDef negative = c->MakeDragDef(ground, 100, 100, -1, 5, 0.7f);
  c->BeginDrag(&negative);
  EXPECT_EQ(c->GetMouseJoint(), nullptr);

  b2MouseJointDef def = c->MakeDragDef(ground, 100, 100, 1000 * s.body()->GetMass(), 5, 0.7f);
  EXPECT_GT(def.stiffness, 0.0f);
  EXPECT_GT(def.damping, 0.0f);
  c->BeginDrag(&def);
  ASSERT_NE(c->GetMouseJoint(), nullptr);
  // The target is in metres, so (3, 1.5) is (300, 150) in the sprite's pixels.
  c->OnDrag(b2Vec2(3.0f, 1.5f));
  step(120);
  EXPECT_NEAR(s.group->GetPosition().x, 300.0f, 5.0f);
  EXPECT_NEAR(s.group->GetPosition().y, 150.0f, 5.0f);
  c->EndDrag();
  EXPECT_EQ(c->GetMouseJoint(), nullptr);
  EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0);

  // The ground going takes the joint; the control forgets it.
  c->BeginDrag(&def);
  ASSERT_NE(c->GetMouseJoint(), nullptr);
  scene.ClearAllGround();
  EXPECT_EQ(c->GetMouseJoint(), nullptr);
  c->EndDrag();
}

TEST_F(PhysicsTest, ShapesAndWorldMayGoInEitherOrder) {
  Sprite& a = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 200, 100);
  EXPECT_EQ(bodyCount(), 2);
  // The reference stays good although addSprite ran again, because the list holds pointers and
  // growing it moves no sprite.
  a.shape.reset();  // its body goes with it, and it leaves its node
  EXPECT_EQ(bodyCount(), 1);
  EXPECT_EQ(a.node->GetPhysicsShape(), nullptr);
  step(10);
  // The opposite order: the world goes while the second shape still lives, so its control must
  // drop the body pointer.
  scene.DestroyBox2dWorld();
  EXPECT_EQ(sprites[1]->body(), nullptr);
  sprites[1]->control()->SetBox2dBodyPosition(5, 5, 0);  // nothing left to move
  sprites.clear();
  // Gives TearDown a world to clear and destroy.
  scene.CreateBox2dWorld();
}

}  // namespace
