// The software canvas by pixel: the paint rule (mask and opaque source only),
// clipping of every copy, the scaled copy, masks from rectangles, images and
// atlas frames, the mask query and brushes from image files.
#include "FlashRender/DataTypes/Drawing/PixelBuffer.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFF0000FFu;  // bytes R, G, B, A = 255, 0, 0, 255

// The canvas as rows of characters: '.' for 0, '#' for kRed, '?' otherwise.
std::string picture(const PixelBuffer& b) {
  std::string s;
  for (int y = 0; y < b.GetHeight(); ++y) {
    for (int x = 0; x < b.GetWidth(); ++x) {
      const std::uint32_t p = b.GetPixel(x, y);
      s += p == 0 ? '.' : p == kRed ? '#' : '?';
    }
    s += '\n';
  }
  return s;
}

TEST(PixelBufferTest, NewCanvasIsTransparentAndPaintable) {
  PixelBuffer b(4, 4);
  EXPECT_EQ(b.GetBufferSize(), 16);
  EXPECT_EQ(b.GetOffset(1, 2), 9);
  EXPECT_EQ(picture(b), "....\n....\n....\n....\n");
  EXPECT_TRUE(b.IsInsideMask(0, 0, 0));
  EXPECT_EQ(PixelBuffer::pack(1, 2, 3, 4), 0x04030201u);
}

TEST(PixelBufferTest, FillPaintsOnlyOpaqueColourInsideTheClippedRectangle) {
  PixelBuffer b(4, 4);
  b.FillRect(0, 0, 4, 4, 255, 0, 0, 254);
  EXPECT_EQ(picture(b), "....\n....\n....\n....\n");
  b.FillRect(-1, 2, 3, 5, 255, 0, 0, 255);
  EXPECT_EQ(picture(b), "....\n....\n##..\n##..\n");
  b.Clear();
  b.FillRect(3, 3, 10, 10, 255, 0, 0, 255);
  EXPECT_EQ(picture(b), "....\n....\n....\n...#\n");
}

TEST(PixelBufferTest, MaskRectangleLimitsPaintUntilCleared) {
  PixelBuffer b(4, 4);
  b.SetMask(1, 1, 2, 2);
  b.FillRect(0, 0, 4, 4, 255, 0, 0, 255);
  EXPECT_EQ(picture(b), "....\n.##.\n.##.\n....\n");
  b.ClearMask();
  b.FillRect(0, 0, 4, 4, 255, 0, 0, 255);
  EXPECT_EQ(picture(b), "####\n####\n####\n####\n");
  // A threshold above 255 protects everything.
  b.Clear();
  b.SetMaskThreshold(256);
  b.BlitPixel(0, 0, 255, 0, 0, 255);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
}

TEST(PixelBufferTest, CopiesClipAndSkipTheSourceAlike) {
  PixelBuffer b(4, 2);
  const std::uint32_t a = 0xFF000001u, c = 0xFF000002u, d = 0xFF000003u;
  const std::uint32_t row[3] = {a, c, d};
  b.Draw(-1, 0, row, 3, 1);  // the image's second and third pixels land in columns 0 and 1
  EXPECT_EQ(b.GetPixel(0, 0), c);
  EXPECT_EQ(b.GetPixel(1, 0), d);
  EXPECT_EQ(b.GetPixel(2, 0), 0u);
  // A region of a wider image, clipped at the top; translucent pixels skip.
  const std::uint32_t image[3 * 3] = {1, 2, 3, 4, a, c, 7, d, 0x80000000u};
  b.Clear();
  b.Draw(2, -1, image, 1, 1, 2, 2, 3);
  EXPECT_EQ(b.GetPixel(2, 0), d);
  EXPECT_EQ(b.GetPixel(3, 0), 0u);
  EXPECT_EQ(b.GetPixel(2, 1), 0u);
  // Entirely outside: nothing.
  b.Clear();
  b.Draw(4, 0, row, 3, 1);
  b.Draw(0, -1, row, 3, 1);
  EXPECT_EQ(b.GetPixel(0, 0) | b.GetPixel(3, 1), 0u);
}

TEST(PixelBufferTest, ScaledCopyTakesTheNearestSourcePixel) {
  const std::uint32_t a = 0xFF0000AAu, c = 0xFF0000CCu;
  // Two source pixels stretched over 4 columns, 1 row over 2 rows. sx = 0.5:
  // positions 0, 0.5, 1, 1.5 round to 0, 1, 1, 2, and index 2 lies past the
  // 2-pixel source, so it is skipped; so is row 1, whose source row
  // (int)(0.5 + 0.5) = 1 starts at index 2.
  const std::uint32_t src[2] = {a, c};
  PixelBuffer b(5, 3);
  b.Draw(0, 0, 4, 2, src, 0, 0, 2, 1, 2, 2);
  EXPECT_EQ(b.GetPixel(0, 0), a);
  EXPECT_EQ(b.GetPixel(1, 0), c);
  EXPECT_EQ(b.GetPixel(2, 0), c);
  EXPECT_EQ(b.GetPixel(3, 0), 0u);
  EXPECT_EQ(b.GetPixel(0, 1), 0u);
  // Halving: every other source pixel.
  const std::uint32_t wide[4] = {a, 0xFF000001u, c, 0xFF000002u};
  PixelBuffer half(2, 1);
  half.Draw(0, 0, 2, 1, wide, 0, 0, 4, 1, 4, 4);
  EXPECT_EQ(half.GetPixel(0, 0), a);
  EXPECT_EQ(half.GetPixel(1, 0), c);
  // Left columns clipped away keep their source places.
  PixelBuffer clipped(2, 1);
  clipped.Draw(-2, 0, 4, 1, wide, 0, 0, 4, 1, 4, 4);
  EXPECT_EQ(clipped.GetPixel(0, 0), c);
  EXPECT_EQ(clipped.GetPixel(1, 0), 0xFF000002u);
}

TEST(PixelBufferTest, MaskFromImageAlphaAndTheMaskQuery) {
  // Alpha exactly at the threshold stays protected; one above becomes paintable.
  const std::uint32_t image[2] = {PixelBuffer::pack(0, 0, 0, 120), PixelBuffer::pack(0, 0, 0, 121)};
  PixelBuffer b(3, 1);
  b.SetMask(0, 0, image, 0, 0, 2, 1, 2);
  b.FillRect(0, 0, 3, 1, 255, 0, 0, 255);
  EXPECT_EQ(picture(b), ".#.\n");

  PixelBuffer q(10, 10);
  q.SetMask(0, 0, 5, 5);
  EXPECT_TRUE(q.IsInsideMask(5, 5, 1));  // (4, 4) is paintable
  EXPECT_FALSE(q.IsInsideMask(6, 6, 1));
  EXPECT_TRUE(q.IsInsideMask(-3, -3, 3));  // the square clamped to the canvas
  EXPECT_FALSE(q.IsInsideMask(20, 20, 2));
}

class PixelBufferFileTest : public ::testing::Test {
protected:
  // A PNG of RGBA rows.
  std::string png(const std::string& name, int w, int h, const sbtest::Bytes& rgba) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(sbtest::writeBytes(path, sbtest::encodePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba)));
    return path;
  }
  sbtest::TempDir dir;
};

TEST_F(PixelBufferFileTest, MaskFromTheFirstRegionOfAnAtlasFrame) {
  // A 4 x 2 page: opaque in columns 1 and 2 of row 1 only.
  sbtest::Bytes rgba(4 * 2 * 4, 0);
  rgba[(4 + 1) * 4 + 3] = 255;
  rgba[(4 + 2) * 4 + 3] = 200;
  png("page.png", 4, 2, rgba);
  const std::string xml =
      R"(<S><Pages Count="1"><P Path="page.png" Width="4" Height="2"/></Pages><Frames Count="1">)"
      R"(<F Name="letter" RegionCount="1"><R X="1" Y="1" Width="3" Height="1" DeltaX="2" DeltaY="1"/></F></Frames></S>)";
  ASSERT_TRUE(sbtest::writeFile(dir.file("sheet.xml"), xml));
  SpriteSheet sheet;
  ASSERT_EQ(sheet.Load("s", dir.file("sheet.xml")), 1);
  PixelBuffer b(6, 3);
  b.SetMask(1, 0, sheet.GetFrame("letter"));
  b.FillRect(0, 0, 6, 3, 255, 0, 0, 255);
  // Region pixels (1,1) and (2,1) land at (1 + 2 + 0, 0 + 1) and the next column.
  EXPECT_EQ(picture(b), "......\n...##.\n......\n");
  // A frame whose page image is missing protects everything.
  ASSERT_TRUE(sbtest::writeFile(dir.file("page.png"), "not an image"));
  b.SetMask(0, 0, sheet.GetFrame("letter"));
  EXPECT_FALSE(b.IsInsideMask(0, 0, 10));
}

TEST_F(PixelBufferFileTest, BrushesFromImageFilesOfSeveralFormats) {
  DrawingBrush brush;
  EXPECT_EQ(brush.GetBuffer(), nullptr);
  ASSERT_TRUE(brush.SetTexture(png("rgba.png", 2, 1, {255, 0, 0, 255, 0, 0, 255, 100}).c_str()));
  ASSERT_EQ(brush.GetWidth(), 2);
  EXPECT_EQ(brush.GetBuffer()[0], kRed);
  EXPECT_EQ(brush.GetBuffer()[1], PixelBuffer::pack(0, 0, 255, 100));
  // RGB without alpha is opaque.
  const std::string rgb = dir.file("rgb.png");
  ASSERT_TRUE(sbtest::writeBytes(rgb, sbtest::encodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3})));
  ASSERT_TRUE(brush.SetTexture(rgb.c_str()));
  EXPECT_EQ(brush.GetBuffer()[0], PixelBuffer::pack(1, 2, 3, 255));
  // A file that does not decode leaves the brush as it was.
  EXPECT_FALSE(brush.SetTexture(dir.file("missing.png").c_str()));
  EXPECT_EQ(brush.GetWidth(), 1);
  EXPECT_EQ(brush.GetBuffer()[0], PixelBuffer::pack(1, 2, 3, 255));

  // 4-bit channels widen so that full alpha paints.
  const std::uint16_t words[2] = {0xF00F, 0x0F08};
  brush.Resize(2, 1);
  brush.GetBufferFromImageR4G4B4A4(words);
  EXPECT_EQ(brush.GetBuffer()[0], kRed);
  EXPECT_EQ(brush.GetBuffer()[1], PixelBuffer::pack(0, 255, 0, 136));
  // A paletted .udi is refused.
  const std::string udi = dir.file("pal.udi");
  ASSERT_TRUE(sbtest::writeBytes(udi, sbtest::makeUdi(2, 1, 1, 8, 2, sbtest::Bytes(1024 + 2, 0), false)));
  EXPECT_FALSE(brush.SetTexture(udi.c_str()));
  EXPECT_EQ(brush.GetWidth(), 2);
}

}  // namespace
