// The scene renderer on its own: runs and draw calls, vertex colours,
// matrices and cameras, text, and the GL state a flush leaves.
#include "FlashRenderFixture.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GERender/FTFont.h"
#include "GERender/RenderHeader.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;

// A system path, so the text tests depend on the font being installed: without it the assertion in
// the text fixture's SetUp fails and their bodies don't run.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class RendererTest : public flashtest::FlashRenderTest {
protected:
  FlashRenderer& r() { return FlashRenderer::instance(); }
  // Submits a one-pixel quad on row 0 with the whole texture. It goes through the renderer's
  // current matrix unless untransformed is set, and needs an open Begin.
  void quadAt(GLTexture* t, float x, int filter = GL_NEAREST, bool untransformed = false) {
    r().AddTexturedQuad(t, x, 0, x + 1, 1, 0, 0, 1, 1, filter, untransformed);
  }
};

// Each case feeds quads in order and compares the count End returns. The first two cases pin the
// batch size: 256 alike quads fit one call, the 257th opens a second. Quads are not sorted or
// merged across a change, so six alternating ones cost six calls.
TEST_F(RendererTest, OneDrawCallPerRunOfTextureAndFilter) {
  struct Case {
    const char* what;
    int quads;
    int (*texture)(int i);
    int (*filter)(int i);
    int calls;
  };
  const Case cases[] = {
      {"256 alike", 256, [](int) { return 0; }, [](int) { return GL_NEAREST; }, 1},
      {"257 alike", 257, [](int) { return 0; }, [](int) { return GL_NEAREST; }, 2},
      {"alternating textures", 6, [](int i) { return i % 2; }, [](int) { return GL_LINEAR; }, 6},
      {"alternating filters", 6, [](int) { return 0; }, [](int i) { return i % 2 ? GL_LINEAR : GL_NEAREST; }, 6},
      {"four runs", 40, [](int i) { return i / 10; }, [](int) { return GL_LINEAR; }, 4},
  };
  // The four-run case indexes this with i / 10, which reaches 3 at quad 39. A longer case of that
  // kind would need more textures here.
  GLTexture* pool[4] = {red, green, blue, white};
  for (const Case& c : cases) {
    r().Begin();
    for (int i = 0; i < c.quads; ++i) quadAt(pool[c.texture(i)], (float)(i % 400), c.filter(i));
    EXPECT_EQ(r().End(), c.calls) << c.what;
  }
}

TEST_F(RendererTest, QuadsWithoutATextureAreDroppedAndSaidOnceNotEveryFrame) {
  const unsigned level = getTraceLevel(), category = getTraceCategory();
  // Everything is let through the trace so that a repeated message can't hide behind the filter.
  // The old settings are put back before the checks, as they outlive this test.
  setTraceLevel(0xFFFFFFFFu);
  setTraceCategory(0xFFFFFFFFu);
  testing::internal::CaptureStdout();
  for (int frame = 0; frame < 30; ++frame) {
    r().Begin();
    for (int i = 0; i < 4; ++i) quadAt(nullptr, (float)i);
    quadAt(red, 5);
    r().End();
  }
  const std::string said = testing::internal::GetCapturedStdout();
  setTraceLevel(level);
  setTraceCategory(category);
  // 30 frames drop 120 quads, yet one message at most may appear. Zero passes as well, because the
  // renderer outlives the tests and may have spoken earlier.
  EXPECT_LE(sbtest::count(said, "quad dropped"), 1) << said;
  EXPECT_EQ(pixelAt(5, 0), rgb(255, 0, 0));  // the quads with their texture are still drawn
}

// End on an empty or already ended frame returns 0 and leaves no batch. The second half shows that
// Begin resets both the blend factor and the count.
TEST_F(RendererTest, EndAndBeginAroundEmptyAndOpenBatches) {
  r().Begin();
  EXPECT_EQ(r().End(), 0);
  EXPECT_EQ(r().End(), 0);
  EXPECT_EQ(r().GetCurrentBatch(), nullptr);

  r().Begin();
  r().SetBlendFactor(FlashColor(0.5f, 0.5f, 0.5f, 1));
  quadAt(red, 0);
  // A Begin in mid-frame draws what is open and starts counting again.
  r().Begin();
  EXPECT_EQ(r().GetBlendFactor(), FlashColor());
  EXPECT_EQ(r().GetCurrentBatch(), nullptr);
  quadAt(red, 10);
  // Only the quad at x 10 counts. The one at x 0 was drawn by the second Begin, still with the
  // half blend factor: 0.5 * 255 = 127.5, read back as 128.
  EXPECT_EQ(r().End(), 1);
  EXPECT_EQ(pixelAt(0, 0), rgb(128, 0, 0));
  EXPECT_EQ(pixelAt(10, 0), rgb(255, 0, 0));
}

// The packed word holds alpha in the top byte, then blue, green and red in the lowest. 0.2 gives
// 51, or 0x33, in the green byte, and 0.5 rounds up to 0x80. Values outside 0..1 clamp to the
// nearer end and NaN becomes 0.
TEST_F(RendererTest, VertexColoursAreClampedChannelBytes) {
  struct Case {
    FlashColor colour;
    std::uint32_t word;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {FlashColor(1, 1, 1, 0.5f), 0x80FFFFFFu},   {FlashColor(1.5f, 0, 0, 1), 0xFF0000FFu},
      {FlashColor(-0.5f, 0.2f, 1, 0), 0x00FF3300u}, {FlashColor(nan, 1e30f, -1e30f, 1), 0xFF00FF00u},
  };
  for (const Case& c : cases) EXPECT_EQ(TexturedQuadRenderer::PackColor(c.colour), c.word) << std::hex << c.word;

  r().Begin();
  r().SetBlendFactor(FlashColor(1.5f, 0.5f, 1, 1));
  quadAt(white, 0);
  r().End();
  EXPECT_EQ(pixelAt(0, 0), rgb(255, 128, 255));
}

// With a camera view matrix on the current scene, SetMatrix stores the product of view and matrix:
// the x offset becomes 50 - 40 = 10 and the scale of 2 stays. With no scene, or a scene without a
// camera, the matrix is kept as given.
TEST_F(RendererTest, MatricesCamerasAndScreenQuads) {
  const FlashMatrix m(2, 0, 0, 2, 50, 20);
  r().SetCurrentScene(nullptr);
  r().SetMatrix(m);
  EXPECT_EQ(r().GetMatrix(), m);
  FlashScene scene;
  r().SetCurrentScene(&scene);
  r().SetMatrix(m);
  EXPECT_EQ(r().GetMatrix(), m);  // a scene without camera
  const FlashMatrix view(1, 0, 0, 1, -40, 0);
  scene.SetCameraViewMatrix(&view);
  r().SetMatrix(m);
  EXPECT_EQ(r().GetMatrix(), FlashMatrix(2, 0, 0, 2, 10, 20));

  r().Begin();
  r().AddTexturedQuad(red, 0, 0, 5, 5, 0, 0, 1, 1, GL_NEAREST, false);  // (10, 20)-(20, 30)
  // Same corners as the red quad and drawn later, so if the flag were ignored it would cover the
  // red one and the check at (11, 21) would fail.
  r().AddTexturedQuad(green, 0, 0, 5, 5, 0, 0, 1, 1, GL_NEAREST, true);  // screen pixels
  r().End();
  // The scene is a local while the renderer lives on, so it must be taken off before it goes out
  // of scope.
  r().SetCurrentScene(nullptr);
  EXPECT_EQ(pixelAt(11, 21), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(19, 29), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(21, 21), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(2, 2), rgb(0, 255, 0));
  EXPECT_EQ(pixelAt(6, 2), rgb(0, 0, 0));
}

TEST_F(RendererTest, AFlushLeavesNoBufferBoundAndNoArrayEnabled) {
  r().Begin();
  quadAt(red, 0);
  r().End();
  // Starting from -1 makes a query that writes nothing fail the checks against 0.
  GLint buffer = -1, indices = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indices);
  EXPECT_EQ(buffer, 0);
  EXPECT_EQ(indices, 0);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

class RendererTextTest : public RendererTest {
protected:
  void SetUp() override {
    RendererTest::SetUp();
    FTFGenConfig c;
    FTF_InitConfig(&c);
    c.resolution = 96;
    c.pointSize = 14;
    c.antialias = 1;
    c.preRender = 1;
    c.lastChar = 255;
    font = FTF_CreateFont(kDejaVu, &c);
    ASSERT_NE(font, nullptr);
  }
  // Runs even when SetUp stopped at its assertion, hence the null test.
  void TearDown() override {
    if (font) FTF_DestroyFont(font);
    RendererTest::TearDown();
  }
  // Draws white text at x 0 with an opaque black shadow. On the black background the shadow never
  // reaches the threshold of litColumns, so only the letters are measured.
  void text(int y) {
    // Shadow colour, then the text's own.
    const Fixed one = Fixed::fromRaw(4096), none = Fixed::fromRaw(0);
    FTVector4 colours[2] = {{none, none, none, one}, {one, one, one, one}};
    r().AddText(font, L"HHHH", 0, y, colours, 200, 30, 0x10);
  }
  // Leftmost and rightmost lit columns of the rows [y0, y1).
  static void litColumns(int y0, int y1, int& first, int& last) {
    const std::vector<unsigned char> f = sbtest::readFrame();
    // These values remain when no pixel is lit, so last == -1 means empty rows. Only the red byte
    // is compared, so a red quad inside the scanned rows would count too.
    first = INT_MAX;
    last = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 480; ++x)
        if (f[((size_t)y * 480 + x) * 4] > 100) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
  }
  _FTFont* font = nullptr;
};

// The camera shifts by 100 and both texts start at x 0. If the shift piled up from one text to the
// next, the second would start at 200 and miss its upper bound.
TEST_F(RendererTextTest, CameraWorldMatrixIsAppliedOncePerText) {
  FlashScene scene;
  const FlashMatrix cameraWorld(1, 0, 0, 1, 100, 0);
  scene.SetCameraWorldMatrix(&cameraWorld);
  r().SetCurrentScene(&scene);
  r().Begin();
  r().SetMatrix(FlashMatrix());
  text(10);
  text(60);
  r().End();
  r().SetCurrentScene(nullptr);
  int first = 0, last = 0;
  litColumns(5, 45, first, last);
  EXPECT_GE(first, 100);
  EXPECT_LT(last, 200);
  litColumns(55, 95, first, last);
  EXPECT_GE(first, 100);
  EXPECT_LT(last, 200);
}

TEST_F(RendererTextTest, TextBetweenQuadsSplitsTheRunAndNeedsAScene) {
  FlashScene scene;
  r().SetCurrentScene(&scene);
  r().Begin();
  r().SetMatrix(FlashMatrix());
  quadAt(red, 300);
  text(100);
  quadAt(red, 301);
  // The quads share texture and filter and would be one call on their own. The text closes the
  // first run, and its own drawing isn't counted.
  EXPECT_EQ(r().End(), 2);
  int first = 0, last = 0;
  litColumns(95, 135, first, last);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 20);

  // Outside a scene the text is dropped.
  RH_ClearScreen();
  r().SetCurrentScene(nullptr);
  r().Begin();
  text(100);
  EXPECT_EQ(r().GetCurrentBatch(), nullptr);
  r().End();
  litColumns(95, 135, first, last);
  EXPECT_EQ(last, -1);
}

}  // namespace
