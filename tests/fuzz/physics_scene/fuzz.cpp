// A physics page from an arbitrary binary scene file: every scene's ground
// and every sprite's shape go into a world that then steps. Box2D stops the
// process on data it cannot take, so this finds any that gets through. The
// seeds are the demo title's physics page and pages with shapes and grounds
// the physics must refuse or reduce, all written by the scene file's own
// writer (IStage_physics_tests checks them).
#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashFile.h"
#include "FuzzSupport.h"
#include "SpritePhysics.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (sbfuzz::init(), true);
  (void)ready;
  FlashFile file;
  if (!file.LoadFromMemory(data, (unsigned)size)) return 0;
  for (int i = 0; i < file.GetSceneCount() && i < 4; ++i) {
    std::unique_ptr<FlashScene> scene(file.CreateScene(file.GetSceneAt(i)->GetName().c_str()));
    if (!scene) continue;
    IStage::ISPhysicsScene physics;
    physics.CreateBox2dWorld();
    physics.SetGravity(10);
    if (PhysicsInfo* info = scene->GetPhysicsInfo()) physics.CreateBox2dGroundByPoints(info->ground.points);
    std::vector<std::unique_ptr<IStage::ISPhysicsShape>> shapes;
    for (int c = 0; c < scene->GetChildCount(); ++c)
      if (auto* sprite = dynamic_cast<SpriteNode*>(scene->GetChildAt(c)))
        if (auto shape = physicstest::startSpritePhysics(physics, sprite)) shapes.push_back(std::move(shape));
    for (int frame = 0; frame < 30; ++frame) {
      physics.UpdateBox2dWorld(1.0f / 30);
      physics.SetGravityDirection(frame % 3 - 1.0f, 1.0f);
    }
    shapes.clear();
    physics.ClearAllGround();
    physics.DestroyBox2dWorld();
  }
  return 0;
}
