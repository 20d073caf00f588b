/*
 * Checks the 2D screen set-up, the matrices kept by RHI, and the GLPort wrappers for colour,
 * transforms, frame swaps and bound state. Results are mostly read back from GL itself or from
 * pixels, so a wrapper whose own copy differs from GL is caught. Two fixed-point scales meet here:
 * Fixed and the tgl calls ending in x count 4096 as 1.0, while GL takes 65536. The state is
 * global, so pushes are popped and hooks removed before a test ends.
 */
#include "GERender/GLDynamicRender.h"
#include "GERender/GLPort.h"
#include "GERender/RHI_GL.h"
#include "GERender/RenderHeader.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>

using sbtest::Rgba;

namespace {

class TwoD : public sbtest::TwoDRenderTest {};

const tMath::tVector<float, 4> kRed{1, 0, 0, 1};

// Reads GL's own matrix, stored by columns: the scale is at 0, 5 and 10 and the translation at 12
// to 14.
std::vector<float> glMatrix(GLenum which) {
  std::vector<float> m(16);
  glGetFloatv(which, m.data());
  return m;
}

// Asks GL for its current colour, as opposed to the value on top of the GLPort stack.
std::vector<float> glColour() {
  std::vector<float> c(4);
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

}  // namespace

TEST_F(TwoD, OriginIsTheTopLeftCornerAndYGrowsDownwards) {
  GLDynamicRender::instance().DrawQuad(0, 0, 10, 10, kRed);
  EXPECT_EQ(sbtest::pixelAt(2, 2), (Rgba{255, 0, 0, 255}));
  // With y growing upwards the quad would have landed here instead.
  EXPECT_EQ(sbtest::pixelAt(2, 265), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(475, 2), (Rgba{0, 0, 0, 255}));

  std::vector<float> p = glMatrix(GL_PROJECTION_MATRIX);
  EXPECT_FLOAT_EQ(p[0], 2.0f / 480);
  // The negative scale turns y over: row 0 gives 0 + 1 = 1, the top, and row 272 gives -2 + 1 =
  // -1, the bottom.
  EXPECT_FLOAT_EQ(p[5], -2.0f / 272);
  EXPECT_FLOAT_EQ(p[10], -1.0f);
  EXPECT_FLOAT_EQ(p[12], -1.0f);
  EXPECT_FLOAT_EQ(p[13], 1.0f);
  std::vector<float> mv = glMatrix(GL_MODELVIEW_MATRIX);
  // Multiples of five are the diagonal, so this is the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f);
  GLint v = 0;
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing is back on after the shape";
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glGetIntegerv(GL_SHADE_MODEL, &v);
  EXPECT_EQ(v, GL_FLAT);
  glGetIntegerv(GL_BLEND_SRC, &v);
  EXPECT_EQ(v, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &v);
  EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(TwoD, ClearScreenLeavesTheDepthBuffer) {
  // Depth is filled with 0, the nearest value, and the clear value is then set to 1. If
  // RH_ClearScreen cleared depth as well, it would write 1 and the red quad below would pass the
  // test and cover the blue.
  glClearDepthf(0.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepthf(1.0f);  // what a depth clear would restore
  glClearColor(0, 0, 1, 1);
  RH_ClearScreen();
  EXPECT_EQ(sbtest::pixelAt(100, 100), (Rgba{0, 0, 255, 255}));
  RH_EnableDepthTest(true);
  GLDynamicRender::instance().DrawQuad(0, 0, 480, 272, kRed);
  RH_EnableDepthTest(false);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(sbtest::pixelAt(100, 100), (Rgba{0, 0, 255, 255})) << "the quad fails the old depth";
}

TEST_F(TwoD, WorldViewIsTheProductLoadedAsModelview) {
  float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 20, 0, 1};
  RHI::SetMatrix(RHI::MatrixMode_View, translate);
  // With an identity world the product is just the view, so the translation must come back
  // unchanged.
  RHI::SetMatrixIdentity(RHI::MatrixMode_World);
  float wv[16];
  RHI::GetWorldViewMatrix(wv);
  EXPECT_EQ(std::vector<float>(wv, wv + 16), std::vector<float>(translate, translate + 16));
  EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), std::vector<float>(translate, translate + 16));
  // Drawn through that modelview, a quad at the origin lands at (100, 20).
  GLDynamicRender::instance().DrawQuad(0, 0, 10, 10, kRed);
  EXPECT_EQ(sbtest::pixelAt(104, 24), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(sbtest::pixelAt(4, 4), (Rgba{0, 0, 0, 255}));

  // Modes 3 and 7 are ignored and make no GL call.
  float other[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  // Projection is selected as a marker: loading a world or view matrix would select modelview, so
  // finding projection still selected shows that the calls did nothing.
  glMatrixMode(GL_PROJECTION);
  RHI::SetMatrix(RHI::MatrixMode_WorldView, other);
  RHI::SetMatrix((RHI::MatrixMode)7, other);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  RHI::GetWorldViewMatrix(wv);
  EXPECT_EQ(wv[12], 100.0f);

  float proj[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  RHI::SetMatrix(RHI::MatrixMode_Projection, proj);
  Fixed fx[16];
  RHI::GetMatrix(RHI::MatrixMode_Projection, fx);
  // 0.5 * 4096 = 2048: the float matrix comes back in the 4096 scale.
  EXPECT_EQ(fx[0].raw, 2048);
  EXPECT_EQ(fx[5].raw, -2048);
  EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX)[5], -0.5f);
  // The 9 is a marker: reading with a mode that has no matrix must leave the caller's array as it
  // was.
  float untouched[16] = {9};
  RHI::GetMatrix((RHI::MatrixMode)5, untouched);
  EXPECT_EQ(untouched[0], 9.0f);
  RHI::Init();
  RHI::SetMatrixIdentity(RHI::MatrixMode_World);

  RHI::Viewport scissor = {1, 2, 30, 40}, back = {0, 0, 0, 0};
  RHI::SetScissorRect(&scissor);
  RHI::GetScissorRect(&back);
  EXPECT_EQ(back.width, 30);
  EXPECT_EQ(RHI::GScissorRect.height, 40);
  // The same variable is used again: it held the scissor width of 30, so 480 shows that the
  // viewport is stored apart and was not changed by the scissor.
  RHI::GetViewport(&back);
  EXPECT_EQ(back.width, 480);
}

TEST_F(TwoD, ColourStackSetsTheGlColourOnEveryPushAndPop) {
  using namespace GLPort;
  const float* c = tglGetColor4();
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 1}));
  const Fixed* x = tglGetColor4x();
  EXPECT_EQ(x[0].raw, 4096);
  EXPECT_EQ(x[3].raw, 4096);

  tglPushMulAlpha(0.5f);
  tglPushMulAlpha(0.5f);
  // Each push multiplies the alpha below it: 1 * 0.5 * 0.5 = 0.25.
  EXPECT_EQ(tglGetAlpha(), 0.25f);
  EXPECT_EQ(glColour()[3], 0.25f);
  tglPopAlpha();
  tglPopAlpha();
  EXPECT_EQ(tglGetAlpha(), 1.0f);
  EXPECT_EQ(glColour(), (std::vector<float>{1, 1, 1, 1}));

  tglPushAlpha(0.5f);
  // Red, green and blue replace the colour below, but alpha is multiplied by it: 0.5 * 0.5 = 0.25.
  tglPushColor4MA(1.0f, 0.0f, 0.0f, 0.5f);
  c = tglGetColor4();
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 0, 0, 0.25f}));
  tglPushColor4MA(Fixed{4096}, Fixed{0}, Fixed{0}, Fixed{2048});
  // 0.25 * 0.5 = 0.125, which is 512 in the 4096 scale.
  EXPECT_EQ(tglGetAlphax().raw, 512);
  // Three pops for tglPushAlpha and the two colour pushes: alpha and colour share one stack, so
  // tglPopColor4 also takes off an alpha push.
  tglPopColor4();
  tglPopColor4();
  tglPopColor4();

  tglPushColor4(Fixed{4096}, Fixed{2048}, Fixed{0}, Fixed{4096});
  EXPECT_EQ(glColour(), (std::vector<float>{1, 0.5f, 0, 1}));
  // The GL colour tints what is drawn next.
  GLDynamicRender::VertexRef v{};
  GLDynamicRender& batch = GLDynamicRender::instance();
  glDisable(GL_TEXTURE_2D);
  ASSERT_TRUE(batch.Begin(GL_TRIANGLE_FAN, GLDynamicRender::kPosition2D));
  // No colour is sent with the vertices, so GL uses its current colour, the one pushed above.
  for (auto xy : {std::pair<int, int>{0, 0}, {20, 0}, {20, 20}, {0, 20}}) {
    GLDynamicRender::Fixed16 pos[2] = {xy.first << 16, xy.second << 16};
    v.position = pos;
    batch.Transmit(&v);
  }
  batch.End();
  glEnable(GL_TEXTURE_2D);
  Rgba p = sbtest::pixelAt(10, 10);
  EXPECT_EQ(p.r, 255);
  // Half of 255 is 127.5, which may be rounded either way.
  EXPECT_NEAR(p.g, 128, 1);
  EXPECT_EQ(p.b, 0);
  tglPopColor4();
  EXPECT_EQ(glColour(), (std::vector<float>{1, 1, 1, 1}));
  // One entry, the base colour, remains when each push has had its pop.
  EXPECT_EQ(GGLState.colourStack.depth(), 1);
}

TEST_F(TwoD, FixedAndFloatTransformsConvertToSixteenSixteen) {
  using namespace GLPort;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  long fixedMv[16];
  tglGetModelViewMatrix(fixedMv);
  EXPECT_EQ(fixedMv[0], 4096);
  EXPECT_EQ(fixedMv[15], 4096);
  EXPECT_EQ(fixedMv[1], 0);
  // 4096 is 1.0 here but only 1/16 in GL's 16.16, so the wrapper has to multiply by 16.
  tglTranslatex(4096, 0, 0);
  EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[12], 1.0f);
  tglTranslate(-0.5f, 0, 0);
  // Translations add up: 1.0 - 0.5 = 0.5.
  EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[12], 0.5f);
  tglScalex(8192, 4096, 4096);
  EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[0], 2.0f);
  long m[16] = {4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096, 0, 4096 * 3, 0, 0, 4096};
  tglLoadMatrixx(m);
  // Loading replaces the earlier translation and scale, so the result is exactly 4096 * 3 / 4096 =
  // 3.
  EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[12], 3.0f);
  tglTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  int mode = 0;
  tglGetTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  // GL_MODULATE is GL's default; left at GL_REPLACE, later textured drawing would ignore the
  // current colour.
  tglTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glLoadIdentity();
}

namespace {
// The hooks below are lambdas that capture nothing, so their counts have to live outside the test.
int gHookCalls = 0;
int gPresents = 0;

// Counts from zero and takes the hooks and the skip count out again, also
// when the test stops early.
struct SwapHooksOfThisTest {
  SwapHooksOfThisTest() { gHookCalls = gPresents = 0; }
  ~SwapHooksOfThisTest() {
    GLPort::SetSwapHook(nullptr);
    GLPort::SetPresentHook(nullptr);
    GLPort::_SkipOneFrame = 0;
  }
};
}  // namespace

TEST_F(TwoD, SkippedFramesRunTheHookButAreNotPresented) {
  SwapHooksOfThisTest hooks;
  GLPort::SetSwapHook([] { ++gHookCalls; });
  GLPort::SetPresentHook([] {
    ++gPresents;
    // The present hook does the real swap itself, so a skipped frame never reaches the display.
    sbtest::glContext().SwapBuffers();
  });
  // Of three swaps the first two use up the skip count and only the third is presented, while the
  // swap hook runs for each of them.
  GLPort::_SkipOneFrame = 2;
  for (int i = 0; i < 3; ++i) GLPort::tglSwapBuffers();
  EXPECT_EQ(gHookCalls, 3);
  EXPECT_EQ(gPresents, 1);
  GLPort::tglSwapBuffersSkipOneFrame(true);
  EXPECT_EQ(GLPort::_SkipOneFrame, 1);
  GLPort::tglSwapBuffersSkipOneFrame(false);
  EXPECT_EQ(GLPort::_SkipOneFrame, 0);
}

TEST_F(TwoD, BoundStateCacheCallsGlOnlyOnChange) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  // True means that GL was called and false that the cached value already matched, so the second
  // identical bind must return false.
  EXPECT_TRUE(GLPort::tglBindVertexBuffer(buffer));
  EXPECT_FALSE(GLPort::tglBindVertexBuffer(buffer));
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ((GLuint)bound, buffer);
  // Unbound through the wrapper before it is deleted. glDeleteBuffers resets GL's binding without
  // telling the cache, which would then take a later buffer given the same name as already bound.
  EXPECT_TRUE(GLPort::tglBindVertexBuffer(0));
  glDeleteBuffers(1, &buffer);
  EXPECT_TRUE(GLPort::tglEnableClientState_ColorArray());
  EXPECT_FALSE(GLPort::tglEnableClientState_ColorArray());
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_TRUE(GLPort::tglDisableClientState_ColorArray());
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}
