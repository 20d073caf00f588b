// The new layer kinds drawn on the headless context and read back: sprite-sheet
// frames and dynamic images, text alignment, and drawing canvases.
#include "../render/FlashRenderFixture.h"

#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GERender/RenderHeader.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using flashtest::rgb;
using sbtest::pixelAt;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A solid RGBA PNG of w x h, columns [0, split) in one colour and the rest in another.
sbtest::Bytes twoColourPng(int w, int h, int split, sbtest::Bytes left, sbtest::Bytes right) {
  sbtest::Bytes rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows.insert(rows.end(), (x < split ? left : right).begin(), (x < split ? left : right).end());
  return sbtest::encodePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
}

// Runs in a title folder whose default font is the test font.
class LayerDrawTest : public flashtest::FlashRenderTest {
protected:
  static void SetUpTestSuite() {
    static sbtest::TempDir title;
    ASSERT_TRUE(sbtest::installDefaultFont(title.path(), kDejaVu));
    ASSERT_EQ(chdir(title.path().c_str()), 0);
  }
  void SetUp() override {
    flashtest::FlashRenderTest::SetUp();
    scene = new FlashScene();
    game().AddNode(scene, false);
  }
  void TearDown() override {
    scene->RemoveFromParent();
    delete scene;
    flashtest::FlashRenderTest::TearDown();
  }
  // An 8 x 4 page, red on the left half and blue on the right, and a sheet
  // whose frame "pair" shows the halves 10 pixels apart.
  void makeSheet() {
    ASSERT_TRUE(sbtest::writeBytes(dir.file("page.png"), twoColourPng(8, 4, 4, {255, 0, 0, 255}, {0, 0, 255, 255})));
    ASSERT_TRUE(sbtest::writeFile(
        dir.file("sheet.xml"),
        R"(<S><Pages Count="1"><P Path="page.png" Width="8" Height="4"/></Pages><Frames Count="1">)"
        R"(<F Name="pair" RegionCount="2"><R Filter="NEAREST" X="0" Y="0" Width="4" Height="4" DeltaX="0" DeltaY="0"/>)"
        R"(<R Filter="NEAREST" X="4" Y="0" Width="4" Height="4" DeltaX="10" DeltaY="0"/></F></Frames></S>)"));
    ASSERT_EQ(sheet.Load("s", dir.file("sheet.xml")), 1);
  }
  SpriteSheetNode* sheetNode(float x, float y, float scale) {
    auto* n = new SpriteSheetNode();
    n->SetSpriteSheet(&sheet);
    n->SetCurrentFrame("pair");
    n->SetPosition(x, y);
    n->SetScale(scale, scale);
    scene->AddChild(n, true);
    return n;
  }

  sbtest::TempDir dir;
  SpriteSheet sheet;
  FlashScene* scene = nullptr;
};

TEST_F(LayerDrawTest, SpriteSheetFrameDrawsEachRegionFromItsPartOfThePage) {
  makeSheet();
  sheetNode(100, 50, 5);          // regions at (100..120) and (150..170), rows 50..70
  sheetNode(1000, 50, 5);         // off screen: culled
  EXPECT_EQ(frame(), 1);          // both regions in one batch, nothing from the culled node
  EXPECT_EQ(pixelAt(110, 60), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(119, 69), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(130, 60), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(160, 60), rgb(0, 0, 255));
  EXPECT_EQ(pixelAt(171, 60), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(110, 71), rgb(0, 0, 0));
}

TEST_F(LayerDrawTest, DynamicImageReplacesTheFrameAndHoldsOneReference) {
  makeSheet();
  const std::string yellow = dir.file("yellow.png"), green = dir.file("green.png");
  ASSERT_TRUE(sbtest::writeBytes(yellow, twoColourPng(2, 2, 2, {255, 255, 0, 255}, {})));
  ASSERT_TRUE(sbtest::writeBytes(green, twoColourPng(2, 2, 2, {0, 255, 0, 255}, {})));
  SpriteSheetNode* n = sheetNode(100, 50, 5);
  n->SetDynamicImage(yellow.c_str());
  GLTexture* first = n->GetDynamicImage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->refCount(), 1);
  n->SetDynamicImage(yellow.c_str());
  EXPECT_EQ(n->GetDynamicImage(), first);
  EXPECT_EQ(first->refCount(), 1);
  frame();
  EXPECT_EQ(pixelAt(105, 55), rgb(255, 255, 0));  // the whole image over 2 x 2 units
  EXPECT_EQ(pixelAt(112, 55), rgb(0, 0, 0));      // nothing of the frame
  EXPECT_EQ(pixelAt(160, 60), rgb(0, 0, 0));

  // A new path: the old texture goes before the new one comes.
  n->SetDynamicImage(green.c_str());
  EXPECT_EQ(gxGetTextureManager2()->FindTexture(yellow), nullptr);
  ASSERT_NE(n->GetDynamicImage(), nullptr);
  // An image that cannot be loaded leaves the frame showing.
  n->SetDynamicImage(dir.file("missing.png").c_str());
  EXPECT_EQ(gxGetTextureManager2()->FindTexture(green), nullptr);
  EXPECT_EQ(n->GetDynamicImage(), nullptr);
  RH_ClearScreen();
  frame();
  EXPECT_EQ(pixelAt(110, 60), rgb(255, 0, 0));

  // The frame's culling holds for the image too.
  n->SetDynamicImage(yellow.c_str());
  n->SetPosition(-100, 50);
  RH_ClearScreen();
  EXPECT_EQ(frame(), 0);
}

class TextDrawTest : public LayerDrawTest {
protected:
  TextNode* textNode(int format, const char* text = "HHH", float size = 20) {
    key.Width = 200;
    key.Height = 40;
    key.Size = size;
    key.Text = text;
    key.Format = format;
    key.Color = 0xFF0000;
    key.position = {100, 50};
    key.anchor = {0, 0};
    auto* n = new TextNode();
    key.ApplyDataToNode(nullptr, n);
    scene->AddChild(n, true);
    return n;
  }
  // First and last lit (red) columns of rows 50..90.
  static void litColumns(int& first, int& last) {
    const std::vector<unsigned char> f = sbtest::readFrame();
    first = INT_MAX;
    last = -1;
    for (int y = 50; y < 90; ++y)
      for (int x = 0; x < 480; ++x) {
        const unsigned char* p = &f[((size_t)y * 480 + x) * 4];
        if (p[0] > 100) {
          EXPECT_LT(p[1], 60) << "text colour at " << x << "," << y;
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
  }
  TextFrameInfos key;
};

TEST_F(TextDrawTest, FormatsPlaceTheTextInItsBox) {
  struct Case {
    int format;
    int firstMin, firstMax;  // where the text may start
    int lastMin, lastMax;    // and end
  } cases[] = {
      {TEXT_FORMAT_LEFT, 100, 106, 110, 200},
      {TEXT_FORMAT_RIGHT, 200, 290, 292, 300},
  };
  for (const Case& c : cases) {
    TextNode* n = textNode(c.format);
    RH_ClearScreen();
    frame();
    int first = 0, last = 0;
    litColumns(first, last);
    EXPECT_GE(first, c.firstMin) << c.format;
    EXPECT_LE(first, c.firstMax) << c.format;
    EXPECT_GE(last, c.lastMin) << c.format;
    EXPECT_LE(last, c.lastMax) << c.format;
    n->RemoveFromParent();
    delete n;
  }
  TextNode* n = textNode(TEXT_FORMAT_CENTER);
  RH_ClearScreen();
  frame();
  int first = 0, last = 0;
  litColumns(first, last);
  ASSERT_GE(last, 0);
  EXPECT_NEAR((first + last) / 2.0, 200.0, 3.0);
  EXPECT_NEAR(last - first + 1, n->GetMeasuredWidth(), 4.0);
}

TEST_F(TextDrawTest, MeasuredTextIsTheHitAreaAndFollowsTheFont) {
  TextNode* n = textNode(TEXT_FORMAT_LEFT, "HHH", 20);
  n->Update(0, true);
  const float w = n->GetMeasuredWidth(), h = n->GetMeasuredHeight();
  ASSERT_GT(w, 20.0f);
  ASSERT_GT(h, 10.0f);
  EXPECT_TRUE(n->HitTest({101, 51}));
  EXPECT_TRUE(n->HitTest({100 + w - 1, 50 + h - 1}));
  EXPECT_FALSE(n->HitTest({100 + w + 2, 51}));
  EXPECT_FALSE(n->HitTest({150, 50 + h + 2}));  // inside the box, below the text

  // Kept text: the next keyframe's text is ignored, its font is not, and the
  // text is measured again in it.
  n->SetAnimationIgnoreFlag(FLASH_IGNORE_TEXT);
  n->SetText("HH");
  const float twoSmall = n->GetMeasuredWidth();
  key.Text = "something else";
  key.Size = 40;
  key.ApplyDataToNode(nullptr, n);
  EXPECT_EQ(n->GetText(), "HH");
  EXPECT_GT(n->GetMeasuredWidth(), twoSmall * 1.5f);
  EXPECT_EQ(n->GetColor(1).x.raw, 4096);
  EXPECT_EQ(n->GetColor(1).y.raw, 0);

  // An empty text is still hit on x = 0 up to the font height.
  n->SetText("");
  EXPECT_EQ(n->GetMeasuredWidth(), 0.0f);
  EXPECT_TRUE(n->HitTest({100, 55}));
  EXPECT_FALSE(n->HitTest({101, 55}));
}

class CanvasDrawTest : public LayerDrawTest {
protected:
  DrawingNode* canvas(float x, float y, int size) {
    auto* n = new DrawingNode();
    DrawingFrameInfos k;
    k.position = {x, y};
    k.anchor = {0, 0};
    k.Width = (float)size + 0.9f;  // truncated
    k.Height = (float)size;
    k.ApplyDataToNode(nullptr, n);
    scene->AddChild(n, true);
    return n;
  }
};

TEST_F(CanvasDrawTest, TwoCanvasesDrawTheirOwnPixels) {
  DrawingNode* a = canvas(10, 10, 20);
  DrawingNode* b = canvas(50, 10, 20);
  ASSERT_NE(a->GetTexture(), nullptr);
  ASSERT_NE(a->GetTexture(), b->GetTexture());
  EXPECT_NE(a->GetTextureName(), b->GetTextureName());
  EXPECT_EQ(a->GetPixelBuffer()->GetWidth(), 20);
  a->FillRect(0, 0, 20, 20, FlashColor(1, 0, 0, 1));
  b->FillRect(0, 0, 20, 20, 0, 0, 255, 255);
  b->FillRect(0, 0, 10, 10, FlashColor(0, 1, 0, 0.99f));  // not opaque: nothing
  EXPECT_TRUE(a->IsDirty());
  frame();

  EXPECT_FALSE(a->IsDirty());
  EXPECT_EQ(pixelAt(20, 20), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(55, 15), rgb(0, 0, 255));
  EXPECT_EQ(pixelAt(40, 20), rgb(0, 0, 0));

  // Painting again uploads again; a second sizing changes nothing.
  a->SetSize(50, 50);
  EXPECT_EQ(a->GetPixelBuffer()->GetWidth(), 20);
  a->SetMask(0, 0, 10, 20);
  a->FillRect(0, 0, 20, 20, 0, 255, 0, 255);
  EXPECT_FALSE(a->IsInsideMask(15, 5, 2));
  RH_ClearScreen();
  frame();
  EXPECT_EQ(pixelAt(15, 20), rgb(0, 255, 0));
  EXPECT_EQ(pixelAt(25, 20), rgb(255, 0, 0));
  a->Clear();
  RH_ClearScreen();
  frame();
  EXPECT_EQ(pixelAt(15, 20), rgb(0, 0, 0));
  EXPECT_EQ(pixelAt(55, 15), rgb(0, 0, 255));
}

TEST_F(CanvasDrawTest, LineStampsTheBrushOncePerUnitAndUnsizedCanvasesIgnorePaint) {
  DrawingNode* c = canvas(0, 0, 20);
  DrawingBrush dot;
  dot.Resize(1, 1);
  const std::uint8_t red[4] = {255, 0, 0, 255};
  dot.GetBufferFromImageR8G8B8A8(red);
  c->DrawLine(dot, {10, 10}, {13, 10});
  const PixelBuffer& b = *c->GetPixelBuffer();
  EXPECT_NE(b.GetPixel(8, 8), 0u);
  EXPECT_NE(b.GetPixel(9, 8), 0u);
  EXPECT_NE(b.GetPixel(10, 8), 0u);
  EXPECT_EQ(b.GetPixel(11, 8), 0u);
  EXPECT_EQ(b.GetPixel(7, 8), 0u);
  c->Clear();
  c->DrawLine(dot, {10, 10}, {13.5f, 10});  // k = 0 to 3
  EXPECT_NE(b.GetPixel(11, 8), 0u);
  c->Clear();
  c->DrawLine(dot, {5, 5}, {5, 5});
  EXPECT_EQ(b.GetPixel(3, 3), 0u);

  DrawingNode unsized;
  unsized.FillRect(0, 0, 4, 4, 255, 0, 0, 255);
  unsized.DrawLine(dot, {0, 0}, {5, 0});
  unsized.SetMask(0, 0, 1, 1);
  EXPECT_EQ(unsized.GetPixelBuffer(), nullptr);
  EXPECT_FALSE(unsized.IsDirty());
  EXPECT_FALSE(unsized.IsInsideMask(0, 0, 1));
  EXPECT_EQ(unsized.GetTexture(), nullptr);
}

}  // namespace
