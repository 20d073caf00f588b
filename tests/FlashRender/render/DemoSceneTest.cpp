// The test title's demo scene, loaded from the binary form its tool writes,
// played and drawn at chosen times; the pictures are stand-in colours made
// under the same paths.
#include "FlashRenderFixture.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"

#include <memory>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;

const sbtest::Rgba kSky = rgb(0, 0, 255), kStar = rgb(255, 255, 0), kKnob = rgb(255, 128, 0);

class DemoSceneTest : public flashtest::FlashRenderTest {
protected:
  void SetUp() override {
    FlashRenderTest::SetUp();
    picture("Data/Demo/sky.png", 240, 130, 0, 0, 255);
    picture("Data/Demo/star.png", 24, 24, 255, 255, 0);
    picture("Data/Demo/dot.png", 8, 8, 255, 255, 255);
    picture("Data/Demo/knob.png", 40, 40, 255, 128, 0);
    ASSERT_TRUE(file.LoadFromBin(SB_DEMO_SCENE));
    scene = file.CreateScene("Demo");
    ASSERT_NE(scene->GetAnimationDatas(), nullptr);
    game().AddNode(scene, false);
    scene->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_PLAY_ON);
  }
  void picture(const char* path, int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgbBytes((size_t)w * h * 3);
    for (size_t i = 0; i < rgbBytes.size(); i += 3) {
      rgbBytes[i] = r;
      rgbBytes[i + 1] = g;
      rgbBytes[i + 2] = b;
    }
    textures.push_back(gxGetTextureManager2()->CreateTexture(path, w, h, rgbBytes.data(), 24, 0, 0, false));
  }
  // Plays on at 24 frames a second up to `until` seconds, then draws.
  void playTo(float until) {
    while (played + 1.0f / 48 < until) {
      scene->Update(1.0f / 24, false);
      played += 1.0f / 24;
    }
    frame();
  }

  FlashFile file;
  FlashScene* scene = nullptr;  // owned by the graph
  float played = 0.0f;
};

TEST_F(DemoSceneTest, FramesAtChosenTimes) {
  // The camera shows the scene at (230, 130): nothing outside that area.
  playTo(0.25f);
  EXPECT_EQ(pixelAt(100, 200), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(235, 135), kSky);
  EXPECT_EQ(pixelAt(260, 210), kKnob);  // the button
  // Intro, linear: the star is half-way from x 10 to 110.
  EXPECT_EQ(pixelAt(230 + 60 + 12, 130 + 10 + 12), kStar);
  EXPECT_EQ(pixelAt(230 + 10 + 12, 130 + 10 + 12), kSky);

  // Intro, simple ease: half-way down from y 10 to 70.
  playTo(0.75f);
  EXPECT_EQ(pixelAt(230 + 110 + 12, 130 + 40 + 12), kStar);
  EXPECT_EQ(pixelAt(230 + 60 + 12, 130 + 10 + 12), kSky);

  // Loop, custom curve: slow at first, far behind where linear would be.
  playTo(1.5f);
  EasingCurve curve;
  curve.SetControlPoints(0.7f, 0.0f, 0.9f, 0.4f);
  const int eased = (int)(110 + 90 * curve.GetYFromX(0.5f));
  EXPECT_EQ(pixelAt(230 + eased + 12, 130 + 70 + 12), kStar);
  EXPECT_EQ(pixelAt(230 + 155 + 12, 130 + 70 + 12), kSky);

  // The scene has ended; the walker loops on: no tween, it has jumped.
  playTo(2.5f);
  EXPECT_FALSE(scene->IsPlaying());
  EXPECT_EQ(pixelAt(230 + 200 + 12, 130 + 70 + 12), kStar);
  EXPECT_EQ(pixelAt(230 + eased + 12, 130 + 70 + 12), kSky);

  // Round the loop again: back at the loop's start.
  playTo(3.25f);
  EXPECT_EQ(pixelAt(230 + 110 + 8, 130 + 70 + 12), kStar);
  EXPECT_EQ(pixelAt(230 + 200 + 12, 130 + 70 + 12), kSky);
}

TEST_F(DemoSceneTest, TouchedButtonPlaysItsLabel) {
  playTo(0.1f);
  // A screen point goes into the scene through the camera.
  const FlashMatrix* camera = scene->GetCameraWorldMatrix();
  ASSERT_NE(camera, nullptr);
  const FlashNode::Vector inScene = camera->TransformPoint(250.0f, 200.0f);
  auto* button = dynamic_cast<SpriteNode*>(scene->PickNode(inScene));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetName(), "button");
  EXPECT_EQ(scene->PickNode(camera->TransformPoint(300.0f, 200.0f)), nullptr);
  ASSERT_TRUE(button->PlayAnimation("Press", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0));
  playTo(0.2f);
  EXPECT_EQ(pixelAt(260, 210), rgb(51, 77, 0));  // the knob tinted by the "Press" keyframe
}

}  // namespace
