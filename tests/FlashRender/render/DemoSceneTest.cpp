// The test title's demo scene, loaded from the binary form its tool writes
// (with its sprite sheet's binary form) inside a title folder, played and
// drawn at chosen times; the pictures are stand-in colours made under the
// same paths, the text is drawn with the title's default font.
#include "FlashRenderFixture.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "IStage/StoryTextLayer.h"

#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;

const sbtest::Rgba kSky = rgb(0, 0, 255), kStar = rgb(255, 255, 0), kKnob = rgb(255, 128, 0);
// The two halves of the sprite sheet's page: frames "step1" and "step2".
const sbtest::Rgba kStep1 = rgb(255, 0, 0), kStep2 = rgb(128, 0, 255);
// Where the scene's (0, 0) is on the screen.
constexpr int kLeft = 230, kTop = 130;

class DemoSceneTest : public flashtest::FlashRenderTest {
protected:
  void SetUp() override {
    FlashRenderTest::SetUp();
    // The scene names its sheet, and the text its font, inside the title.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    previousDir = cwd;
    free(cwd);
    ASSERT_EQ(chdir(SB_DEMO_ROOT), 0);
    picture("Data/Demo/sky.png", 240, 130, 0, 0, 255);
    picture("Data/Demo/star.png", 24, 24, 255, 255, 0);
    picture("Data/Demo/dot.png", 8, 8, 255, 255, 255);
    picture("Data/Demo/knob.png", 40, 40, 255, 128, 0);
    picture("Data/Demo/legs.png", 32, 16, 255, 0, 0, 16, kStep2);
    // The scene's story text registers as the title does it; with no book it
    // shows nothing.
    IStage::RegisterStoryTextLayer();
    ASSERT_TRUE(file.LoadFromBin("Data/Demo/demo.flb"));
    // The sheet comes from its binary form (the XML beside it says the same).
    SpriteSheet* legs = file.GetSpriteSheet("legs");
    ASSERT_NE(legs, nullptr);
    ASSERT_EQ(legs->GetFrameCount(), 2);
    scene = file.CreateScene("Demo");
    ASSERT_NE(scene->GetAnimationDatas(), nullptr);
    game().AddNode(scene, false);
    scene->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_PLAY_ON);
  }
  void TearDown() override {
    FlashRenderTest::TearDown();
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }
  // A w x h picture in one colour, or from column `split` on in `right`.
  void picture(const char* path, int w, int h, unsigned char r, unsigned char g, unsigned char b, int split = INT_MAX,
               sbtest::Rgba right = {}) {
    std::vector<unsigned char> rgbBytes;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool left = x < split;
        rgbBytes.push_back(left ? r : (unsigned char)right.r);
        rgbBytes.push_back(left ? g : (unsigned char)right.g);
        rgbBytes.push_back(left ? b : (unsigned char)right.b);
      }
    textures.push_back(gxGetTextureManager2()->CreateTexture(path, w, h, rgbBytes.data(), 24, 0, 0, false));
  }
  // Pixels of the caption's box that pass `is`: text is not moved by the
  // camera, so its 100 x 24 box is at (290, 234) of the screen.
  static int captionPixels(const std::function<bool(int r, int g, int b)>& is) {
    const std::vector<unsigned char> f = sbtest::readFrame();
    int count = 0;
    for (int y = 234; y < 258; ++y)
      for (int x = 290; x < 390; ++x) {
        const unsigned char* p = &f[((size_t)y * 480 + x) * 4];
        count += is(p[0], p[1], p[2]) ? 1 : 0;
      }
    return count;
  }
  static bool white(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
  static bool yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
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
  std::string previousDir;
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

TEST_F(DemoSceneTest, SpriteSheetFramesAndCaptionChangeWithTheKeyframes) {
  // The sheet's frame at scene (200, 104), 16 x 16: step1, step2, step1.
  const int legX = kLeft + 200, legY = kTop + 104;
  struct Case {
    float time;
    sbtest::Rgba legs;
    bool ready;  // "Ready" in white, else "Go!" in yellow
  } cases[] = {{0.25f, kStep1, true}, {0.75f, kStep2, true}, {1.25f, kStep1, false}, {1.75f, kStep2, false}};
  for (const Case& c : cases) {
    playTo(c.time);
    for (const auto& at : {std::pair<int, int>{legX + 1, legY + 1}, {legX + 14, legY + 14}})
      EXPECT_EQ(pixelAt(at.first, at.second), c.legs) << c.time << " at " << at.first << "," << at.second;
    EXPECT_EQ(pixelAt(legX - 2, legY + 8), kSky) << c.time;
    EXPECT_EQ(pixelAt(legX + 18, legY + 8), kSky) << c.time;
    // Drawn text in its colour only, on the sky.
    EXPECT_GT(captionPixels(c.ready ? white : yellow), 20) << c.time;
    EXPECT_EQ(captionPixels(c.ready ? yellow : white), 0) << c.time;
    EXPECT_GT(captionPixels([](int r, int g, int b) { return r == 0 && g == 0 && b == 255; }), 1000) << c.time;
  }
  auto* caption = dynamic_cast<TextNode*>(scene->GetChild("caption", false));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetText(), "Go!");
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
