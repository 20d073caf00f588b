/*
 * Checks the 2D batcher by counting draw calls and reading pixels back. Quads added between begin
 * and end gather in slots, one for each texture, and a slot is drawn with a single call at end, or
 * earlier when the batch runs out of slots or room. The call counter keeps running across batches,
 * so tests compare it with a value taken beforehand.
 */
#include "GERender/Render2D.h"
#include "GERender/TextureManager.h"
#include "rendertest/Draw2D.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>

#include <vector>

using sbtest::Rgba;

namespace {

class BatcherTest : public sbtest::RenderTest {
protected:
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sbtest::set2D();
    // Each texture is a single pixel of its own colour, so a pixel read back tells which texture
    // drew it. Four are made because the fourth is the one that no longer fits into a batch.
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i)
      tex[i] = gxGetTextureManager2()->CreateTexture(("batch" + std::to_string(i)).c_str(), 1, 1,
                                                     colours[i], 24, 0, 0, false);
  }
  void TearDown() override {
    for (GLTexture* t : tex) gxGetTextureManager2()->ReleaseTexture(t);
    sbtest::RenderTest::TearDown();
  }
  GLTexture* tex[4] = {};
  Render2D& r2d() { return Render2D::instance(); }
};

TEST_F(BatcherTest, OneDrawCallPerTextureInSlotOrder) {
  ASSERT_TRUE(r2d().begin(3));
  // A batch that is already open refuses a second begin and stays as it was.
  EXPECT_FALSE(r2d().begin(3));
  const std::uint64_t before = r2d().drawCallCount();
  sbtest::addQuad(tex[0], 0, 0, 10, 10);
  sbtest::addQuad(tex[1], 10, 0, 20, 10);
  // Returning to tex[0] reuses its slot, so four quads need only three calls.
  sbtest::addQuad(tex[0], 20, 0, 30, 10);
  sbtest::addQuad(tex[2], 30, 0, 40, 10);
  EXPECT_EQ(r2d().slot(0).quadCount(), 2u);
  r2d().end();
  EXPECT_EQ(r2d().drawCallCount() - before, 3u);
  EXPECT_EQ(sbtest::pixelAt(25, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(15, 5), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(35, 5), (Rgba{0, 0, 255, 255}));

  // A batch without any texture makes no draw call.
  ASSERT_TRUE(r2d().begin(3));
  r2d().end();
  EXPECT_EQ(r2d().drawCallCount() - before, 3u);
  EXPECT_FALSE(r2d().isOpen());
}

TEST_F(BatcherTest, AFourthTextureFlushesAndKeepsTheVertexColours) {
  ASSERT_TRUE(r2d().begin(11));
  sbtest::addQuad(tex[0], 0, 0, 10, 10, 0xFFFFFFFFu);
  sbtest::addQuad(tex[1], 10, 0, 20, 10, 0xFFFFFFFFu);
  sbtest::addQuad(tex[2], 20, 0, 30, 10, 0xFFFFFFFFu);
  sbtest::addQuad(tex[3], 30, 0, 40, 10, 0xFF00FFFFu);  // white texture x yellow vertices
  // With the slots taken, the fourth texture makes the batch draw and start again under the same
  // flags, and tex[3] goes into slot 0.
  EXPECT_EQ(r2d().flags(), 11u);
  EXPECT_EQ(r2d().mCurrent, 0u);
  r2d().end();
  EXPECT_EQ(sbtest::pixelAt(5, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(35, 5), (Rgba{255, 255, 0, 255}));
}

TEST_F(BatcherTest, AFullSlotIsDrawnBeforeMoreQuadsAreWritten) {
  const std::uint64_t before = r2d().drawCallCount();
  ASSERT_TRUE(r2d().begin(3));
  // These quads fill the slot to its limit without a draw; only the next one forces it.
  for (unsigned i = 0; i < Render2D::kMaxQuads; ++i) sbtest::addQuad(tex[1], 0, 0, 1, 1);
  EXPECT_EQ(r2d().slot(0).quadCount(), Render2D::kMaxQuads);
  sbtest::addQuad(tex[1], 50, 50, 60, 60);  // the 4097th: the batch is drawn first
  EXPECT_EQ(r2d().drawCallCount() - before, 1u);
  EXPECT_EQ(r2d().slot(0).quadCount(), 1u);
  r2d().end();
  EXPECT_EQ(r2d().drawCallCount() - before, 2u);
  EXPECT_EQ(sbtest::pixelAt(55, 55), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(0, 0), (Rgba{0, 255, 0, 255}));
  // More quads than a slot can ever hold are refused outright.
  ASSERT_TRUE(r2d().begin(3));
  // Drawing first would not help here, since even an empty slot is too small for the request.
  EXPECT_FALSE(r2d().swapTexture(tex[0], 1, 0.0f, Render2D::kMaxQuads + 1));
  r2d().end();
}

TEST_F(BatcherTest, ScrollingSlotsRepeatAndRestoreTheWrapModes) {
  // A 2 x 1 texture, red then blue; scrolled by half along s the quad's
  // left half shows blue.
  const unsigned char px[] = {255, 0, 0, 0, 0, 255};
  GLTexture* t = gxGetTextureManager2()->CreateTexture("scroll", 2, 1, px, 24, 0, 0, false);
  ASSERT_NE(t, nullptr);
  GLTexture::TextureParam nearest = {GL_NEAREST, GL_CLAMP_TO_EDGE};
  // Nearest filtering keeps red and blue from blending. The clamp mode is what the batch has to
  // put back after scrolling.
  t->setParam(nearest);
  glBindTexture(GL_TEXTURE_2D, t->GetID());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  ASSERT_TRUE(r2d().begin(3));
  r2d().swapTexture(t, Render2D::kScrollS, 0.5f);
  // Positions and texture coordinates are 16.16 fixed point: 40 << 16 is 40 pixels, and 1 << 16 is
  // the full width of the texture.
  const std::int32_t xy[8] = {0, 0, 40 << 16, 0, 40 << 16, 10 << 16, 0, 10 << 16};
  const std::int32_t st[8] = {0, 0, 1 << 16, 0, 1 << 16, 1 << 16, 0, 1 << 16};
  r2d().writeQuad(xy, st, nullptr);
  r2d().end();
  glMatrixMode(GL_MODELVIEW);
  // Near x = 5, s is about 0.14 + 0.5 = 0.64, the blue half. Near x = 35 it is about 0.89 + 0.5 =
  // 1.39, which repeats to 0.39, the red half; clamped, it would stay blue.
  EXPECT_EQ(sbtest::pixelAt(5, 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(sbtest::pixelAt(35, 5), (Rgba{255, 0, 0, 255}));
  GLint wrap = 0;
  glBindTexture(GL_TEXTURE_2D, t->GetID());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  gxGetTextureManager2()->ReleaseTexture(t);
}

}  // namespace
