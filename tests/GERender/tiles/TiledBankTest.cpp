/*
 * Checks how tiled images are found, loaded, shared, hit-tested and freed. The fixture writes a
 * small title folder and opens its map in the global g_TilingMapFile; its tests then go from a map
 * name through the bank to the page textures in the texture manager. The tests without the fixture
 * feed bytes straight to the map and bank parsers. Map, bank cache and pages outlive a single
 * call, so handles are released and the fixture closes the map and sweeps the cache after each
 * test.
 */
#include "GERender/GLTexture.h"
#include "GERender/TextureManager.h"
#include "GERender/TilingTexture.h"
#include "TileFixtures.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tiles;
using TilingTexture::g_TilingMapFile;

namespace {

// A title folder with the tile map "art" -> Data/Tiles/ and two banks:
//  trees/bank1.lats: oak (40 x 20, five tiles on two pages, tile (2, 1)
//    missing), pine (16 x 16, one tile in the half-transparent cell of page
//    0), empty (no tiles);
//  blank/none.lats: one image without tiles.
// and map entries pointing at a missing bank, a bank with a wrong magic and
// an index beyond its bank.
class TiledBank : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    base = sandbox.title.path() + "Data/Tiles/";
    host::makeFolders(base + "trees");
    host::makeFolders(base + "blank");
    host::makeFolders(base + "rocks");
    // The padded size spans a 3 x 2 grid of 16-pixel tiles. The tiles are listed with their pages
    // mixed (1, 0, 0, 1, 0), so that loading has to group them.
    Image oak{48, 32, 40, 20, {{1, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 2, 0, 2, 0}}};
    Image pine{16, 16, 16, 16, {{0, 0, 2, 0, 0}}};
    Image empty{32, 32, 32, 32, {}};
    ASSERT_TRUE(sbtest::writeBytes(base + "trees/bank1.lats", makeBank({oak, pine, empty})));
    ASSERT_TRUE(writePage(base + "trees/bank1_page0.png", 0, true));
    ASSERT_TRUE(writePage(base + "trees/bank1_page1.png", 1));
    ASSERT_TRUE(sbtest::writeBytes(base + "blank/none.lats", makeBank({empty})));
    ASSERT_TRUE(sbtest::writeBytes(base + "rocks/bad.lats", makeBank({pine}, 2, 0, 0x4B4F4F42)));
    // A bank file is looked for in the folder of its key: trees/oak with bank1.lats leads to
    // Data/Tiles/trees/bank1.lats. The last entry repeats trees/oak, so eight records give seven
    // entries.
    ASSERT_TRUE(sbtest::writeBytes(base + "map.bin", makeMap("art", {{"bank1.lats", "trees/oak", 0},
                                                                     {"bank1.lats", "trees/pine", 1},
                                                                     {"bank1.lats", "trees/empty", 2},
                                                                     {"bank1.lats", "trees/ghost", 9},
                                                                     {"none.lats", "blank/x", 0},
                                                                     {"gone.lats", "rocks/stone", 0},
                                                                     {"bad.lats", "rocks/bad", 0},
                                                                     {"other.lats", "trees/oak", 0}})));
    ASSERT_EQ(Tix_LoadDataBase(base.c_str(), "map.bin"), 0);
    ASSERT_TRUE(g_TilingMapFile.isOpen());
  }
  // Opening a map while another is open fails, so a map left behind would break the next SetUp.
  // The sweep then drops the banks the cache still holds.
  void TearDown() override {
    Tix_UnloadDataBase();
    Tix_SweepCache();
    sbtest::TwoDRenderTest::TearDown();
  }
  // A failed load is recorded but does not stop the test, and null comes back, so callers check
  // the handle before using it.
  _TiTexture* load(const char* name, bool mask = false) {
    _TiTexture* t = nullptr;
    EXPECT_EQ(Tix_Load(name, &t, mask), 0) << name;
    return t;
  }
  std::string page(int p) { return base + "trees/bank1_page" + std::to_string(p) + ".png"; }
  GLTexture* listed(int p) { return gxGetTextureManager2()->FindTexture(page(p)); }

  sbtest::HostSandbox sandbox;
  std::string base;
};

TEST_F(TiledBank, MapNamesResolveToBanksAndPagesAreSharedByTheirImages) {
  EXPECT_TRUE(Tix_IsFileExist("art/trees/oak"));
  EXPECT_FALSE(Tix_IsFileExist("art/trees/ghost"));  // index beyond the bank
  EXPECT_FALSE(Tix_IsFileExist("art/rocks/stone"));  // bank file missing
  EXPECT_FALSE(Tix_IsFileExist("art/trees/maple"));  // not in the map
  EXPECT_EQ(g_TilingMapFile.entryCount(), 7u) << "the first entry of a key wins";

  _TiTexture* oak = load("art/trees/oak");
  ASSERT_NE(oak, nullptr);
  // This raw pointer is still read after both handles are released. That works because the bank
  // cache keeps its own reference; a sweep before the last check would free the bank.
  TilingTexture::TiTilingTextureBank* bank = oak->bank.get();
  EXPECT_EQ(bank->directory, base + "trees/");
  EXPECT_EQ(bank->baseName, "bank1");
  EXPECT_EQ(bank->word4, 16u) << "a stored 0 reads as 16";
  EXPECT_EQ(bank->pageCount, 2u);
  const TilingTexture::TiTextureInfo* info = bank->images[0];
  // Grouping turns the pages 1, 0, 0, 1, 0 into 0, 0, 0, 1, 1, so page 0 owns tiles 0 to 2 and the
  // run of page 1 starts at tile 3.
  ASSERT_EQ(info->pageCount, 2);
  EXPECT_EQ(info->pageRuns[0].page, 0);
  EXPECT_EQ(info->pageRuns[0].firstTile, 0);
  EXPECT_EQ(info->pageRuns[0].tileCount, 3);
  EXPECT_EQ(info->pageRuns[1].page, 1);
  EXPECT_EQ(info->pageRuns[1].firstTile, 3);
  EXPECT_EQ(info->pageRuns[1].tileCount, 2);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(info->tiles[t].page, 0u);

  unsigned w = 0, h = 0;
  EXPECT_EQ(Tix_GetSize(oak, &w, &h), 0);
  EXPECT_EQ(w, 40u);
  EXPECT_EQ(h, 20u);
  EXPECT_NE(Tix_GetSize(nullptr, &w, &h), 0);
  EXPECT_EQ(w, 0u);

  _TiTexture* pine = load("art/trees/pine");
  ASSERT_NE(pine, nullptr);
  EXPECT_EQ(pine->bank.get(), bank) << "one bank for both entries";
  EXPECT_NE(pine->instanceId, oak->instanceId);
  ASSERT_FALSE(bank->pageSlots[0].isNull());
  EXPECT_EQ(bank->pageSlots[0]->uses, 2u);
  EXPECT_EQ(bank->pageSlots[1]->uses, 1u);
  ASSERT_NE(listed(0), nullptr);
  EXPECT_EQ(listed(0)->refCount(), 1) << "the slot holds one reference for all its images";

  Tix_Release(oak);
  EXPECT_EQ(bank->pageSlots[0]->uses, 1u);
  EXPECT_TRUE(bank->pageSlots[1].isNull());
  EXPECT_EQ(listed(1), nullptr) << "a page no image uses goes back to the manager";
  EXPECT_NE(listed(0), nullptr);

  Tix_Release(pine);
  EXPECT_EQ(listed(0), nullptr);
  // The slot array itself goes with the last page, so its elements must not be read from here on.
  EXPECT_EQ(bank->pageSlots, nullptr) << "no slot holds a texture any more";
  EXPECT_EQ(Tix_Release(nullptr), 0);
}

TEST_F(TiledBank, ImagesWithoutTilesLoadWithoutPages) {
  _TiTexture* blank = load("art/blank/x");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->bank->pageCount, 0u);
  EXPECT_EQ(Tix_Draw(blank, Fixed::fromInt(32), Fixed::fromInt(32), 0), 0);
  // The exact test needs a tile under the point and finds none; the other only compares (1, 1)
  // with the 32 x 32 size.
  EXPECT_FALSE(Tix_IsOpaque(blank, 1, 1, true));
  EXPECT_TRUE(Tix_IsOpaque(blank, 1, 1, false));
  Tix_Release(blank);
}

TEST_F(TiledBank, HandlesOutliveTheMapAndTheSweep) {
  _TiTexture* oak = load("art/trees/oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_EQ(Tix_LoadDataBase(base.c_str(), "map.bin"), (int)0x80004005) << "a map is open";
  EXPECT_EQ(g_TilingMapFile.bankCacheSize(), 1u);
  // The sweep drops the cache's reference only. The bank lives on through oak, which can still be
  // drawn once the map is closed too.
  Tix_SweepCache();
  EXPECT_EQ(g_TilingMapFile.bankCacheSize(), 0u);
  Tix_UnloadDataBase();
  EXPECT_FALSE(Tix_IsFileExist("art/trees/oak"));
  EXPECT_EQ(oak->bank.useCount(), 1) << "only the handle holds the bank";
  EXPECT_EQ(Tix_Draw(oak, Fixed::fromInt(40), Fixed::fromInt(20), 0), 0);
  Tix_Release(oak);
  EXPECT_EQ(listed(0), nullptr);
}

TEST_F(TiledBank, MissingAndWrongBanksFailCleanly) {
  // The dummy address is never dereferenced; it only shows that a failed load leaves the output
  // untouched.
  _TiTexture* t = reinterpret_cast<_TiTexture*>(0x1);
  EXPECT_EQ(Tix_Load("art/rocks/bad", &t, false), (int)0x80004005);
  EXPECT_EQ(Tix_Load("art/rocks/stone", &t, false), (int)0x80004005);
  EXPECT_EQ(Tix_Load("art/trees/ghost", &t, false), (int)0x80004005);
  EXPECT_EQ(t, reinterpret_cast<_TiTexture*>(0x1)) << "no handle on failure";
  EXPECT_EQ(g_TilingMapFile.bankCacheSize(), 1u) << "only the ghost's valid bank is cached; failed ones are retried";

  // Once the file appears, the next lookup finds it.
  ASSERT_TRUE(sbtest::writeBytes(base + "rocks/gone.lats", makeBank({Image{16, 16, 16, 16, {}}})));
  EXPECT_TRUE(Tix_IsFileExist("art/rocks/stone"));

  // The open map has to go first, or the next load would be refused for that reason and not reach
  // the missing file.
  Tix_UnloadDataBase();
  EXPECT_EQ(Tix_LoadDataBase(base.c_str(), "nomap.bin"), 0) << "a missing map is not an error";
  EXPECT_FALSE(g_TilingMapFile.isOpen());
  EXPECT_EQ(Tix_Load("art/trees/oak", &t, false), (int)0x80004005);
}

TEST_F(TiledBank, HitTestFollowsTilesAndTheAlphaMask) {
  // The page is first loaded without its mask; asking for the mask later
  // gives the shared page texture its mask.
  _TiTexture* oak = load("art/trees/oak");
  _TiTexture* pine = load("art/trees/pine", true);
  ASSERT_TRUE(oak && pine);
  ASSERT_NE(listed(0), nullptr);
  EXPECT_NE(listed(0)->alphaMask(), nullptr);
  EXPECT_EQ(listed(0)->refCount(), 1);

  // With exact, the point is followed to its tile and the page's alpha. Pine (3, 5) skips the
  // one-pixel frame to cell column 4, within the clear columns 0 to 8, while x = 12 gives column
  // 13, which is opaque. Oak (36, 18) gives tile 36 / 16 = 2, 18 / 16 = 1, the gap in the grid.
  struct Case {
    _TiTexture* image;
    unsigned x, y;
    bool exact, opaque;
  } cases[] = {
      {pine, 3, 5, true, false},    // left half of the cell is transparent
      {pine, 12, 5, true, true},
      {pine, 3, 5, false, true},    // without exact, inside is opaque
      {pine, 15, 15, true, true},
      {pine, 16, 0, false, false},  // x equal to the width is outside
      {pine, 0, 16, false, false},
      {oak, 36, 18, true, false},   // tile (2, 1) is missing
      {oak, 5, 5, true, true},
      {oak, 39, 19, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tix_IsOpaque(c.image, c.x, c.y, c.exact), c.opaque) << c.x << "," << c.y << " exact " << c.exact;
  EXPECT_FALSE(Tix_IsOpaque(nullptr, 0, 0, false));
  Tix_Release(oak);
  Tix_Release(pine);
}

// Folding comes before the cut: a/b/../d/x becomes a/d/x and then d/x. The cut drops the prefix
// length plus one, here two characters, without comparing the text, so ../x/y loses its two dots
// and keeps the slash.
TEST(TiledMapKeys, ParentStepsFoldAndThePrefixIsCut) {
  TilingTexture::TilingMapFile map;
  ASSERT_TRUE(map.OpenFromMemory(makeMap("a", {}).data(), makeMap("a", {}).size()));
  struct Case {
    const char* name;
    bool hasKey;
    const char* key;
  } cases[] = {
      {"a/b/../d/x", true, "d/x"},
      {"a/b/c/../../d", true, "d"},
      {"a/../b", true, "../b"},  // "../" at position 2 is not folded
      {"../x/y", true, "/x/y"},  // nor at position 0
      {"a/", true, ""},
      {"a", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string key;
    EXPECT_EQ(map.keyOf(c.name, key), c.hasKey) << c.name;
    if (c.hasKey) {
      EXPECT_EQ(key, c.key) << c.name;
    }
  }
  EXPECT_EQ(map.Find("a"), nullptr);
}

// Every prefix of a valid file is damaged and must be refused without a read
// past its end; the whole file loads.
TEST(TiledFormats, TruncatedBanksAndMapsAreRefused) {
  // The second image has no tiles, so the file ends in a bare image record and cuts inside that
  // record are tried as well.
  const Bytes bank = makeBank({Image{48, 32, 40, 20, {{1, 0, 0, 0, 1}, {0, 1, 0, 1, 0}}}, Image{16, 16, 16, 16, {}}});
  for (std::size_t n = 0; n <= bank.size(); ++n) {
    ExactBuffer buffer(bank, n);
    SharedPtr<TilingTexture::TiTilingTextureBank> out;
    const int rc = TilingTexture::Tix_LoadBankFromMemory(buffer.data, buffer.size, "x/y.lats", out);
    EXPECT_EQ(rc == 0, n == bank.size()) << n;
    EXPECT_EQ(out.isNull(), n != bank.size()) << n;
  }
  // The parser accepts an image index of -1. Whether an index fits its bank is settled at lookup,
  // as the ghost entry of the fixture shows.
  const Bytes map = makeMap("art", {{"b1", "k/one", 0}, {"b2", "k/two", -1}});
  for (std::size_t n = 0; n <= map.size(); ++n) {
    ExactBuffer buffer(map, n);
    TilingTexture::TilingMapFile file;
    EXPECT_EQ(file.OpenFromMemory(buffer.data, buffer.size), n == map.size()) << n;
    // A map cut inside its second entry keeps nothing, not even the complete first entry.
    EXPECT_EQ(file.entryCount(), n == map.size() ? 2u : 0u) << n;
  }
}

TEST(TiledFormats, LyingCountsAndLengthsAreRefused) {
  Bytes hugeCount = makeBank({Image{16, 16, 16, 16, {}}});
  // Bytes 4 to 7 hold the image count, low byte first, so 1 becomes 0x7F0000FF, far more records
  // than the file has bytes.
  hugeCount[4] = 0xFF;
  hugeCount[7] = 0x7F;
  Bytes hugeTiles = makeBank({Image{16, 16, 16, 16, {{0, 0, 0, 0, 0}}}});
  // The first image record follows the 16-byte header and its tile count sits 8 bytes in, hence
  // offset 24. The count goes from 1 to 255.
  hugeTiles[24] = 0xFF;  // tile count 0x??FF: more tiles than bytes
  const Bytes lowWord = makeBank({}, 1);
  const Bytes layerFile = makeBank({}, 0);  // a sprite layer of record form 0
  const Bytes wrongMagic = makeBank({}, 2, 0, 0x414E494D);
  for (const Bytes* b : std::vector<const Bytes*>{&hugeCount, &hugeTiles, &lowWord, &layerFile, &wrongMagic}) {
    ExactBuffer buffer(*b, b->size());
    SharedPtr<TilingTexture::TiTilingTextureBank> out;
    EXPECT_EQ(TilingTexture::Tix_LoadBankFromMemory(buffer.data, buffer.size, "b", out), (int)0x80004005);
  }

  // String lengths: 259 is the longest a map may hold; longer or negative
  // lengths are damage.
  const std::string longest(259, 'p');
  const Bytes ok = makeMap(longest, {});
  TilingTexture::TilingMapFile file;
  EXPECT_TRUE(file.OpenFromMemory(ok.data(), ok.size()));
  Bytes tooLong = makeMap(std::string(260, 'p'), {});
  EXPECT_FALSE(file.OpenFromMemory(tooLong.data(), tooLong.size()));
  // The failed open also drops the map loaded before it, leaving the object closed.
  EXPECT_FALSE(file.isOpen());
  Bytes negative = makeMap("art", {{"b", "k", 0}});
  // The bank name's length follows the entry count (2 bytes), the prefix length (2) and the prefix
  // itself (3), hence offset 7.
  negative[7] = 0xFF;
  negative[8] = 0xFF;  // the bank name's length: -1
  EXPECT_FALSE(file.OpenFromMemory(negative.data(), negative.size()));
}

}  // namespace
