/*
 * Runs the render system through start, stop and second start, and checks the matrices, the manual
 * singletons and the depth grid after each step. Singletons and screen size are global to the
 * process, so the fixture puts both back around a test.
 */
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/GLTextureManager.h"
#include "GERender/RHI_GL.h"
#include "GERender/Render2D.h"
#include "GERender/RenderHeader.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

// Each test starts the render system as the first start of a process does,
// with its singletons never created, and leaves it stopped at the screen size.
class RenderSystem : public sbtest::RenderTest {
protected:
  // A singleton that has been destroyed is not made again by a later start, so without this reset
  // the next test would begin with destroyed ones.
  static void neverCreated() {
    Singleton<Render2D, Tag_Singleton_Manual>::resetToNeverCreated();
    Singleton<anim2d::AnimatedSpriteDataManager, Tag_Singleton_Manual>::resetToNeverCreated();
    Singleton<GLDynamicRender, Tag_Singleton_Manual>::resetToNeverCreated();
    Singleton<GLTextureManager, Tag_Singleton_Manual>::resetToNeverCreated();
  }
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    neverCreated();
  }
  void TearDown() override {
    // The stop comes before the reset, while the singletons still know whether they were created.
    // The test ends with the system started, so this is also its matching stop.
    RH_UninitRenderSystem();
    neverCreated();
    GScreenWidth = 480;
    GScreenHeight = 272;
    sbtest::RenderTest::TearDown();
  }
};

TEST_F(RenderSystem, StartBuildsTheSingletonsAndGridAndStopTakesThemDown) {
  RHI::SetMatrixIdentity(RHI::MatrixMode_World);
  float translated[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // The view matrix starts as a translation, so the identity found after the start must have been
  // set by it.
  RHI::SetMatrix(RHI::MatrixMode_View, translated);

  ASSERT_EQ(GScreenWidth, 480);
  RH_InitRenderSystem();
  for (int mode = 0; mode < 4; ++mode) {
    float m[16];
    Fixed fx[16];
    RHI::GetMatrix((RHI::MatrixMode)mode, m);
    RHI::GetMatrix((RHI::MatrixMode)mode, fx);
    for (int i = 0; i < 16; ++i) {
      // Multiples of 5 are the diagonal entries 0, 5, 10 and 15. In Fixed, 1.0 is the raw value
      // 4096.
      EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << mode << " " << i;
      EXPECT_EQ(fx[i].raw, i % 5 == 0 ? 4096 : 0) << mode << " " << i;
    }
  }
  EXPECT_TRUE((Singleton<GLTextureManager, Tag_Singleton_Manual>::isCreated()));
  EXPECT_TRUE((Singleton<GLDynamicRender, Tag_Singleton_Manual>::isCreated()));
  EXPECT_TRUE((Singleton<anim2d::AnimatedSpriteDataManager, Tag_Singleton_Manual>::isCreated()));
  EXPECT_TRUE(GLDynamicRender::instance().Begin(GL_POINTS, GLDynamicRender::kPosition2D)) << "initialised";
  GLDynamicRender::instance().End();
  // The sizes fit one cell per 16 pixels plus three: 480 / 16 + 3 = 33 and 272 / 16 + 3 = 20. The
  // zero screen below still gets 3 by 3.
  ASSERT_EQ(TDepthBuf.columns, 33);
  ASSERT_EQ(TDepthBuf.rows, 20);
  for (int r = 0; r < TDepthBuf.rows; ++r)
    for (int c = 0; c < TDepthBuf.columns; ++c) ASSERT_EQ(TDepthBuf.cells[r][c], 0);

  RH_UninitRenderSystem();
  EXPECT_EQ(TDepthBuf.columns, 0);
  EXPECT_EQ(TDepthBuf.rows, 0);
  EXPECT_EQ(TDepthBuf.cells, nullptr);
  EXPECT_TRUE((Singleton<GLTextureManager, Tag_Singleton_Manual>::isDestroyed()));
  EXPECT_TRUE((Singleton<GLDynamicRender, Tag_Singleton_Manual>::isDestroyed()));
  EXPECT_TRUE((Singleton<anim2d::AnimatedSpriteDataManager, Tag_Singleton_Manual>::isDestroyed()));

  // A second start after a stop leaves the destroyed singletons destroyed.
  GScreenWidth = 0;
  GScreenHeight = 0;
  RH_InitRenderSystem();
  EXPECT_EQ(TDepthBuf.columns, 3);
  EXPECT_EQ(TDepthBuf.rows, 3);
  EXPECT_TRUE((Singleton<GLDynamicRender, Tag_Singleton_Manual>::isDestroyed()));
}
