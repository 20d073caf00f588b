// The demo book's sprite sheets: pictures packed by the generator come back
// from the engine's own sheet reader where they were put, each frame's pixels
// with its edge repeated around it, and a sheet that cannot fit on the
// largest texture the device loads is refused. A 5-6-5, 4-4-4-4 or 5-5-5-1
// page is what the engine's .udi reader takes as such.
#include "BookDemo.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "GERender/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using bookdemo::Picture;
using bookdemo::SheetLayout;

const std::uint8_t* pixel(const Picture& p, int x, int y) {
  return &p.rgba[((std::size_t)y * (std::size_t)p.width + (std::size_t)x) * 4];
}

// A picture whose every pixel differs from its neighbours (and from any
// other picture's, by `seed`), so a misplaced copy shows.
Picture pattern(int w, int h, std::uint8_t seed) {
  Picture p(w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* at = p.at(x, y);
      at[0] = (std::uint8_t)x;
      at[1] = (std::uint8_t)y;
      at[2] = seed;
      at[3] = 255;
    }
  return p;
}

TEST(DemoBookSheet, FramesComeBackFromTheEngineReaderWithTheirPixelsAndRepeatedEdges) {
  SheetLayout layout;
  // Wide enough that the third frame needs a second row.
  layout.add("wide", pattern(300, 20, 1));
  layout.add("small", pattern(8, 8, 2));
  layout.add("tall", pattern(250, 60, 3));
  layout.add("small", pattern(4, 4, 9));  // a second "small" keeps the first
  ASSERT_EQ(layout.frames.size(), 3u);

  Picture page;
  std::string xml;
  ASSERT_TRUE(layout.pack(page, xml, "pics.png"));
  for (int side : {page.width, page.height}) {
    EXPECT_LE(side, bookdemo::kMaxSheetSide);
    EXPECT_EQ(side & (side - 1), 0) << side << " is not a power of two";
  }

  SpriteSheet sheet;
  ASSERT_TRUE(sheet.LoadXmlFromMemory(xml.data(), (unsigned)xml.size()));
  ASSERT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetPageAt(0)->Path, "pics.png");
  EXPECT_EQ(sheet.GetPageAt(0)->Width, page.width);
  EXPECT_EQ(sheet.GetPageAt(0)->Height, page.height);
  ASSERT_EQ(sheet.GetFrameCount(), 3);
  for (const auto& f : layout.frames) {
    SCOPED_TRACE(f.first);
    SpriteFrame* frame = sheet.GetFrame(f.first.c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetRegionCount(), 1);
    const SpriteFrameRegion& r = frame->GetRegion(0);
    ASSERT_EQ(r.Width, f.second.width);
    ASSERT_EQ(r.Height, f.second.height);
    EXPECT_EQ(r.DeltaX, 0);
    EXPECT_EQ(r.DeltaY, 0);
    EXPECT_EQ(r.filter, 0x2601);  // linear, as a picture of its own draws
    ASSERT_GE(r.X, 1);
    ASSERT_GE(r.Y, 1);
    ASSERT_LE(r.X + r.Width + 1, page.width);
    ASSERT_LE(r.Y + r.Height + 1, page.height);
    // The frame and the ring of repeated edge pixels around it.
    for (int y = -1; y <= r.Height; ++y)
      for (int x = -1; x <= r.Width; ++x) {
        const int sx = std::clamp(x, 0, r.Width - 1), sy = std::clamp(y, 0, r.Height - 1);
        ASSERT_EQ(std::memcmp(pixel(page, r.X + x, r.Y + y), pixel(f.second, sx, sy), 4), 0)
            << "at " << x << "," << y;
      }
  }
}

TEST(DemoBookSheet, PicturesBeyondTheLargestTextureAreRefused) {
  SheetLayout rows;
  for (int i = 0; i < 5; ++i) rows.add("band" + std::to_string(i), Picture(480, 110, 0x123456));
  Picture page;
  std::string xml;
  EXPECT_FALSE(rows.pack(page, xml, "p.png"));

  SheetLayout wide;
  wide.add("too wide", Picture(bookdemo::kMaxSheetSide, 8, 0x123456));
  EXPECT_FALSE(wide.pack(page, xml, "p.png"));

  SheetLayout fits;
  fits.add("just fits", Picture(bookdemo::kMaxSheetSide - 4, bookdemo::kMaxSheetSide - 4, 0x123456));
  EXPECT_TRUE(fits.pack(page, xml, "p.png"));
  EXPECT_EQ(page.width, bookdemo::kMaxSheetSide);
}

TEST(DemoBookSheet, AFiveSixFivePageReadsBackAsSixteenBitColourWithoutItsAlpha) {
  Picture p(3, 2, 0xFFFFFF);
  p.fill(0, 0, 1, 1, 0xFF0000);
  p.fill(1, 0, 1, 1, 0x00FF00);
  p.fill(2, 0, 1, 1, 0x0000FF);
  p.fill(0, 1, 1, 1, 0x8CC8FF, 0);  // alpha is dropped
  p.fill(1, 1, 1, 1, 0x070307);     // below each channel's last kept bit
  const std::string udi = bookdemo::encodeUdi565(p);
  BMPData image;
  ASSERT_EQ(LoadUDIFromMemory(udi.data(), (unsigned)udi.size(), &image), IMG_OK);
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.bitsPerPixel, 16u);
  EXPECT_EQ(image.formatCode, 3u);
  ASSERT_EQ(image.pixelBytes, 12u);
  const std::uint16_t expected[] = {0xF800, 0x07E0, 0x001F, (0x8C >> 3) << 11 | (0xC8 >> 2) << 5 | (0xFF >> 3), 0, 0xFFFF};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(image.pixels[2 * i] | image.pixels[2 * i + 1] << 8, expected[i]) << "pixel " << i;
  image.Clear();
}

TEST(DemoBookSheet, AFourFourFourFourPageReadsBackWithColourAndAlphaInSixteenSteps) {
  Picture p(4, 1, 0xFFFFFF);
  p.fill(0, 0, 1, 1, 0xFF0000);
  p.fill(1, 0, 1, 1, 0x00FF00, 0x80);  // half alpha: step 8 of 15
  p.fill(2, 0, 1, 1, 0x0808F8, 0);     // each channel to its nearest step: 0, 0, 15
  p.fill(3, 0, 1, 1, 0x090909);        // just past half a step: 1
  const std::string udi = bookdemo::encodeUdi4444(p);
  BMPData image;
  ASSERT_EQ(LoadUDIFromMemory(udi.data(), (unsigned)udi.size(), &image), IMG_OK);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.bitsPerPixel, 16u);
  EXPECT_EQ(image.formatCode, 4u);
  ASSERT_EQ(image.pixelBytes, 8u);
  const std::uint16_t expected[] = {0xF00F, 0x0F08, 0x00F0, 0x111F};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(image.pixels[2 * i] | image.pixels[2 * i + 1] << 8, expected[i]) << "pixel " << i;
  image.Clear();
}

TEST(DemoBookSheet, AFiveFiveFiveOnePageReadsBackWithThirtyTwoStepsAndAnAlphaOnOrOff) {
  Picture p(4, 1, 0xFFFFFF);
  p.fill(0, 0, 1, 1, 0xFF0000);
  p.fill(1, 0, 1, 1, 0x00FF00, 0x80);  // half alpha and more: on
  p.fill(2, 0, 1, 1, 0x0000FF, 0x7F);  // under half: clear
  p.fill(3, 0, 1, 1, 0xD23C28);        // each channel's top 5 bits
  const std::string udi = bookdemo::encodeUdi5551(p);
  BMPData image;
  ASSERT_EQ(LoadUDIFromMemory(udi.data(), (unsigned)udi.size(), &image), IMG_OK);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.bitsPerPixel, 16u);
  EXPECT_EQ(image.formatCode, 2u);
  ASSERT_EQ(image.pixelBytes, 8u);
  const std::uint16_t expected[] = {0xF801, 0x07C1, 0x003E, (0xD2 >> 3) << 11 | (0x3C >> 3) << 6 | (0x28 >> 3) << 1 | 1};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(image.pixels[2 * i] | image.pixels[2 * i + 1] << 8, expected[i]) << "pixel " << i;
  image.Clear();
}

}  // namespace
