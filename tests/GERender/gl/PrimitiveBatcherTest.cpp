/*
 * Draws white or coloured primitives through the one GLDynamicRender instance and reads the
 * finished pixels back. Begin opens a batch with a primitive and vertex flags, Transmit takes one
 * vertex at a time, and End draws what is left. Long batches go out in chunks, so most shapes here
 * have more vertices than a chunk holds, and the checks look for breaks where two chunks meet. The
 * fixture turns texturing and blending off, so a vertex colour reaches the frame unchanged.
 */
#include "GERender/GLDynamicRender.h"
#include "GERender/RenderHeader.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>

#include <cmath>
#include <vector>

using sbtest::Rgba;

namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

struct Point {
  float x, y;
};

class Batcher : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  }
  void TearDown() override {
    glEnable(GL_TEXTURE_2D);
    sbtest::RenderTest::TearDown();
  }

  // One batch in white with GLfixed colours; returns Begin's answer.
  bool draw(unsigned primitive, const std::vector<Point>& points) {
    GLDynamicRender& batch = GLDynamicRender::instance();
    // A refused Begin opens no batch, so returning without End is right here.
    if (!batch.Begin(primitive, GLDynamicRender::kPosition2D | GLDynamicRender::kColourFixed)) return false;
    // 65536 is 1.0 in 16.16 fixed point, so this is opaque white.
    const GLDynamicRender::Fixed16 white[4] = {65536, 65536, 65536, 65536};
    for (const Point& p : points) {
      GLDynamicRender::Fixed16 pos[2] = {RH_FloatToGLfixed(p.x), RH_FloatToGLfixed(p.y)};
      // The slots used in these tests are the first for the position, the third for a fixed-point
      // colour and the last for a byte colour. A null slot goes with a flag that Begin was not
      // given.
      GLDynamicRender::VertexRef v = {pos, nullptr, white, nullptr, nullptr, nullptr};
      batch.Transmit(&v);
    }
    batch.End();
    return true;
  }

  // Pixels of a row or column that are not white.
  static int gapsAlongRow(int y, int x0, int x1) {
    int gaps = 0;
    // Both ends are included, so the range must lie wholly inside the drawn line.
    for (int x = x0; x <= x1; ++x) gaps += !(sbtest::pixelAt(x, y) == kWhite);
    return gaps;
  }
  static int gapsAlongColumn(int x, int y0, int y1) {
    int gaps = 0;
    for (int y = y0; y <= y1; ++y) gaps += !(sbtest::pixelAt(x, y) == kWhite);
    return gaps;
  }
};

// Points 1.5 pixels apart along a horizontal line through pixel row y.
std::vector<Point> horizontal(int count, float x0, int y) {
  std::vector<Point> points;
  // The half pixel puts the line through the middle of the row, so rounding cannot move it to a
  // neighbouring row.
  for (int i = 0; i < count; ++i) points.push_back({x0 + 1.5f * i, y + 0.5f});
  return points;
}

}  // namespace

TEST_F(Batcher, RefusesNestedBatchesAndFlagsWithoutAPosition) {
  GLDynamicRender& batch = GLDynamicRender::instance();
  // A normal alone gives no place to draw at, so this Begin must fail and leave no batch open; the
  // next Begin depends on that.
  EXPECT_FALSE(batch.Begin(GL_LINES, GLDynamicRender::kNormal));
  ASSERT_TRUE(batch.Begin(GL_LINE_STRIP, GLDynamicRender::kPosition2D));
  // The refused inner Begin must leave the outer line strip open, because the vertex below still
  // goes to it.
  EXPECT_FALSE(batch.Begin(GL_POINTS, GLDynamicRender::kPosition2D));
  const GLDynamicRender::Fixed16 pos[2] = {10 << 16, 10 << 16};
  GLDynamicRender::VertexRef v = {pos, nullptr, nullptr, nullptr, nullptr, nullptr};
  batch.Transmit(&v);
  batch.End();  // one vertex of a strip: nothing drawn, arrays still disabled
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(batch.IsBegun());
  EXPECT_EQ(sbtest::pixelAt(10, 10), kBlack);
}

TEST_F(Batcher, LineStripOverSeveralChunksIsUnbroken) {
  ASSERT_TRUE(draw(GL_LINE_STRIP, horizontal(300, 15.5f, 100)));
  // The 300 points run from x = 15.5 to 464, so the range checked stays inside both ends. A strip
  // continues over a chunk boundary only if the next chunk starts with the last vertex of the one
  // before; otherwise a segment of 1.5 pixels would be missing.
  EXPECT_EQ(gapsAlongRow(100, 16, 462), 0);
  EXPECT_EQ(sbtest::pixelAt(240, 99), kBlack);
}

TEST_F(Batcher, LongLineListAfterATriangleListKeepsEveryPair) {
  // Drawn first because triangle lists use chunks of 129 vertices; the line batch that follows
  // must choose its own size and not inherit that one.
  ASSERT_TRUE(draw(GL_TRIANGLES, {{0, 0}, {10, 0}, {0, 10}}));
  glClear(GL_COLOR_BUFFER_BIT);
  // 150 vertical segments, one every third column: with chunks of 129
  // vertices the pairs would straddle chunks and segments would go missing.
  std::vector<Point> pairs;
  for (int i = 0; i < 150; ++i) {
    float x = 10.5f + 3 * i;
    pairs.push_back({x, 50});
    pairs.push_back({x, 60});
  }
  ASSERT_TRUE(draw(GL_LINES, pairs));
  // 128 is even, so each chunk holds whole pairs: the 300 vertices go as 128, 128 and 44.
  EXPECT_EQ(GLDynamicRender::instance().ChunkSize(), 128u);
  int missing = 0;
  for (int i = 0; i < 150; ++i) missing += !(sbtest::pixelAt(10 + 3 * i, 55) == kWhite);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(sbtest::pixelAt(11, 55), kBlack);
}

TEST_F(Batcher, TriangleListOfThreeFullChunksDrawsEveryTriangle) {
  // 129 triangles (387 vertices), one per 20-pixel cell.
  std::vector<Point> points;
  for (int i = 0; i < 129; ++i) {
    // 23 cells of 20 pixels fit the width: the last column starts at 442 and its triangle ends at
    // 458.
    float x = 2.0f + 20 * (i % 23), y = 2.0f + 20 * (i / 23);
    points.push_back({x, y});
    points.push_back({x + 16, y});
    points.push_back({x, y + 16});
  }
  ASSERT_TRUE(draw(GL_TRIANGLES, points));
  // 129 is a multiple of three, so a chunk holds 43 whole triangles, and 387 vertices fill exactly
  // three chunks. This is the case where the last vertex also ends a chunk.
  EXPECT_EQ(GLDynamicRender::instance().ChunkSize(), 129u);
  EXPECT_EQ(GLDynamicRender::instance().WrapLimit(), 258u);
  int missing = 0;
  // Four pixels in from the right-angled corner is well inside the triangle, whose long side runs
  // where the two offsets add up to 16.
  for (int i = 0; i < 129; ++i) missing += !(sbtest::pixelAt(2 + 20 * (i % 23) + 4, 2 + 20 * (i / 23) + 4) == kWhite);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(sbtest::pixelAt(2 + 14, 2 + 14), kBlack) << "the other half of the cell stays empty";
}

TEST_F(Batcher, TriangleStripOverChunksFormsOneBand) {
  std::vector<Point> points;
  for (int i = 0; i < 100; ++i) {
    points.push_back({10.0f + 4 * i, 50});
    points.push_back({10.0f + 4 * i, 70});
  }
  ASSERT_TRUE(draw(GL_TRIANGLE_STRIP, points));
  EXPECT_EQ(gapsAlongRow(60, 11, 404), 0);
  // Vertices 126 and 127 are the pair with i = 63, at x = 10 + 4 * 63 = 262. With 128 vertices to
  // a chunk the next one must repeat both, or the band would have a hole to the right of this
  // column.
  EXPECT_EQ(gapsAlongColumn(262, 51, 69), 0) << "at the first chunk boundary";
  EXPECT_EQ(sbtest::pixelAt(200, 75), kBlack);
}

TEST_F(Batcher, FanOverChunksKeepsItsCentre) {
  std::vector<Point> points = {{240, 136}};
  // 129 rim points, not 128: the last one repeats the first angle and closes the circle. With the
  // centre that makes 130 vertices, so the fan runs over a chunk of 128 and the rest must start
  // again from the centre and the last rim point.
  for (int i = 0; i < 129; ++i) {
    double a = 2 * M_PI * i / 128;
    points.push_back({(float)(240 + 100 * std::cos(a)), (float)(136 + 100 * std::sin(a))});
  }
  ASSERT_TRUE(draw(GL_TRIANGLE_FAN, points));
  int missing = 0;
  for (int i = 0; i < 360; i += 3) {
    double a = i * M_PI / 180;
    // Three radii in 120 directions, all inside the circle of 100, so a missing wedge or one drawn
    // from a wrong centre shows up as black pixels.
    for (int r : {20, 60, 90})
      missing += !(sbtest::pixelAt((int)(240 + r * std::cos(a)), (int)(136 + r * std::sin(a))) == kWhite);
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(sbtest::pixelAt(240, 20), kBlack);
}

TEST_F(Batcher, LineLoopOverChunksIsClosedOnce) {
  // Down the left side, along the bottom and up the right side; the loop's
  // closing segment is the top side.
  std::vector<Point> points;
  for (int y = 20; y < 250; y += 2) points.push_back({20.5f, y + 0.5f});
  for (int x = 20; x < 460; x += 4) points.push_back({x + 0.5f, 250.5f});
  for (int y = 250; y > 20; y -= 2) points.push_back({460.5f, y + 0.5f});
  // The last point is the top right corner. The start is not repeated, so the top side appears
  // only if End joins the last vertex to the very first one, which went out chunks earlier.
  points.push_back({460.5f, 20.5f});
  // There are 341 points, so the loop needs more than two chunks of 128.
  ASSERT_GT(points.size(), 256u);
  ASSERT_TRUE(draw(GL_LINE_LOOP, points));
  EXPECT_EQ(gapsAlongRow(20, 22, 458), 0) << "closing segment";
  EXPECT_EQ(gapsAlongRow(250, 22, 458), 0);
  EXPECT_EQ(gapsAlongColumn(20, 22, 248), 0);
  EXPECT_EQ(gapsAlongColumn(460, 22, 248), 0);
  EXPECT_EQ(sbtest::pixelAt(240, 136), kBlack);
}

TEST_F(Batcher, ShapeHelpersAndPoints) {
  GLDynamicRender& batch = GLDynamicRender::instance();
  const tMath::tVector<float, 4> green{0, 1, 0, 1};
  // Texturing is on before the helper is called and must be on again when it returns.
  glEnable(GL_TEXTURE_2D);
  batch.DrawRectangle(10, 20, 110, 70, green);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);
  const Rgba g{0, 255, 0, 255};
  EXPECT_EQ(sbtest::pixelAt(60, 20), g);
  EXPECT_EQ(sbtest::pixelAt(60, 70), g);
  // Edges on whole coordinates land on either neighbouring pixel column.
  EXPECT_TRUE(sbtest::pixelAt(9, 45) == g || sbtest::pixelAt(10, 45) == g);
  EXPECT_TRUE(sbtest::pixelAt(109, 45) == g || sbtest::pixelAt(110, 45) == g);
  // The middle stays black because DrawRectangle draws an outline, not a filled area.
  EXPECT_EQ(sbtest::pixelAt(60, 45), kBlack);
  batch.DrawLine(200.5f, 10, 200.5f, 40, green);
  EXPECT_EQ(sbtest::pixelAt(200, 25), g);

  // Points with byte colours.
  ASSERT_TRUE(batch.Begin(GL_POINTS, GLDynamicRender::kPosition2D | GLDynamicRender::kColourBytes));
  const unsigned char blue[4] = {0, 0, 255, 255};
  // 200 points are more than one chunk of 128, so this also covers points that run over a
  // boundary.
  for (int i = 0; i < 200; ++i) {
    GLDynamicRender::Fixed16 pos[2] = {RH_FloatToGLfixed(20.5f + 2 * i), RH_FloatToGLfixed(200.5f)};
    GLDynamicRender::VertexRef v = {pos, nullptr, nullptr, nullptr, nullptr, blue};
    batch.Transmit(&v);
  }
  batch.End();
  int missing = 0;
  for (int i = 0; i < 200; ++i) missing += !(sbtest::pixelAt(20 + 2 * i, 200) == (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(missing, 0);
  // A strip's first two vertices form no triangle, so 10 vertices give 8.
  EXPECT_EQ(GLDynamicRender::GetPrimitiveNum(GL_TRIANGLE_STRIP, 10), 8u);
  EXPECT_EQ(GLDynamicRender::GetMinRequireNum(GL_LINE_LOOP), 0u);
}
