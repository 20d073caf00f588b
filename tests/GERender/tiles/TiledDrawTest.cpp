#include "GEBase/System.h"
#include "GERender/TilingTexture.h"
#include "TileFixtures.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace tiles;
using sbtest::Rgba;

namespace {

bool near(const Rgba& a, const Rgba& b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

struct Bounds {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  int quads = 0;
};

// Screen extent of the recorded quads of the draw just made (16.16 -> px).
Bounds recordedBounds() {
  bool isNew = true;
  TixBatchData* data = Tix_GetCurrentBatchData(&isNew);
  Bounds b;
  EXPECT_FALSE(isNew);
  if (!data) return b;
  for (TixBatchInfo* run : *data) {
    if (!run) continue;
    b.quads += run->vertexCount / 4;
    for (int v = 0; v < run->vertexCount; ++v) {
      b.x0 = std::min(b.x0, run->positions[2 * v] >> 16);
      b.x1 = std::max(b.x1, run->positions[2 * v] >> 16);
      b.y0 = std::min(b.y0, run->positions[2 * v + 1] >> 16);
      b.y1 = std::max(b.y1, run->positions[2 * v + 1] >> 16);
    }
  }
  return b;
}

// Title folder: the map "art" names oak (40 x 20: tiles of distinct page
// cells on two pages, tile (2, 1) missing) and wide (100 x 50, every tile on
// cell (0, 0) of page 0).
class TiledDraw : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    Tix_SweepCache();
    const std::string base = sandbox.title.path();
    Image oak{48, 32, 40, 20, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 2, 0, 2, 0}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}}};
    Image wide{112, 64, 100, 50, {}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 7; ++c) wide.tiles.push_back({0, 0, 0, c, r});
    ASSERT_TRUE(sbtest::writeBytes(base + "b.lats", makeBank({oak, wide})));
    ASSERT_TRUE(writePage(base + "b_page0.png", 0));
    ASSERT_TRUE(writePage(base + "b_page1.png", 1));
    ASSERT_TRUE(sbtest::writeBytes(base + "m.bin", makeMap("art", {{"b.lats", "oak", 0}, {"b.lats", "wide", 1}})));
    ASSERT_EQ(Tix_LoadDataBase(base.c_str(), "m.bin"), 0);
    ASSERT_EQ(Tix_Load("art/oak", &oak_, false), 0);
    ASSERT_EQ(Tix_Load("art/wide", &wide_, false), 0);
  }
  void TearDown() override {
    Tix_Release(oak_);
    Tix_Release(wide_);
    Tix_UnloadDataBase();
    Tix_SweepCache();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    sbtest::TwoDRenderTest::TearDown();
  }
  sbtest::HostSandbox sandbox;
  _TiTexture* oak_ = nullptr;
  _TiTexture* wide_ = nullptr;
};

TEST_F(TiledDraw, TilesLandOnTheirPixelsFromTheModelviewOrigin) {
  glTranslatef(100, 50, 0);
  ASSERT_EQ(Tix_Draw(oak_, Fixed::fromInt(480), Fixed::fromInt(272), TIX_SIZE_NORMAL), 0);
  struct Probe {
    int x, y;
    bool drawn;
    int page, column, row;
  } probes[] = {
      {8, 8, true, 0, 0, 0},    {24, 8, true, 0, 1, 0},  {37, 4, true, 0, 2, 0},  // last column cut at 40
      {8, 18, true, 1, 0, 1},   {24, 18, true, 1, 1, 1},                         // last row cut at 20
      {36, 18, false, 0, 0, 0},                                                   // missing tile
      {43, 8, false, 0, 0, 0},  {8, 22, false, 0, 0, 0},                         // outside the image
      {-3, 5, false, 0, 0, 0},
  };
  for (const Probe& p : probes) {
    Rgba got = sbtest::pixelAt(100 + p.x, 50 + p.y);
    Rgba want = p.drawn ? cellColour(p.page, p.column, p.row) : Rgba{0, 0, 0, 255};
    EXPECT_TRUE(near(got, want)) << p.x << "," << p.y << ": " << got << " want " << want;
  }
}

TEST_F(TiledDraw, SizeModesPlaceAndClipTheTiles) {
  struct Case {
    unsigned mode;
    int boxW, boxH;
    int x0, y0, x1, y1;
  } cases[] = {
      {TIX_SIZE_NORMAL, 60, 30, 0, 0, 60, 30},  // only the top-left part
      {TIX_SIZE_NORMAL_1, 200, 200, 0, 0, 100, 50},
      {TIX_SIZE_CENTER, 60, 30, 0, 0, 60, 30},  // starts at x = -20, clipped
      {TIX_SIZE_CENTER, 101, 60, 0, 5, 101, 60},  // offset 0; whole tiles, cut at the box
      {TIX_SIZE_STRETCH, 200, 200, 0, 0, 200, 200},
      {TIX_SIZE_STRETCH_MAINTAIN_ASPECT, 200, 200, 0, 0, 200, 100},
      {TIX_SIZE_STRETCH_CENTER_MAINTAIN_ASPECT, 200, 200, 0, 50, 200, 150},
      {TIX_SIZE_STRETCH_CENTER_MAINTAIN_ASPECT, 100, 200, 0, 75, 100, 125},
      {TIX_SIZE_STRETCH_CENTER_MAINTAIN_ASPECT, 400, 100, 100, 0, 300, 100},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Tix_Draw(wide_, Fixed::fromInt(c.boxW), Fixed::fromInt(c.boxH), c.mode), 0);
    Bounds b = recordedBounds();
    EXPECT_EQ(b.x0, c.x0) << "mode " << c.mode << " box " << c.boxW;
    EXPECT_EQ(b.y0, c.y0) << "mode " << c.mode << " box " << c.boxW;
    EXPECT_EQ(b.x1, c.x1) << "mode " << c.mode << " box " << c.boxW;
    EXPECT_EQ(b.y1, c.y1) << "mode " << c.mode << " box " << c.boxW;
  }

  // Clipping moves the texture rectangle with the destination: the first
  // centred tile in a 60-pixel box shows cell pixels 21..37 of 16 + 20.
  ASSERT_EQ(Tix_Draw(wide_, Fixed::fromInt(60), Fixed::fromInt(30), TIX_SIZE_CENTER), 0);
  bool isNew = true;
  TixBatchData* data = Tix_GetCurrentBatchData(&isNew);
  ASSERT_TRUE(data && !data->empty() && (*data)[0]);
  const TixBatchInfo* run = (*data)[0];
  // The tile at column 1 starts at -20 + 16 = -4: its texture starts 4 pixels in.
  bool found = false;
  for (int q = 0; q < run->vertexCount / 4; ++q) {
    const std::int32_t* xy = run->positions + 8 * q;
    const std::int32_t* st = run->texCoords + 8 * q;
    if (xy[0] == 0 && xy[4] == 12 << 16 && xy[1] == 0) {
      EXPECT_EQ(st[0], (1 + 4) * 65536 / 64);   // s0: cell pixel 5 of a 64-pixel page
      EXPECT_EQ(st[4], (1 + 16) * 65536 / 64);  // s1: the cell's right edge
      found = true;
    }
  }
  EXPECT_TRUE(found);

  const TixDrawParams before = GTixDrawParams;
  EXPECT_EQ(Tix_Draw(wide_, Fixed::fromInt(7), Fixed::fromInt(9), 3), 0) << "unknown mode: nothing, no error";
  EXPECT_NE(std::memcmp(&before, &GTixDrawParams, sizeof before), 0);
  EXPECT_EQ(GTixDrawParams.sizeMode, 3u);
  EXPECT_EQ(Tix_Draw(nullptr, Fixed::fromInt(7), Fixed::fromInt(9), 0), (int)0x80004005);
}

TEST_F(TiledDraw, RepeatedDrawsReplayTheRecordedGeometry) {
  TixGcCacheManager& cache = TixGcCacheManager::instance();
  const std::size_t start = cache.size();
  const Fixed w = Fixed::fromInt(480), h = Fixed::fromInt(272);
  ASSERT_EQ(Tix_Draw(oak_, w, h, TIX_SIZE_NORMAL), 0);
  EXPECT_EQ(cache.size(), start + 1);
  EXPECT_GT(TixBatchInfo::memUsed, 0u);

  // Shift the recorded quads right by 200 pixels: a replay draws them there,
  // which a recomputation would not.
  bool isNew = true;
  TixBatchData* data = Tix_GetCurrentBatchData(&isNew);
  ASSERT_TRUE(data && !isNew);
  for (TixBatchInfo* run : *data)
    for (int v = 0; v < run->vertexCount; ++v) run->positions[2 * v] += 200 << 16;
  sbtest::RenderTest::SetUp();  // clear the frame
  ASSERT_EQ(Tix_Draw(oak_, w, h, TIX_SIZE_NORMAL), 0);
  EXPECT_EQ(cache.size(), start + 1) << "same handle, box and mode: one entry";
  EXPECT_TRUE(near(sbtest::pixelAt(208, 8), cellColour(0, 0, 0))) << sbtest::pixelAt(208, 8);
  EXPECT_TRUE(near(sbtest::pixelAt(8, 8), Rgba{0, 0, 0, 255})) << sbtest::pixelAt(8, 8);

  ASSERT_EQ(Tix_Draw(oak_, Fixed::fromInt(30), h, TIX_SIZE_NORMAL), 0);
  EXPECT_EQ(cache.size(), start + 2) << "another box is another entry";
  ASSERT_EQ(Tix_Draw(oak_, w, h, TIX_SIZE_CENTER), 0);
  EXPECT_EQ(cache.size(), start + 3) << "another mode too";

  Tix_SweepCache();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(TixBatchInfo::memUsed, 0u);
}

TEST_F(TiledDraw, IdleEntriesAreSweptOnALaterMiss) {
  TixGcCacheManager& cache = TixGcCacheManager::instance();
  const std::uint32_t frame0 = sys::GFrameCount;
  ASSERT_EQ(Tix_Draw(oak_, Fixed::fromInt(40), Fixed::fromInt(20), 0), 0);  // idle from here on
  ASSERT_EQ(Tix_Draw(wide_, Fixed::fromInt(40), Fixed::fromInt(20), 0), 0);
  ASSERT_EQ(cache.size(), 2u);

  // The wide entry is used again shortly before the sweep; the oak entry
  // stays idle.
  sys::GFrameCount = frame0 + 390;
  ASSERT_EQ(Tix_Draw(wide_, Fixed::fromInt(40), Fixed::fromInt(20), 0), 0);
  EXPECT_EQ(cache.size(), 2u) << "hits never sweep";
  sys::GFrameCount = frame0 + 400;  // more than 200 frames since the last sweep
  ASSERT_EQ(Tix_Draw(oak_, Fixed::fromInt(41), Fixed::fromInt(20), 0), 0);  // a miss
  EXPECT_EQ(cache.size(), 2u) << "the idle oak entry went, the wide one and the new one stay";
  bool isNew = false;
  GTixDrawParams = {oak_->instanceId, Fixed::fromInt(40), Fixed::fromInt(20), 0};
  Tix_GetCurrentBatchData(&isNew);
  EXPECT_TRUE(isNew);
  sys::GFrameCount = frame0;
}

}  // namespace
