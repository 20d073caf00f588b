// Scene graphs drawn through the render manager, checked by read-back pixels.
#include "FlashRenderFixture.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"

#include <cmath>
#include <cstdlib>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;
using sbtest::Rgba;

class SceneDrawTest : public flashtest::FlashRenderTest {};

void expectNear(const Rgba& got, const Rgba& want, int tolerance = 2) {
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << got << " vs " << want;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << got << " vs " << want;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << got << " vs " << want;
}

TEST_F(SceneDrawTest, PainterOrderByDepthAndInsertion) {
  // Four overlapping 40 x 40 quads 10 pixels apart: P, Q, R at depth 0 in
  // that order, S at depth -5 added last, and F added in front.
  game().AddNode(quad(red, 0, 0, 40, 40, "P"), false);
  game().AddNode(quad(green, 10, 0, 40, 40, "Q"), false);
  game().AddNode(quad(blue, 20, 0, 40, 40, "R"), false);
  game().AddNode(quad(white, 30, 0, 40, 40, "S", -5), false);
  game().AddNode(quad(blue, 0, 30, 40, 20, "F"), true);
  frame();
  EXPECT_EQ(pixelAt(35, 20), rgb(255, 0, 0));  // P over everything
  EXPECT_EQ(pixelAt(45, 20), rgb(0, 255, 0));  // Q over R and S
  EXPECT_EQ(pixelAt(55, 20), rgb(0, 0, 255));  // R over S
  EXPECT_EQ(pixelAt(65, 20), rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(5, 35), rgb(0, 0, 255));  // F over P
  EXPECT_EQ(pixelAt(75, 20), rgb(0, 0, 0));
}

TEST_F(SceneDrawTest, MaskRunShowsMaskedPictureOnlyInsideTheMask) {
  auto* group = new FlashGroupNode();
  // Added in reverse of the draw order: the mask is drawn first.
  group->AddChild(quad(blue, 0, 60, 100, 30, "plain"), true);
  group->AddChild(quad(red, 0, 0, 100, 25, "MASKED_picture"), true);
  group->AddChild(quad(leftHalf, 0, 0, 100, 50, "MASK_shape"), true);
  game().AddNode(group, false);
  frame();
  EXPECT_EQ(pixelAt(25, 10), rgb(255, 0, 0));  // inside the mask's opaque half
  EXPECT_EQ(pixelAt(75, 10), rgb(0, 0, 0));    // under its transparent half
  EXPECT_EQ(pixelAt(25, 40), rgb(0, 0, 0));    // the mask itself paints nothing
  // The plain node after the masked one closed the run.
  EXPECT_EQ(pixelAt(25, 70), rgb(0, 0, 255));
  EXPECT_EQ(pixelAt(75, 70), rgb(0, 0, 255));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  ASSERT_NE(group->GetChild("picture", false), nullptr);
  EXPECT_TRUE(group->GetChild("picture", false)->IsMasked());
}

TEST_F(SceneDrawTest, PlainNodeRightAfterAMaskStaysMaskedForThePass) {
  auto* group = new FlashGroupNode();
  group->AddChild(quad(blue, 0, 60, 100, 30, "later"), true);
  group->AddChild(quad(green, 0, 0, 100, 25, "unmarked"), true);
  group->AddChild(quad(leftHalf, 0, 0, 100, 50, "MASK_shape"), true);
  game().AddNode(group, false);
  // Something drawn after the group, outside the run.
  game().AddNode(quad(red, 200, 0, 20, 20, "outside"), false);
  frame();
  EXPECT_EQ(pixelAt(25, 10), rgb(0, 255, 0));
  EXPECT_EQ(pixelAt(75, 10), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(25, 70), rgb(0, 0, 0));  // still masked: no run closed
  EXPECT_EQ(pixelAt(210, 10), rgb(255, 0, 0));
}

TEST_F(SceneDrawTest, ColourMultipliersCombineDownTheTree) {
  auto* group = new FlashGroupNode();
  group->SetBlendColor(1, 1, 1, 0.5f);
  auto* leaf = quad(white, 10, 10, 20, 20);
  leaf->SetBlendColor(1, 0.5f, 0, 1);
  group->AddChild(leaf, true);
  game().AddNode(group, false);
  frame();
  expectNear(pixelAt(20, 20), rgb(128, 64, 0));
  group->SetBlendColor(0, 1, 1, 1);
  frame();
  expectNear(pixelAt(20, 20), rgb(0, 128, 0));
}

TEST_F(SceneDrawTest, NestedTransformsPlaceTheLeaf) {
  auto* outer = new FlashGroupNode();
  outer->SetPosition(100, 50);
  outer->SetScale(2, 2);
  auto* turned = new FlashGroupNode();
  turned->SetPosition(10, 0);
  const float quarter = (float)M_PI / 2;
  turned->SetSkew(quarter, quarter);
  turned->AddChild(quad(white, 0, 0, 10, 5), true);
  outer->AddChild(turned, true);
  game().AddNode(outer, false);
  frame();
  // (x, y) -> (10 - y, x) -> doubled and moved: x 110..120, y 50..70.
  EXPECT_EQ(pixelAt(115, 60), rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(111, 51), rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(119, 69), rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(125, 60), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(105, 60), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(115, 75), rgb(0, 0, 0));
}

TEST_F(SceneDrawTest, UIGraphIsDrawnOverTheGameGraphs) {
  ui().AddNode(quad(red, 200, 100, 20, 20, "hud", -5), false);
  game().AddNode(quad(green, 200, 100, 40, 20, "page", 5), false);
  frame();
  EXPECT_EQ(pixelAt(210, 110), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(230, 110), rgb(0, 255, 0));

  // With one graph there is no game graph to draw.
  FlashRenderManager& m = FlashRenderManager::instance();
  m.Init(1);
  m.GetSceneGraph(0)->AddNode(quad(green, 0, 0, 20, 20), false);
  m.Update(0);
  m.BeginDraw();
  m.DrawGameScene();
  EXPECT_EQ(m.EndDraw(), 0);
  EXPECT_EQ(pixelAt(10, 10), rgb(0, 0, 0));
}

TEST_F(SceneDrawTest, HiddenNodesAndGroupsAreNotDrawn) {
  auto* group = new FlashGroupNode();
  group->AddChild(quad(red, 0, 0, 20, 20), true);
  game().AddNode(group, false);
  auto* hidden = quad(green, 40, 0, 20, 20);
  hidden->SetVisible(false, true);
  game().AddNode(hidden, false);
  group->SetVisible(false, false);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(pixelAt(10, 10), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(50, 10), rgb(0, 0, 0));
}

TEST(FlashRenderManagerTest, GraphIndicesAreChecked) {
  sbtest::glContext();
  FlashRenderManager& manager = FlashRenderManager::instance();
  manager.Init(2);
  EXPECT_NE(manager.GetSceneGraph(1), nullptr);
  EXPECT_DEATH(manager.GetSceneGraph(2), "a_index < m_sceneGraphCount");
  EXPECT_DEATH(manager.GetSceneGraph(-1), "a_index >= 0");
}

}  // namespace
