// The ink brush: stamp spacing, long jumps, and the fade.
#include "../../FlashRender/render/FlashRenderFixture.h"

#include "IStage/ISTracing/ISBrush.h"
#include "rendertest/GLTestSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class BrushTest : public flashtest::FlashRenderTest {
protected:
  // A brush of size 10 whose picture is opaque white, one stamp at (100, 100).
  void stampedBrush(Misc::Brush& brush) {
    std::vector<unsigned char> rgba(4 * 4 * 4, 255);
    ASSERT_TRUE(sbtest::writeRgbaPng(dir.file("ink.png"), rgba.data(), 4, 4));
    EXPECT_FALSE(brush.setTexture(dir.file("missing")));
    ASSERT_TRUE(brush.setTexture(dir.file("ink")));
    brush.DrawAt({100, 100});
  }
  sbtest::TempDir dir;
};

TEST_F(BrushTest, StampsEveryFivePixelsAndSkipsLongJumps) {
  struct Case {
    unsigned size;
    float to;
    float last;  // where the last stamp was centred
  } cases[] = {
      {26, 12, 10},  // stamps at 5 and 10
      {26, 200, 0},  // longer than five stamps: nothing
      {4, 3, 2},     // small brushes step by one: 1 and 2
      {26, 4, 0},    // shorter than a step: nothing
  };
  for (const Case& c : cases) {
    Misc::Brush brush(c.size);
    brush.DrawAt({0, 0});
    brush.Drawto({c.to, 0});
    EXPECT_EQ(brush.GetLastPoint().x, c.last) << c.size << " to " << c.to;
  }
}

TEST_F(BrushTest, StampsPaintThePictureScaledToTheBrushSize) {
  Misc::Brush brush(10);
  stampedBrush(brush);
  const PixelBuffer* canvas = brush.GetCanvas();
  EXPECT_EQ(canvas->GetPixel(95, 95), 0xFFFFFFFFu);
  EXPECT_EQ(canvas->GetPixel(102, 102), 0xFFFFFFFFu);
  EXPECT_EQ(canvas->GetPixel(105, 100), 0u);
  EXPECT_EQ(canvas->GetPixel(94, 100), 0u);
  brush.vanish();
  EXPECT_EQ(canvas->GetPixel(100, 100), 0u);
}

TEST_F(BrushTest, AFadeEndsAndClearsTheInk) {
  Misc::Brush brush(10);
  stampedBrush(brush);
  brush.FadeOutWithDuration(100);
  FlashRenderer::instance().Begin();
  brush.render(0);  // no time passed: still drawn at full alpha
  brush.render(50);
  EXPECT_TRUE(brush.IsFading());
  EXPECT_EQ(brush.GetCanvas()->GetPixel(100, 100), 0xFFFFFFFFu);
  brush.render(50);
  FlashRenderer::instance().End();
  EXPECT_FALSE(brush.IsFading());
  EXPECT_EQ(brush.GetCanvas()->GetPixel(100, 100), 0u);
}

TEST_F(BrushTest, TheInkMaskIsBuiltOnlyWhenItChanges) {
  Misc::Brush brush(10);
  const PixelBuffer* canvas = brush.GetCanvas();
  std::vector<std::uint32_t> letter(8 * 8, 0xFF000000u);  // opaque
  brush.SetInkMask(50, 50, letter.data(), 8, 8);
  EXPECT_TRUE(canvas->IsInsideMask(53, 53, 0));
  EXPECT_FALSE(canvas->IsInsideMask(200, 200, 0));
  // The same request again (as every frame makes it) leaves the mask as it
  // is, even though the pixels behind the pointer changed ...
  std::fill(letter.begin(), letter.end(), 0u);
  brush.SetInkMask(50, 50, letter.data(), 8, 8);
  EXPECT_TRUE(canvas->IsInsideMask(53, 53, 0));
  // ... until the owner says they changed, or the place changes.
  brush.ForgetInkMask();
  brush.SetInkMask(50, 50, letter.data(), 8, 8);
  EXPECT_FALSE(canvas->IsInsideMask(53, 53, 0));
  std::fill(letter.begin(), letter.end(), 0xFF000000u);
  brush.SetInkMask(60, 60, letter.data(), 8, 8);
  EXPECT_TRUE(canvas->IsInsideMask(63, 63, 0));
  brush.ClearInkMask();
  EXPECT_TRUE(canvas->IsInsideMask(200, 200, 0));
  brush.SetInkMask(60, 60, letter.data(), 8, 8);
  EXPECT_FALSE(canvas->IsInsideMask(200, 200, 0));
}

}  // namespace
