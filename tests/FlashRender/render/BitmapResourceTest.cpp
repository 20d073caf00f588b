// A bitmap of a scene file's table drawn through the renderer's matrix.
#include "FlashRenderFixture.h"

#include "FlashRender/DataTypes/Bitmaps/BitmapResourceManager.h"

#include <vector>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;

class BitmapResourceTest : public flashtest::FlashRenderTest {};

TEST_F(BitmapResourceTest, WholeImageAtTheNodeOriginWhateverMatrixIsPassed) {
  // The texture manager already holds the "file": the table only names it.
  const std::vector<unsigned char> pixels(64 * 32 * 3, 200);
  GLTexture* t = gxGetTextureManager2()->CreateTexture("Data/art/stone.png", 64, 32, pixels.data(), 24, 0, 0, false);
  ASSERT_NE(t, nullptr);
  BitmapResourceManager table;
  table.Init(2);
  table.GetAt(0)->Load("stone", "Data/art/stone.png");
  table.GetAt(1)->Load("stone", "Data/art/other.png");
  BitmapResource* stone = table.GetBitmapResource("stone");
  ASSERT_EQ(stone, table.GetAt(0));

  FlashRenderer& r = FlashRenderer::instance();
  r.Begin();
  r.SetMatrix(FlashMatrix(1, 0, 0, 1, 100, 50));
  FlashMatrix ignored(3, 0, 0, 3, 0, 0);
  stone->Draw(ignored);
  EXPECT_EQ(r.End(), 1);
  EXPECT_EQ(pixelAt(101, 51), rgb(200, 200, 200));
  EXPECT_EQ(pixelAt(163, 81), rgb(200, 200, 200));
  EXPECT_EQ(pixelAt(165, 60), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(120, 83), rgb(0, 0, 0));

  // An image that cannot be loaded queues nothing.
  r.Begin();
  table.GetAt(1)->Draw(ignored);
  EXPECT_EQ(r.End(), 0);
  gxGetTextureManager2()->ReleaseTexture(t);
}

}  // namespace
