// Word tracing and free drawing against a recording canvas, on letters built
// in code: a letter at (100, 50) with one or two strokes, each holding three
// 10 x 10 control points along y 50..60 at x 100, 150 and 200.
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "UI/Drawing/DrawingModes.h"
#include "hud/HudFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = IDrawingCanvas::Vector;

// Paintable area: canvas x 85..205, y 25..45, i.e. screen x 95..215, y 45..65
// with the canvas node at (10, 20).
struct FakeCanvas : IDrawingCanvas {
  std::vector<std::pair<V, V>> ink;  // since the last clear
  int clears = 0, maskClears = 0;
  std::vector<std::pair<int, int>> masks;
  std::vector<std::vector<int>> maskQueries;  // {x, y, radius}
  FlashScene* scene = nullptr;

  void DrawLine(const V& a, const V& b) override { ink.emplace_back(a, b); }
  void ClearCanvas() override {
    ink.clear();
    ++clears;
  }
  void SetCanvasMask(int x, int y, const SpriteFrame*) override { masks.emplace_back(x, y); }
  void ClearCanvasMask() override { ++maskClears; }
  bool IsInsideCanvasMask(int x, int y, int r) override {
    maskQueries.push_back({x, y, r});
    return x >= 85 - r && x <= 205 + r && y >= 25 - r && y <= 45 + r;
  }
  V GetCanvasPosition() override { return V{10.0f, 20.0f}; }
  FlashScene* GetDrawingScene() override { return scene; }
};

struct Letter {
  FlashScene scene;
  SpriteNode* node = nullptr;  // handed to a DrawingLetter, which owns it

  explicit Letter(int strokes) {
    node = new SpriteNode();
    node->SetName("Letter_x");
    node->SetPosition(100.0f, 50.0f);
    scene.AddChild(node, true);
    for (int s = 1; s <= strokes; ++s) {
      auto* stroke = new SpriteNode();
      stroke->SetName("Stroke" + std::to_string(s * 2));  // numbers with gaps are fine
      node->AddChild(stroke, true);
      auto* mask = new FlashAnimatedElement();
      mask->SetName("Mask");
      mask->SetPosition(-5.0f, -5.0f);
      stroke->AddChild(mask, true);
      mask->AddChild(new SpriteSheetNode(), true);
      for (int n = 1; n <= 3; ++n) {
        auto* box = new BoundingBoxNode();
        box->SetName("Bounding_ControlPoint" + std::to_string(n));
        box->SetSize(10.0f, 10.0f);
        box->SetPosition(50.0f * (n - 1), 0.0f);
        stroke->AddChild(box, true);
      }
    }
    scene.Update(0.0f, false);
  }
};

}  // namespace

TEST(DrawingLetter, TracesControlPointsInOrderAndWipesInkWhenTheStrokeCompletes) {
  Letter built(1);
  FakeCanvas canvas;
  DrawingLetter letter;
  letter.Init(&canvas, built.node);
  ASSERT_EQ(letter.GetStrokeCount(), 1);
  letter.Start();
  // The mask's sheet node sits at screen (95, 45): canvas (85, 25).
  ASSERT_EQ(canvas.masks.size(), 1u);
  EXPECT_EQ(canvas.masks[0], std::make_pair(85, 25));
  EXPECT_EQ(letter.GetState(), DrawingLetter::StrokeIntro);
  EXPECT_FALSE(letter.OnDrawStart(V{105, 55}));  // refused during the intro
  EXPECT_TRUE(canvas.ink.empty());
  letter.Update();
  ASSERT_EQ(letter.GetState(), DrawingLetter::Drawing);

  EXPECT_TRUE(letter.OnDrawStart(V{105, 55}));
  ASSERT_EQ(canvas.ink.size(), 1u);
  EXPECT_TRUE(letter.OnDrawMove(V{105, 55}, V{107, 55}));  // inside point 1
  EXPECT_EQ(letter.GetControlPointIndex(), 1);
  EXPECT_TRUE(letter.OnDrawMove(V{107, 55}, V{130, 55}));  // between points: the mask carries it
  EXPECT_EQ(letter.GetControlPointIndex(), 1);
  EXPECT_TRUE(letter.OnDrawMove(V{130, 55}, V{155, 55}));
  EXPECT_EQ(letter.GetControlPointIndex(), 2);
  // A fast swipe whose samples miss point 3 (x 200..210) still crosses it.
  const int clearsBefore = canvas.clears;
  EXPECT_FALSE(letter.OnDrawMove(V{155, 55}, V{214, 55}));
  EXPECT_EQ(letter.GetState(), DrawingLetter::StrokeComplete);
  EXPECT_EQ(canvas.clears, clearsBefore + 1);  // the completed stroke's ink goes
  EXPECT_TRUE(canvas.ink.empty());
  EXPECT_FALSE(letter.OnDrawMove(V{214, 55}, V{215, 55}));  // no longer followed

  letter.Update();
  EXPECT_TRUE(letter.IsLetterComplete());
}

TEST(DrawingLetter, WrongMovesWipeTheStroke) {
  Letter built(2);
  FakeCanvas canvas;
  DrawingLetter letter;
  letter.Init(&canvas, built.node);
  ASSERT_EQ(letter.GetStrokeCount(), 2);
  letter.Start();
  letter.Update();
  ASSERT_EQ(letter.GetState(), DrawingLetter::Drawing);

  // Crossing point 2 before point 1 passes nothing: only the mask judges it.
  ASSERT_TRUE(letter.OnDrawStart(V{155, 48}));
  EXPECT_TRUE(letter.OnDrawMove(V{155, 48}, V{155, 55}));
  EXPECT_EQ(letter.GetControlPointIndex(), 0);

  // The mask's slack is 4 pixels, measured from the canvas node's position.
  struct Case {
    float y;
    bool kept;
  } cases[] = {{69.0f, true}, {70.0f, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(letter.OnDrawStart(V{105, 55}));
    ASSERT_TRUE(letter.OnDrawMove(V{105, 55}, V{106, 55}));
    ASSERT_EQ(letter.GetControlPointIndex(), 1);
    const int clears = canvas.clears;
    EXPECT_EQ(letter.OnDrawMove(V{120, 55}, V{120, c.y}), c.kept) << c.y;
    EXPECT_EQ(canvas.maskQueries.back(), (std::vector<int>{110, (int)c.y - 20, 4}));
    EXPECT_EQ(canvas.clears, clears + (c.kept ? 0 : 1)) << c.y;
    EXPECT_EQ(letter.GetControlPointIndex(), c.kept ? 1 : 0) << c.y;
    letter.OnDrawEnd(V{120, c.y});
  }

  // Lifting the finger before the last point wipes the ink and restarts.
  ASSERT_TRUE(letter.OnDrawStart(V{105, 55}));
  ASSERT_TRUE(letter.OnDrawMove(V{105, 55}, V{155, 55}));
  const int clears = canvas.clears;
  letter.OnDrawEnd(V{155, 55});
  EXPECT_EQ(canvas.clears, clears + 1);
  EXPECT_EQ(letter.GetControlPointIndex(), 0);
  EXPECT_EQ(letter.GetState(), DrawingLetter::Drawing);

  // Completing stroke 1 moves on to stroke 2 with its own mask and intro.
  ASSERT_TRUE(letter.OnDrawStart(V{105, 55}));
  ASSERT_TRUE(letter.OnDrawMove(V{105, 55}, V{155, 55}));
  ASSERT_TRUE(letter.OnDrawMove(V{155, 55}, V{156, 55}));
  ASSERT_FALSE(letter.OnDrawMove(V{156, 55}, V{205, 55}));
  letter.Update();
  EXPECT_EQ(letter.GetStrokeIndex(), 1);
  EXPECT_EQ(letter.GetState(), DrawingLetter::StrokeIntro);
  EXPECT_EQ(canvas.masks.size(), 2u);
  EXPECT_FALSE(letter.IsLetterComplete());
}

TEST(FreeDrawMode, EveryTouchLeavesInkAndItNeverFinishes) {
  FakeCanvas canvas;
  FreeDrawMode mode;
  mode.Init(&canvas);
  mode.OnStart();
  EXPECT_TRUE(mode.OnDrawStart(V{1, 2}));
  EXPECT_TRUE(mode.OnDrawMove(V{1, 2}, V{300, 200}));  // anywhere: there is no mask
  ASSERT_EQ(canvas.ink.size(), 2u);
  EXPECT_EQ(canvas.ink[0].first, (V{1, 2}));
  EXPECT_EQ(canvas.ink[0].second, (V{1, 2}));
  EXPECT_EQ(canvas.ink[1].second, (V{300, 200}));
  mode.Update(1.0f);
  EXPECT_FALSE(mode.IsFinish());
}

TEST(DrawWordMode, LettersStandApartFromTheCanvasAndTheWordFinishes) {
  // Letter symbols without strokes: each counts as traced once it is current.
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\"><Sprites Count=\"3\">";
  for (const char* s : {"Letter_b", "Letter_a", "Letter_t"}) xml += hudtest::sprite(s, {}, {hudtest::box(10, 10, 1)});
  xml += "</Sprites></FlashFile>";
  FlashFile file;
  ASSERT_TRUE(file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  FlashScene scene;
  scene.SetFlashFile(&file);
  scene.AddChild(new FlashNode(), true);  // so index 1 is a real position
  FakeCanvas canvas;
  canvas.scene = &scene;
  {
    DrawWordMode mode;
    mode.Init(&canvas);
    mode.SetWord("bat");
    ASSERT_EQ(mode.GetLetterCount(), 3);
    const float xs[] = {50.0f, 150.0f, 250.0f};  // 40, 140, 240 from the canvas at (10, 20)
    for (int i = 0; i < 3; ++i) {
      SpriteNode* node = mode.GetLetter(i)->GetLetterNode();
      ASSERT_NE(node, nullptr) << i;
      EXPECT_EQ(node->GetName(), "DrawingLetter_" + std::to_string(i));
      EXPECT_EQ(node->GetPosition(), (V{xs[i], 25.0f})) << i;
    }
    // Each letter goes in at index 1: the last one added is there.
    EXPECT_EQ(scene.GetChildAt(1), mode.GetLetter(2)->GetLetterNode());
    mode.OnStart();
    int updates = 0;
    while (!mode.IsFinish() && updates < 10) {
      mode.Update(0.0f);
      ++updates;
    }
    EXPECT_TRUE(mode.IsFinish());
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(mode.GetCurrentIndex(), 3);
    mode.OnExit();
    EXPECT_EQ(canvas.maskClears, 1);
  }
  // The mode's letters take their nodes out of the scene with them.
  EXPECT_EQ(scene.GetChildCount(), 1);

  DrawWordMode tooLong;
  tooLong.Init(&canvas);
  tooLong.SetWord("abcdef");  // letters past the fourth are left out
  EXPECT_EQ(tooLong.GetLetterCount(), 4);
  EXPECT_NE(tooLong.GetLetter(0)->GetLetterNode(), nullptr);
  // A letter whose symbol is missing has nothing to trace and is skipped.
  EXPECT_EQ(tooLong.GetLetter(2)->GetLetterNode(), nullptr);
  tooLong.SetCurrentLetter(2);
  EXPECT_TRUE(tooLong.GetLetter(2)->IsLetterComplete());
}
