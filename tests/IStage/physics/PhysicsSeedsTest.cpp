// The physics fuzz target's seeds are written by the scene file's own writer:
// the demo title's physics page, and a page of shapes and grounds that the
// physics must refuse or reduce. This test checks they match the writer and
// that such a page steps without stopping the process; with
// SB_WRITE_CORPUS=1 it writes them again.
#include "PhysicsFixture.h"

#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashFile.h"
#include "support/TestSupport.h"

#include <string>

namespace {

std::string polygonSprite(const char* name, const std::string& points, int count) {
  return std::string(R"(<Sprite Name=")") + name + R"(" Duration="1"><Layers LayerCount="1">)" +
         R"(<PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1">)" +
         R"(<Shape Width="30" Height="30" EdgeCount=")" + std::to_string(count) + R"(">)" + points +
         "</Shape></Key></PhysicsShapeLayer></Layers></Sprite>";
}

std::string spriteLayer(const char* name, int x) {
  return std::string(R"(<SpriteLayer Name=")") + name + R"(" Sprite=")" + name +
         R"(" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X=")" + std::to_string(x) +
         R"(" Y="20" TransformX=")" + std::to_string(x) + R"(" TransformY="20" Animation=")" + name +
         R"(" NamedFrame="" Loop="loop"/></SpriteLayer>)";
}

// Shapes the engine cannot take as they are, over a ground of too many
// points; a second scene whose ground is a single point.
std::string refusedPage() {
  std::string twelve;
  for (int i = 0; i < 12; ++i)
    twelve += "<Point X=\"" + std::to_string((int)(20 * std::cos(i * 0.5236))) + "\" Y=\"" +
              std::to_string((int)(20 * std::sin(i * 0.5236))) + "\"/>";
  std::string ground;
  for (int i = 0; i < 300; ++i) ground += "<P X=\"" + std::to_string(i * 2) + "\" Y=\"" + std::to_string(250 + i % 3) + "\"/>";
  return R"(<FlashFile FrameRate="24"><Sprites Count="5">)" +
         polygonSprite("line", R"(<Point X="0" Y="0"/><Point X="10" Y="10"/><Point X="20" Y="20"/>)", 3) +
         polygonSprite("pair", R"(<Point X="0" Y="0"/><Point X="10" Y="0"/>)", 2) +
         polygonSprite("many", twelve, 12) +
         polygonSprite("nan", R"(<Point X="nan" Y="0"/><Point X="10" Y="0"/><Point X="5" Y="9"/>)", 3) +
         R"(<Sprite Name="hole" Duration="1"><Layers LayerCount="1"><PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1">)"
         R"(<Key StartTime="0" Duration="1"><Shape isOval="true" Width="-8" Height="8"/></Key></PhysicsShapeLayer></Layers></Sprite>)"
         R"(</Sprites><Scenes Count="2"><Scene Name="Refused" Duration="1"><Physics><Ground EdgeCount="150">)" +
         ground + R"(</Ground></Physics><Layers LayerCount="5">)" + spriteLayer("line", 40) + spriteLayer("pair", 120) +
         spriteLayer("many", 200) + spriteLayer("nan", 280) + spriteLayer("hole", 360) +
         R"(</Layers></Scene><Scene Name="Point" Duration="1"><Physics><Ground EdgeCount="1"><P X="4" Y="4"/></Ground></Physics>)"
         R"(<Layers LayerCount="1">)" + spriteLayer("many", 100) + R"(</Layers></Scene></Scenes></FlashFile>)";
}

TEST(PhysicsSeeds, CorpusMatchesTheWriterAndRefusedShapesStepSafely) {
  const std::string demo = sbtest::readFile(SB_PHYSICS_DEMO);
  ASSERT_FALSE(demo.empty());
  sbtest::checkCorpus("physics_scene", {{"demo.flb", demo}});

  const std::string xml = refusedPage();
  FlashFile file;
  ASSERT_TRUE(file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  const std::vector<unsigned char> bytes = file.SaveToMemory();
  sbtest::checkCorpus("physics_scene", {{"refused.flb", std::string(bytes.begin(), bytes.end())}});

  // Only the twelve-cornered shape makes a body (reduced to eight corners).
  std::unique_ptr<FlashScene> scene(file.CreateScene("Refused"));
  ASSERT_TRUE(scene);
  IStage::ISPhysicsScene physics;
  physics.CreateBox2dWorld();
  physics.SetGravity(10);
  b2Body* ground = physics.CreateBox2dGroundByPoints(scene->GetPhysicsInfo()->ground.points);
  ASSERT_NE(ground, nullptr);
  std::vector<std::unique_ptr<IStage::ISPhysicsShape>> made;
  for (const char* name : {"line", "pair", "many", "nan", "hole"}) {
    auto shape = physicstest::startSpritePhysics(physics, dynamic_cast<SpriteNode*>(scene->GetChild(name, false)));
    EXPECT_EQ((bool)shape, std::string(name) == "many") << name;
    if (shape) made.push_back(std::move(shape));
  }
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(static_cast<b2PolygonShape*>(made[0]->GetBaseObject()->GetBody()->GetFixtureList()->GetShape())->m_count, 8);
  for (int i = 0; i < 120; ++i) physics.UpdateBox2dWorld(1.0f / 60);
  EXPECT_LT(made[0]->GetBaseObject()->GetBox2dBodyCenter().y, 252.0f);
  made.clear();
  physics.DestroyBox2dWorld();
}

}  // namespace
