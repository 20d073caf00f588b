#include "GEBase/System.h"
#include "GERender/Bitset.h"
#include "GERender/ImageDataCache.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each test starts from an empty, enabled cache with the default limit.
class ImageCache : public ::testing::Test {
protected:
  void SetUp() override {
    Imgc_SetEnable(true);
    Imgc_Clear();
    ASSERT_EQ(GImgMemoryUsed, 0);
    Imgc_SetMaxMemory(8u << 20);
    GImgcForceSweep = false;
    sys::GFrameCount = 100000;
  }
  void TearDown() override {
    Imgc_Clear();
    Imgc_SetEnable(false);
  }

  // What a texture reload does: the item current for the path, and whether
  // it is new (and so waits for the upload's data).
  static ImgCacheItem* reload(const std::string& path, bool* isNew, unsigned fill = 0) {
    ImgCacheGuard guard;
    Imgc_Cache(path);
    ImgCacheItem* item = Imgc_GetCurrent(isNew);
    if (item && *isNew && fill) {
      std::vector<unsigned char> bytes(fill, 7);
      item->SetData(bytes.data(), fill);
    }
    return item;
  }
};

}  // namespace

TEST_F(ImageCache, DisabledCacheOffersNothing) {
  Imgc_SetEnable(false);
  ImgCacheGuard guard;
  EXPECT_EQ(Imgc_Cache("a.png"), 0);
  bool isNew = true;
  EXPECT_EQ(Imgc_GetCurrent(&isNew), nullptr);
  EXPECT_FALSE(isNew);
}

TEST_F(ImageCache, FirstReloadFillsAndLaterReloadsFindTheItem) {
  bool isNew = false;
  ImgCacheItem* item = reload("Data/a.png", &isNew, 1000);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(item->formatCode, -1);
  Bitset mask(100);  // 4 words
  item->SetMask(mask);
  EXPECT_EQ(GImgMemoryUsed, 1016);

  ImgCacheItem* again = reload("Data/a.png", &isNew);
  EXPECT_EQ(again, item);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(again->dataBytes, 1000u);

  // Outside a reload no item is offered.
  Imgc_Cache("Data/a.png");
  EXPECT_EQ(Imgc_GetCurrent(nullptr), nullptr);

  Imgc_SetMaxMemory(1);
  EXPECT_EQ(GImgMaxMemory, 8u << 20) << "the limit is fixed once something is held";
  Imgc_Clear();
  EXPECT_EQ(GImgMemoryUsed, 0);
  EXPECT_EQ(GImgCurCacheItem, nullptr);
}

TEST_F(ImageCache, PathsWithEqualHashesAreToldApartByTheirText) {
  // Two paths whose last four bytes differ by (d0, d1, d2, d3) hash alike
  // when d0 M^3 + d1 M^2 + d2 M + d3 is 0 modulo 2^32 (M = 399283; the odd
  // byte multiplier drops out): search d0 to d2, solve for d3.
  GcCompareStrategy compare;
  const std::uint32_t m = 399283u;
  std::string a, b;
  for (int d0 = 1; d0 < 128 && a.empty(); ++d0)
    for (int d1 = -127; d1 < 128 && a.empty(); ++d1)
      for (int d2 = -127; d2 < 128 && a.empty(); ++d2) {
        std::uint32_t sum = (std::uint32_t)d0 * m * m * m + (std::uint32_t)d1 * m * m + (std::uint32_t)d2 * m;
        std::int32_t d3 = -(std::int32_t)sum;
        if (d3 < -127 || d3 > 127) continue;
        a = "Data/\x80\x80\x80\x80";
        b = a;
        const int d[4] = {d0, d1, d2, d3};
        for (int i = 0; i < 4; ++i) b[5 + i] = (char)(unsigned char)(128 + d[i]);
      }
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(compare.hash(a), compare.hash(b));
  ASSERT_NE(a, b);
  bool isNew = false;
  ImgCacheItem* first = reload(a, &isNew, 10);
  ImgCacheItem* second = reload(b, &isNew, 20);
  EXPECT_TRUE(isNew);
  EXPECT_NE(first, second);
  EXPECT_EQ(Imgc_Manager().countHash(compare.hash(a)), 2u);
  EXPECT_EQ(reload(a, &isNew), first);
  EXPECT_EQ(reload(b, &isNew)->dataBytes, 20u);
}

TEST_F(ImageCache, IdleItemsGoAfterThirtyFramesPerGeneration) {
  bool isNew = false;
  ImgCacheItem* old = reload("old.png", &isNew, 10);
  // Used every ten frames, "old.png" climbs to the last generation.
  for (int i = 0; i < 120; ++i) {
    sys::GFrameCount += 10;
    reload("old.png", &isNew);
  }
  EXPECT_EQ(Imgc_Manager().find("old.png")->generation, 32);
  reload("young.png", &isNew, 10);

  sys::GFrameCount += 30;
  GImgcForceSweep = true;
  Imgc_Sweep();
  EXPECT_EQ(Imgc_Manager().size(), 2u) << "30 idle frames are allowed at generation 1";
  sys::GFrameCount += 1;
  GImgcForceSweep = true;
  Imgc_Sweep();
  EXPECT_EQ(Imgc_Manager().size(), 1u) << "the young item idled 31 frames";
  EXPECT_EQ(GImgMemoryUsed, 10);

  sys::GFrameCount += 960 - 31;
  GImgcForceSweep = true;
  Imgc_Sweep();
  EXPECT_EQ(Imgc_Manager().size(), 1u) << "960 idle frames are allowed at generation 32";
  sys::GFrameCount += 1;
  GImgcForceSweep = true;
  GImgCurCacheItem = old;
  Imgc_Sweep();
  EXPECT_EQ(Imgc_Manager().size(), 0u);
  EXPECT_EQ(GImgCurCacheItem, nullptr) << "a swept current item is not left dangling";
  EXPECT_EQ(GImgMemoryUsed, 0);
}

TEST_F(ImageCache, AMissAtTheLimitForcesTheNextSweep) {
  Imgc_SetMaxMemory(100);
  bool isNew = false;
  reload("big.png", &isNew, 100);
  sys::GFrameCount += 40;  // idle beyond generation 1, but no timed sweep is due
  Imgc_Sweep();
  EXPECT_EQ(Imgc_Manager().size(), 1u);

  EXPECT_EQ(reload("other.png", &isNew), nullptr) << "no room: no item";
  EXPECT_EQ(Imgc_Manager().size(), 0u) << "the forced sweep removed the idle item";
  EXPECT_FALSE(GImgcForceSweep);
  EXPECT_NE(reload("other.png", &isNew), nullptr);
  EXPECT_TRUE(isNew);
}
