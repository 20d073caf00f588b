/*
 * Checks the painting code from touch to pixel: touches become stroke points in a painter, the
 * points are stamped with a brush into a canvas held in memory, and the board draws that canvas on
 * screen. Most tests read the canvas bytes directly and need no drawing to judge the result; the
 * last one reads the screen. A stroke takes two steps, since samples wait in a raw list until an
 * update turns them into stroke points. The fixture has to provide a GL context and the brush
 * files before a board is used.
 */
#include "MiniGames/Painting/GraffitiBoard.h"
#include "MiniGames/Painting/GraffitiPainter.h"

#include "GERender/GLDynamicRender.h"
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"
#include "GERender/KWRenderTarget.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "rendertest/GLTestSupport.h"
#include "../support/MiniGameFixtures.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// Wraps finger 0. In the calls below type 4 is a touch down, 5 a touch up and 6 a drag.
InputMessage touch(int type, int x, int y) { return InputMessage::touch(type, 0, x, y); }

// Rows are packed without padding, four bytes a pixel: on a canvas 10 wide, (2, 1) is at (10 + 2)
// * 4 = 48. There is no bounds check, so callers pass coordinates inside the canvas.
const unsigned char* px(KWRenderTarget* canvas, int x, int y) {
  return canvas->Pixels() + ((std::size_t)y * canvas->width() + (std::size_t)x) * 4;
}

void fill(KWRenderTarget* canvas, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  unsigned char* p = canvas->Pixels();
  for (unsigned i = 0; i < canvas->width() * canvas->height(); ++i, p += 4) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
}

// Each test has its own sandbox, current while it runs.
class Painting : public testing::Test {
protected:
  void SetUp() override {
    sbtest::glContext();
    minitest::writeBrushes(sandbox.title.path());
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // brushes in the current folder.
    ASSERT_TRUE(inTitle.entered());
  }
  sbtest::HostSandbox sandbox;
  // Declared after the sandbox because it takes its path from it; it is also destroyed before it.
  minitest::CurrentFolder inTitle{sandbox.title.path()};
};

TEST_F(Painting, BlendTableRoundsTheProductDown) {
  InitColorBlendTable();
  struct Case {
    unsigned x, w, expected;
  };
  // The cases tell a division by 255 from the cheaper one by 256: 255 * 255 has to give 255, not
  // 254, and 254 * 254 / 255 = 253.004 has to give 253, not 252.
  for (Case c : {Case{255, 255, 255}, Case{128, 255, 128}, Case{255, 1, 1}, Case{254, 254, 253}, Case{0, 255, 0},
                 Case{100, 0, 0}}) {
    EXPECT_EQ(ColorBlend(c.x, c.w), c.expected) << c.x << " " << c.w;
  }
}

TEST_F(Painting, CrayonTurnsTouchesIntoStrokesAndFillsGaps) {
  GraffitiCrayon crayon;
  crayon.ProcessInputs(touch(4, 10, 10));
  crayon.ProcessInputs(touch(6, 11, 11));  // within a pixel: nothing
  EXPECT_EQ(crayon.RawPoints().size(), 1u);
  crayon.ProcessInputs(touch(6, 20, 10));
  // Moves the waiting samples into the stroke, adding fillers where two lie far apart, and leaves
  // the raw list empty.
  crayon.VanishDynamic();
  const auto& stroke = crayon.StrokePoints();
  // The touch-down point, five fillers 2 apart, then the sample itself.
  ASSERT_EQ(stroke.size(), 7u);
  EXPECT_TRUE(stroke[0].joined);
  EXPECT_FALSE(stroke[0].start);
  // The gap from 10 to 20 gets fillers at 12, 14, 16, 18 and 20. The last one falls on the sample,
  // which is still added after it, so x = 20 occurs twice. Fillers are computed and get a
  // tolerance, while the sample must be exact.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(stroke[(size_t)k].x, 10.0f + 2.0f * k, 0.1f) << k;
    EXPECT_NEAR(stroke[(size_t)k].y, 10.0f, 0.01f);
  }
  EXPECT_EQ(stroke[6].x, 20.0f);
  EXPECT_TRUE(crayon.RawPoints().empty());

  // Touch up ends the stroke; a new touch down at the last place adds nothing.
  crayon.ProcessInputs(touch(5, 20, 10));
  EXPECT_TRUE(crayon.StrokePoints().empty());
  EXPECT_FALSE(crayon.IsPressed());
  crayon.ProcessInputs(touch(6, 40, 40));  // not pressed: ignored
  // The last place is remembered across the touch up, so this adds no point, but it does press the
  // crayon again.
  crayon.ProcessInputs(touch(4, 20, 10));
  EXPECT_TRUE(crayon.RawPoints().empty());
  EXPECT_TRUE(crayon.IsPressed());
  // A new stroke is not joined to the old one.
  crayon.ProcessInputs(touch(4, 30, 30));
  crayon.VanishDynamic();
  ASSERT_EQ(crayon.StrokePoints().size(), 1u);
  EXPECT_TRUE(crayon.StrokePoints()[0].start);
}

// Types 1 and 2 both yield a GraffitiCrayon, so the eraser is a crayon with other settings and not
// a class of its own. Unknown types give null, which Destroy accepts.
TEST_F(Painting, FactoryMakesCrayonsForBothTypesOnly) {
  GraffitiPainterFactory& factory = GraffitiPainterFactory::instance();
  for (int type : {0, 3, -1}) EXPECT_EQ(factory.Create(type), nullptr) << type;
  for (int type : {1, 2}) {
    GraffitiPainter* p = factory.Create(type);
    EXPECT_NE(dynamic_cast<GraffitiCrayon*>(p), nullptr);
    factory.Destroy(p);
  }
  factory.Destroy(nullptr);
}

TEST_F(Painting, CrayonAndEraserOnTheCanvasReadBackByPixels) {
  // The board's corner is at (100, 50) on the screen, so a touch at (110, 60) lands on canvas
  // point (10, 10).
  GraffitiBoard board(100, 50, 40, 30);
  board.SetPainter(kGraffitiCrayon);
  ASSERT_NE(board.GetPainter(), nullptr);
  KWRenderTarget* canvas = board.GetCanvas();
  ASSERT_NE(canvas->Pixels(), nullptr);
  // Line art: a blue base picture of the board's size.
  sbtest::Bytes base = minitest::solid(40, 30, 0, 0, 255, 255);
  board.SetBaseImage(base.data(), 40, 30);
  fill(canvas, 255, 255, 255, 255);

  // Red crayon, small brush (4 x 4) at board point (10, 10).
  board.SetColor(GraffitiColor{255, 0, 0, 255});
  board.SetPainterLineWidth(0);
  EXPECT_FALSE(board.ProcessInput(touch(4, 100, 60)));  // on the edge: not inside
  EXPECT_FALSE(board.HasUnsavedStrokes());
  EXPECT_TRUE(board.ProcessInput(touch(4, 110, 60)));
  EXPECT_TRUE(board.HasUnsavedStrokes());
  board.Update(0.016f);
  board.Render();
  // A 4 x 4 stamp centred on (10, 10) covers 8 to 11 on both axes; these are its two opposite
  // corners, and (12, 12) is the first pixel past it.
  for (auto p : {std::pair<int, int>{8, 8}, {11, 11}}) {
    const unsigned char* c = px(canvas, p.first, p.second);
    EXPECT_EQ((int)c[0], 255);
    EXPECT_EQ((int)c[1], 0);
    EXPECT_EQ((int)c[3], 255);
  }
  EXPECT_EQ((int)px(canvas, 12, 12)[1], 255);  // outside the stamp: still white
  // Ends the red stroke before the colour and painter type change, so that the eraser begins a
  // stroke of its own.
  board.ProcessInput(touch(5, 110, 60));

  // Big-brush eraser over the same place lets the base picture through.
  board.SetColor(GraffitiColor{255, 255, 255, 0});
  board.SetPainterType(kGraffitiEraser);
  board.SetPainterLineWidth(2);
  board.ProcessInput(touch(4, 111, 61));
  board.Update(0.016f);
  board.Render();
  // The red pixel now holds the blue of the base picture at full alpha, so erasing writes the line
  // art into the canvas and does not just leave a hole.
  const unsigned char* erased = px(canvas, 11, 11);
  EXPECT_EQ((int)erased[0], 0);
  EXPECT_EQ((int)erased[1], 0);
  EXPECT_EQ((int)erased[2], 255);
  EXPECT_EQ((int)erased[3], 255);
  EXPECT_EQ((int)px(canvas, 16, 16)[0], 255);  // beyond the big brush: untouched white

  // Clearing leaves the canvas transparent, without the base picture, and drops the stroke points,
  // which could otherwise be stamped again.
  board.Clear();
  EXPECT_EQ((int)px(canvas, 11, 11)[3], 0);
  EXPECT_TRUE(board.GetPainter()->StrokePoints().empty());
}

TEST_F(Painting, StampsAreClippedAtTheCanvasEdges) {
  KWRenderTarget canvas;
  ASSERT_TRUE(canvas.create(10, 10, true, false));
  GraffitiPainter painter;
  painter.SetColor(GraffitiColor{0, 255, 0, 255}, true);
  sbtest::Bytes brush = minitest::solid(4, 4, 255, 255, 255, 255);
  // Centred on (0, 0): only the lower-right quarter lands.
  painter.DrawImageRGBA8888ToSoftwareBuffer(&canvas, 0, 0, 4, 4, brush.data(), 0, true);
  // The stamp covers -2 to 1 on both axes, so just columns and rows 0 and 1 are on the canvas.
  // White brush pixels come out green because the last argument asks for the painter's colour.
  EXPECT_EQ((int)px(&canvas, 0, 0)[1], 255);
  EXPECT_EQ((int)px(&canvas, 1, 1)[1], 255);
  EXPECT_EQ((int)px(&canvas, 2, 0)[1], 0);
  EXPECT_EQ((int)px(&canvas, 0, 2)[1], 0);
  // Past the far corner and wholly outside: the canvas stays as it was.
  painter.DrawImageRGBA8888ToSoftwareBuffer(&canvas, 10, 10, 4, 4, brush.data(), 0, true);
  // Centred on (10, 10) it covers 8 to 11, of which 8 and 9 exist; 7 is out of its reach.
  EXPECT_EQ((int)px(&canvas, 9, 9)[1], 255);
  EXPECT_EQ((int)px(&canvas, 7, 7)[1], 0);
  int before = 0;
  // The sum of all bytes serves as a quick fingerprint. At most it is 400 * 255 = 102000, well
  // within an int.
  for (unsigned i = 0; i < canvas.byteSize(); ++i) before += canvas.Pixels()[i];
  painter.DrawImageRGBA8888ToSoftwareBuffer(&canvas, -10, 5, 4, 4, brush.data(), 0, true);
  painter.DrawImageRGBA8888ToSoftwareBuffer(&canvas, 5, 30, 4, 4, brush.data(), 0, true);
  int after = 0;
  for (unsigned i = 0; i < canvas.byteSize(); ++i) after += canvas.Pixels()[i];
  EXPECT_EQ(before, after);
  canvas.destroy();
}

TEST_F(Painting, APictureBlendsByEachPixelsWeightFullAndNoneIncluded) {
  // The weights 0, 255 and one between, taken from the source's alpha
  // (func 0), the canvas alpha (1) or its complement (2).
  const unsigned char weights[3] = {0, 255, 100};
  for (int func = 0; func < 3; ++func) {
    SCOPED_TRACE(func);
    KWRenderTarget canvas;
    ASSERT_TRUE(canvas.create(3, 1, true, false));
    unsigned char source[3 * 4];
    for (int i = 0; i < 3; ++i) {
      unsigned char* d = canvas.Pixels() + i * 4;
      unsigned char* s = source + i * 4;
      d[0] = 200, d[1] = 100, d[2] = 50;
      // Sets the canvas alpha so that each func arrives at the same weight: for func 2 and weight
      // 100 it is 155, whose complement is 100. Where alpha plays no part in the weight it gets an
      // unrelated value, 77 or 33, so reading the wrong one shows up.
      d[3] = func == 0 ? 77 : func == 1 ? weights[i] : (unsigned char)(255 - weights[i]);
      s[0] = 10, s[1] = 220, s[2] = 90;
      s[3] = func == 0 ? weights[i] : 33;
    }
    GraffitiPainter painter;
    // Centred on x = 1, a picture 3 wide covers pixels 0 to 2 exactly. With false as the last
    // argument its own colours are used.
    painter.DrawImageRGBA8888ToSoftwareBuffer(&canvas, 1, 0, 3, 1, source, func, false);
    for (int i = 0; i < 3; ++i) {
      const unsigned a = weights[i];
      const unsigned char* s = source + i * 4;
      const unsigned canvasAlpha = func == 0 ? 77u : func == 1 ? a : 255u - a;
      for (int c = 0; c < 3; ++c) {
        const unsigned before = c == 0 ? 200u : c == 1 ? 100u : 50u;
        // Each product is rounded down before the sum. For red at weight 100, 200 * 155 / 255
        // gives 121 and 10 * 100 / 255 gives 3, together 124, although the exact blend is 125.5.
        EXPECT_EQ((unsigned)px(&canvas, i, 0)[c], (unsigned)(ColorBlend(before, 255 - a) + ColorBlend(s[c], a)))
            << "pixel " << i << " channel " << c;
      }
      // Func 0 takes over the source alpha, func 1 leaves the canvas alpha alone, and func 2 keeps
      // the larger: at weight 255 the canvas has 0, so the source's 33 wins.
      const unsigned alpha = func == 0 ? s[3] : func == 1 ? canvasAlpha : std::max(canvasAlpha, (unsigned)s[3]);
      EXPECT_EQ((unsigned)px(&canvas, i, 0)[3], alpha) << "pixel " << i;
    }
    canvas.destroy();
  }
}

TEST_F(Painting, ATouchUpOutsideKeepsTheStrokeAndTheNextDragJoinsIt) {
  GraffitiBoard board(0, 0, 50, 50);
  board.SetPainter(kGraffitiCrayon);
  board.ProcessInput(touch(4, 10, 10));
  board.Update(0);
  EXPECT_FALSE(board.ProcessInput(touch(5, 60, 10)));  // outside: the painter never sees it
  EXPECT_TRUE(board.GetPainter()->IsPressed());
  board.ProcessInput(touch(6, 20, 10));
  board.Update(0);
  // The same seven points as an unbroken stroke from (10, 10) to (20, 10). Had the touch up
  // reached the painter, the drag would have been ignored.
  EXPECT_EQ(board.GetPainter()->StrokePoints().size(), 7u);
}

TEST_F(Painting, BoardShowsItsCanvasOnScreen) {
  GraffitiBoard board(20, 20, 16, 16);
  board.SetPainter(kGraffitiCrayon);
  ImageData picture;
  ASSERT_TRUE(picture.Create(16, 16, 32));
  sbtest::Bytes pixels = minitest::solid(16, 16, 255, 0, 255, 255);
  picture.SetData(pixels.data(), (int)pixels.size());
  board.Init(&picture);
  // The last pixel shows that the whole picture was copied into the canvas, not just its
  // beginning.
  EXPECT_EQ((int)px(board.GetCanvas(), 15, 15)[0], 255);
  EXPECT_EQ((int)px(board.GetCanvas(), 15, 15)[3], 255);
  sbtest::glContext();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  RH_Set2DMode(0, 0, 480, 272);
  GLDynamicRender::instance().Init();
  board.Render();
  // The board covers 20 to 35 on both axes, so (28, 28) lies inside it and (40, 28) to its right,
  // where the black of the clear must remain.
  EXPECT_EQ(sbtest::pixelAt(28, 28), (sbtest::Rgba{255, 0, 255, 255}));
  EXPECT_EQ(sbtest::pixelAt(40, 28), (sbtest::Rgba{0, 0, 0, 255}));
}

}  // namespace
