// The demo title's physics page, read from the binary form its tool writes:
// its ground comes from the scene's physics block, its sprites' bodies from
// their shape keyframes, and everything falls into the valley and stays.
#include "PhysicsFixture.h"

#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashFile.h"

namespace {

// The valley's height at x: (0, 240) down to (240, 260) and up to (480, 240).
float groundAt(float x) { return x < 240 ? 240 + x / 12 : 260 - (x - 240) / 12; }

TEST(PhysicsDemo, SpritesFallIntoTheValleyAndRestThere) {
  FlashFile file;
  ASSERT_TRUE(file.Load(SB_PHYSICS_DEMO));
  std::unique_ptr<FlashScene> scene(file.CreateScene("Physics"));
  ASSERT_TRUE(scene);
  ASSERT_NE(scene->GetPhysicsInfo(), nullptr);

  IStage::ISPhysicsScene physics;
  physics.CreateBox2dWorld();
  physics.SetGravity(10);
  ASSERT_NE(physics.CreateBox2dGroundByPoints(scene->GetPhysicsInfo()->ground.points), nullptr);
  std::vector<std::unique_ptr<IStage::ISPhysicsShape>> shapes;
  std::vector<SpriteNode*> sprites;
  for (const char* name : {"ball", "crate", "wedge"}) {
    auto* sprite = dynamic_cast<SpriteNode*>(scene->GetChild(name, false));
    ASSERT_NE(sprite, nullptr) << name;
    shapes.push_back(physicstest::startSpritePhysics(physics, sprite));
    ASSERT_TRUE(shapes.back()) << name;
    sprites.push_back(sprite);
  }
  EXPECT_EQ(shapes[0]->GetBaseObject()->GetShapeType(), IStage::ISPhysicsControl::SHAPE_CIRCLE);
  EXPECT_EQ(shapes[2]->GetBaseObject()->GetShapeType(), IStage::ISPhysicsControl::SHAPE_POLYGON);
  const float startY = sprites[0]->GetPosition().y;

  for (int frame = 0; frame < 600; ++frame) {
    physics.UpdateBox2dWorld(1.0f / 60);
    scene->Update(1.0f / 60, false);
  }
  EXPECT_GT(sprites[0]->GetPosition().y, startY + 100);
  for (size_t i = 0; i < shapes.size(); ++i) {
    const tMath::tVector<float, 3> c = shapes[i]->GetBaseObject()->GetBox2dBodyCenter();
    // Above the ground, within a sprite's size of it, inside the screen.
    EXPECT_LT(c.y, groundAt(c.x)) << i;
    EXPECT_GT(c.y, groundAt(c.x) - 40) << i;
    EXPECT_GT(c.x, 0) << i;
    EXPECT_LT(c.x, 480) << i;
    // The damped polygons come to rest; the ball (undamped) may still roll.
    if (i > 0) {
      EXPECT_FALSE(shapes[i]->GetBaseObject()->GetBody()->IsAwake()) << i;
    }
  }
  shapes.clear();
  physics.ClearAllGround();
  physics.DestroyBox2dWorld();
}

}  // namespace
