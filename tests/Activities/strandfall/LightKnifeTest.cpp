// The swipe trail: its pool of points, ageing, the vertices it sends and what
// it draws, read back from the frame.
#include "Activities/Strandfall/LightKnife.h"
#include "GERender/GLTexture.h"
#include "GERender/TextureManager.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using V2 = tMath::tVector<float, 2>;
constexpr std::int32_t kOne = 65536;

TEST(LightKnifeTest, RepeatedPointsAndAFullPoolAddNothing) {
  LightKnife knife;
  knife.Dragto(V2{10, 10});
  knife.Dragto(V2{10, 10});
  EXPECT_EQ(knife.Count(), 1u);
  knife.Dragto(V2{10.0000001f, 10.0000001f});  // within the engine's epsilon in both
  EXPECT_EQ(knife.Count(), 1u);
  knife.Dragto(V2{10.00001f, 10.0f});  // beyond it in one coordinate
  EXPECT_EQ(knife.Count(), 2u);

  LightKnife full;
  for (int i = 0; i < 301; ++i) full.Dragto(V2{(float)i, 0});
  EXPECT_EQ(full.Count(), LightKnife::kMaxNodes);
  EXPECT_EQ(full.Newest()->pos.x, 299.0f);  // the 301st was dropped
  full.vanish();
  EXPECT_EQ(full.Count(), 0u);
  EXPECT_EQ(full.Newest(), nullptr);
}

TEST(LightKnifeTest, PointsFadeOverOneSecond) {
  LightKnife knife;
  knife.Dragto(V2{0, 0});
  knife.Dragto(V2{5, 0});
  knife.update(0.0f);
  EXPECT_EQ(knife.Newest()->life, 1.0f);
  knife.update(0.4f);
  knife.update(0.4f);
  knife.Dragto(V2{9, 0});
  knife.update(0.4f);
  ASSERT_EQ(knife.Count(), 1u);  // the points added before the first call are gone
  EXPECT_FLOAT_EQ(knife.Newest()->life, 0.6f);
  EXPECT_EQ(knife.Newest()->pos.x, 9.0f);
}

TEST(LightKnifeTest, LineStripSendsEveryPointButTheOldestWithItsFade) {
  LightKnife knife;
  std::vector<LightKnife::Vertex> v;
  knife.Dragto(V2{1, 2});
  EXPECT_FALSE(knife.BuildVertices(v));
  knife.Dragto(V2{3.5f, 4});
  knife.update(0.25f);
  knife.Dragto(V2{6, 8});
  ASSERT_TRUE(knife.BuildVertices(v));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].pos[0], 6 * kOne);
  EXPECT_EQ(v[0].colour[3], kOne);
  EXPECT_EQ(v[1].pos[0], (std::int32_t)(3.5 * kOne));
  EXPECT_EQ(v[1].pos[1], 4 * kOne);
  EXPECT_EQ(v[1].colour[3], 3 * kOne / 4);
  EXPECT_EQ(v[1].colour[0], kOne);
}

class LightKnifeDrawTest : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    const unsigned char white[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    texture = gxGetTextureManager2()->CreateTexture("ribbon_test", 2, 2, white, 32, 0, 0, false);
    ASSERT_NE(texture, nullptr);
  }
  void TearDown() override {
    gxGetTextureManager2()->ReleaseTexture(texture);
    sbtest::RenderTest::TearDown();
  }
  static bool lit(int x, int y) { return sbtest::pixelAt(x, y).r > 128; }
  GLTexture* texture = nullptr;
};

TEST_F(LightKnifeDrawTest, RibbonTexturesTheMiddleAndFadesItsEnds) {
  LightKnife knife;
  knife.SetTexture(texture);
  for (int i = 0; i < 10; ++i) knife.Dragto(V2{10.0f * i, 0});
  std::vector<LightKnife::Vertex> v;
  ASSERT_TRUE(knife.BuildVertices(v));
  ASSERT_EQ(v.size(), 18u);  // nine points emitted, two vertices each
  for (int i = 0; i < 9; ++i) {
    const bool middle = i >= 4 && i <= 6;
    const std::int32_t u1 = middle ? 0x4CCD : (std::int32_t)std::lround(i / 10.0 * kOne);
    const std::int32_t u2 = middle ? 0xB333 : u1;
    EXPECT_EQ(v[2 * i].tex[0], u1) << i;
    EXPECT_EQ(v[2 * i + 1].tex[0], u2) << i;
    EXPECT_EQ(v[2 * i].tex[1], 0);
    EXPECT_EQ(v[2 * i + 1].tex[1], kOne);
    // Half the width to either side of the point, across the segment (the
    // engine's fast inverse square root is within a few parts in a thousand).
    EXPECT_NEAR(v[2 * i].pos[1], -3 * kOne, 3 * kOne / 200) << i;
    EXPECT_NEAR(v[2 * i + 1].pos[1], 3 * kOne, 3 * kOne / 200) << i;
    EXPECT_EQ(v[2 * i].pos[0], (90 - 10 * i) * kOne) << i;
  }
}

TEST_F(LightKnifeDrawTest, DrawsALineStripOrATexturedRibbon) {
  LightKnife line;
  for (float x : {100.0f, 150.0f, 200.0f}) line.Dragto(V2{x, 60.5f});
  line.render();
  // The oldest point only closes the segments: the line runs from 150 to 200.
  EXPECT_TRUE(lit(175, 60));
  EXPECT_FALSE(lit(125, 60));
  EXPECT_FALSE(lit(175, 64));

  LightKnife ribbon;
  ribbon.SetTexture(texture);
  for (float x : {100.0f, 150.0f, 200.0f}) ribbon.Dragto(V2{x, 150.0f});
  ribbon.render();
  for (int y : {148, 150, 152}) EXPECT_TRUE(lit(175, y)) << y;
  EXPECT_FALSE(lit(175, 145));
  EXPECT_FALSE(lit(175, 155));
  EXPECT_FALSE(lit(125, 150));

  LightKnife one;
  one.Dragto(V2{300, 200});
  one.render();
  EXPECT_FALSE(lit(300, 200));
}

}  // namespace
