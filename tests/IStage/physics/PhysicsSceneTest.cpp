// The physics world of a page: gravity and its limits, the ground, a ball
// falling to rest, and the contacts a step records.
#include "PhysicsFixture.h"

#include "GeneralLibrary/InputSystem/InputManager.h"

#include <cmath>
#include <functional>

namespace {

using physicstest::PhysicsTest;
using physicstest::Points;
using physicstest::Sprite;

const float kPi = 3.14159265f;

TEST_F(PhysicsTest, SetGravityKeepsAUnitDirectionElsePullsStraightDown) {
  struct Case {
    b2Vec2 before;
    float g;
    b2Vec2 after;
  } cases[] = {
      {{0, 0}, 10, {0, 10}},  // a new world
      {{3, 4}, 5, {3, 4}},    // normalises to exactly length 1
      {{1, 1}, 10, {0, 10}},  // normalised length 0.99999994, not 1
      {{0, -2}, 7, {0, -7}},
  };
  for (const Case& c : cases) {
    scene.GetWorld()->SetGravity(c.before);
    scene.SetGravity(c.g);
    const b2Vec2 g = scene.GetWorld()->GetGravity();
    EXPECT_FLOAT_EQ(g.x, c.after.x) << c.before.x << "," << c.before.y;
    EXPECT_FLOAT_EQ(g.y, c.after.y) << c.before.x << "," << c.before.y;
  }
  EXPECT_FLOAT_EQ(scene.GetGravity(), 7.0f);
}

TEST_F(PhysicsTest, GravityDirectionTurnsWithinTheAngleLimits) {
  struct Case {
    float minimum, maximum, x, y;
    float angle;  // expected, from straight down, positive towards +x
  } cases[] = {
      {255, 255, 1, 0, kPi / 2},
      {255, 255, -1, 1, -kPi / 4},
      {255, kPi / 6, 1, 0, kPi / 6},            // clamped to the maximum
      {-kPi / 8, 255, -1, 1, -kPi / 8},         // clamped to the minimum
      {-kPi / 3, kPi / 3, 0, 5, 0},             // inside both
  };
  for (const Case& c : cases) {
    scene.GetWorld()->SetGravity(b2Vec2(0, 10));
    scene.LimitGravityAngular(c.minimum, c.maximum);
    scene.SetGravityDirection(c.x, c.y);
    const b2Vec2 g = scene.GetWorld()->GetGravity();
    EXPECT_NEAR(g.Length(), 10.0f, 1e-4f);
    EXPECT_NEAR(g.x, 10.0f * std::sin(c.angle), 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(g.y, 10.0f * std::cos(c.angle), 1e-4f) << c.x << "," << c.y;
  }
  // No direction: nothing changes, and UpdateGravityDirection adds to the present one.
  scene.LimitGravityAngular(255, 255);
  scene.GetWorld()->SetGravity(b2Vec2(0, 10));
  scene.SetGravityDirection(0, 0);
  EXPECT_EQ(scene.GetWorld()->GetGravity().y, 10.0f);
  scene.UpdateGravityDirection(10, -10);
  EXPECT_NEAR(scene.GetWorld()->GetGravity().x, 10.0f, 1e-4f);
  EXPECT_NEAR(scene.GetWorld()->GetGravity().y, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, TurningGravityWakesSleepingBodies) {
  Sprite& box = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  box.body()->SetAwake(false);
  scene.SetGravityDirection(1, 1);
  EXPECT_TRUE(box.body()->IsAwake());
}

TEST(PhysicsAccelerometer, GravityFromTheSample) {
  struct Case {
    int x, y;
    float gx, gy;
  } cases[] = {{0, 0, 0, 1}, {2, -3, -2, 3}, {0, 4, 0, -4}};
  for (const Case& c : cases) {
    Orvane::Tessel::tAccelerometerData d{};
    d.accelX = c.x;
    d.accelY = c.y;
    d.accelZ = 9;
    InputManager::instance().accelerometer().setAccelData(d);
    const tMath::tVector<float, 3> g = Phys_GetAccelData();
    EXPECT_EQ(g.x, c.gx);
    EXPECT_EQ(g.y, c.gy);
    EXPECT_EQ(g.z, 0.0f);
  }
  InputManager::instance().accelerometer().setAccelData(Orvane::Tessel::tAccelerometerData{});
}

TEST_F(PhysicsTest, ABallDroppedOnTheGroundComesToRestOnIt) {
  ASSERT_NE(scene.CreateBox2dGroundByPoints(Points{{0, 210}, {240, 210}, {480, 210}}), nullptr);
  Sprite& ball = addSprite(PHYSICS_SHAPE_OVAL, 40, 40, 200, 20);
  ASSERT_TRUE(created);
  float lowest = 0;
  for (int i = 0; i < 600; ++i) {
    step(1);
    lowest = std::max(lowest, ball.group->GetPosition().y);
  }
  const FlashNode::Vector p = ball.group->GetPosition();
  // Radius 20 pixels on a ground 210 down: the centre rests above it, and
  // on landing (discrete steps) dipped a few pixels at most, never through.
  EXPECT_NEAR(p.y, 190.0f, 3.0f);
  EXPECT_LT(lowest, 200.0f);
  EXPECT_NEAR(p.x, 200.0f, 1.0f);
  EXPECT_FALSE(ball.body()->IsAwake());
  // Positions come out at 100 pixels per metre.
  EXPECT_NEAR(ball.control()->GetBox2dBodyCenter().y, ball.body()->GetPosition().y * 100.0f, 1e-3f);
  // A contact with the ground is no record.
  EXPECT_EQ(scene.GetContactCount(), 0);
}

TEST_F(PhysicsTest, GroundPointsAreCheckedAndClipped) {
  Points many;
  for (int i = 0; i < 300; ++i) many.push_back({(float)i * 2, 250});
  b2Body* ground = scene.CreateBox2dGroundByPoints(many);
  ASSERT_NE(ground, nullptr);
  int edges = 0;
  for (b2Fixture* f = ground->GetFixtureList(); f; f = f->GetNext()) {
    EXPECT_EQ(f->GetType(), b2Shape::e_edge);
    ++edges;
  }
  EXPECT_EQ(edges, 255);  // 256 points kept

  const float nan = std::nanf("");
  EXPECT_EQ(scene.CreateBox2dGroundByPoints(Points{{10, 10}}), nullptr);
  EXPECT_EQ(scene.CreateBox2dGroundByPoints(Points{{10, 10}, {10.1f, 10}, {nan, 4}}), nullptr);
  b2Body* second = scene.CreateBox2dGroundByPoints(Points{{0, 0}, {nan, 1}, {0, 0}, {50, 0}});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetFixtureList()->GetNext(), nullptr);  // one edge

  EXPECT_EQ(scene.GetMainGround(), ground);
  EXPECT_EQ(scene.GetGroundList().size(), 2u);
  scene.ClearAllGround();
  EXPECT_EQ(scene.GetMainGround(), nullptr);
  EXPECT_EQ(bodyCount(), 0);
}

TEST_F(PhysicsTest, GroundIsSolidFromBelowToo) {
  scene.CreateBox2dGroundByPoints(Points{{0, 100}, {480, 100}});
  scene.GetWorld()->SetGravity(b2Vec2(0, -10));  // falling upwards
  Sprite& box = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 240, 200);
  step(300);
  EXPECT_NEAR(box.group->GetPosition().y, 110.0f, 3.0f);
}

// The step in which two sprites first touch records their contacts.
int contactsWhenTheyMeet(IStage::ISPhysicsScene& scene, std::function<void()> stepOnce) {
  for (int i = 0; i < 300; ++i) {
    stepOnce();
    if (scene.GetContactCount() > 0) return scene.GetContactCount();
  }
  return 0;
}

TEST_F(PhysicsTest, ContactsBetweenSpritesOnePerManifoldPointOrOneWithASensor) {
  scene.CreateBox2dGroundByPoints(Points{{0, 250}, {480, 250}});
  Sprite& low = addSprite(PHYSICS_SHAPE_RECTANGLE, 60, 20, 240, 240);
  Sprite& high = addSprite(PHYSICS_SHAPE_RECTANGLE, 40, 20, 240, 150);
  const int n = contactsWhenTheyMeet(scene, [&] { step(1); });
  ASSERT_EQ(n, 2);  // a box landing flat on a box: two points
  for (int i = 0; i < n; ++i) {
    const IStage::ISPhysicsContact& c = scene.GetContact(i);
    EXPECT_FALSE(c.sensor);
    EXPECT_TRUE((c.nodeA == low.node && c.nodeB == high.node) || (c.nodeA == high.node && c.nodeB == low.node));
    EXPECT_NEAR(std::fabs(c.normalY), 1.0f, 1e-3f);
    EXPECT_NEAR(c.pointY, 2.3f, 0.05f);  // metres: the low box's top
  }

  Sprite& ghost = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  ghost.control()->SetBox2dBodyIsSensor(true);
  Sprite& target = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 200, {}, b2_staticBody);
  (void)target;
  const int sensed = contactsWhenTheyMeet(scene, [&] { step(1); });
  ASSERT_EQ(sensed, 1);
  EXPECT_TRUE(scene.GetContact(0).sensor);
  EXPECT_EQ(scene.GetContact(0).pointX, 0.0f);
}

TEST_F(PhysicsTest, ClearWorldStopsBodiesAndResetsTheSwitches) {
  Sprite& box = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  box.control()->SetBox2dBodyLineVelocity(300, -100);
  EXPECT_FLOAT_EQ(box.body()->GetLinearVelocity().x, 3.0f);
  Phys_EnableDebug(true);
  Phys_EnableMouseTouched(true);
  scene.ClearWorld();
  EXPECT_EQ(box.body()->GetLinearVelocity().x, 0.0f);
  EXPECT_FALSE(IStage::getPhysicsConfig().debug);
  EXPECT_FALSE(IStage::getPhysicsConfig().mouseTouched);
  EXPECT_EQ(scene.GetGravityVector().y, 0.0f);
}

TEST_F(PhysicsTest, LongAndUnevenFramesMoveABodyAsSteadyFramesDo) {
  // A block dropped onto the floor of a walled meadow: frames of a quarter
  // second and a stall of two seconds must not carry it through the floor's
  // thin edge; a frame of 0.1 s moves it as six frames of a 60th do.
  ASSERT_NE(scene.CreateBox2dGroundByPoints(Points{{0, 0}, {0, 224}, {480, 224}, {480, 0}}), nullptr);
  Sprite& steady = addSprite(PHYSICS_SHAPE_RECTANGLE, 48, 48, 100, 64);
  Sprite& uneven = addSprite(PHYSICS_SHAPE_RECTANGLE, 48, 48, 300, 64);
  ASSERT_TRUE(created);
  steady.body()->SetEnabled(false);
  scene.UpdateBox2dWorld(0.1f);
  const float afterLongFrame = uneven.body()->GetPosition().y;
  steady.body()->SetEnabled(true);
  uneven.body()->SetEnabled(false);
  for (int i = 0; i < 6; ++i) scene.UpdateBox2dWorld(1.0f / 60.0f);
  EXPECT_NEAR(steady.body()->GetPosition().y, afterLongFrame, 1e-4f);
  uneven.body()->SetEnabled(true);
  for (float dt : {0.25f, 0.25f, 2.0f, 0.04f, 0.25f, 0.12f, 0.25f, 0.25f, 0.033f, 0.25f, 2.0f, 0.25f})
    scene.UpdateBox2dWorld(dt);
  for (int i = 0; i < 120; ++i) scene.UpdateBox2dWorld(1.0f / 60.0f);
  EXPECT_NEAR(uneven.group->GetPosition().y, 200.0f, 2.0f) << "resting on the floor";
  EXPECT_NEAR(steady.group->GetPosition().y, 200.0f, 2.0f);
}

TEST_F(PhysicsTest, StepsThatAreNotPositiveNumbersDoNothing) {
  Sprite& box = addSprite(PHYSICS_SHAPE_RECTANGLE, 20, 20, 100, 100);
  for (float dt : {0.0f, -1.0f, std::nanf(""), INFINITY}) scene.UpdateBox2dWorld(dt);
  EXPECT_EQ(box.body()->GetPosition().y, 1.0f);
}

}  // namespace
