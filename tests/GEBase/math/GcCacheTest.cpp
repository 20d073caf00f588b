/*
 * Tests a cache that drops entries left unused for too long, driven by a hand-moved frame counter
 * instead of real time. Small policy types supply the hash, the clock, the permission to sweep and
 * the release of values, and they record what happened in globals. A hit adds the time since the
 * last use to a block, which raises its generation and with it the idle time it may survive. The
 * fixture resets the globals before each test, as the policies share them.
 */
#include "GEBase/Math/GcCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A frame clock, a switchable sweep trigger and a release log, as the frame-
// counted instances of the cache use them.
unsigned gFrame = 0;
bool gSweepAllowed = true;
int gSweepAsked = 0;
std::vector<int> gReleased;

// Hash by length only, so that different keys share a hash.
struct LengthHashCompare {
  unsigned hash(const std::string& k) const { return (unsigned)k.size(); }
  bool equal(const std::string& a, const std::string& b) const { return a == b; }
};
// The 30 is the number of idle frames granted for each generation, so a block of generation 2
// lasts 60.
struct FrameGeneration : GcLinearGeneration<unsigned, unsigned, 30> {
  unsigned now() const { return gFrame; }
};
struct SwitchSweep {
  bool sweepable() {
    ++gSweepAsked;
    return gSweepAllowed;
  }
};
struct LogRelease {
  void release(int& v) const { gReleased.push_back(v); }
};

template <bool SweepOnInsert>
using FrameCache =
    GcCache<std::string, int, unsigned, LengthHashCompare, unsigned, FrameGeneration, SweepOnInsert, SwitchSweep, LogRelease>;

class GcCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    gFrame = 100;
    gSweepAllowed = true;
    gSweepAsked = 0;
    gReleased.clear();
  }
};

TEST_F(GcCacheTest, FindsByHashThenByComparison) {
  FrameCache<true> cache;
  // A default-built cache reports itself as not enabled, yet insert and find work on it.
  EXPECT_FALSE(cache.isEnabled());
  EXPECT_EQ(cache.find("abc"), nullptr);
  cache.insert("abc", 1);
  cache.insert("xyz", 2);  // same hash (length 3)
  cache.insert("hello", 3);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.countHash(3), 2u);
  ASSERT_NE(cache.find("xyz"), nullptr);
  EXPECT_EQ(cache.find("xyz")->value, 2);
  EXPECT_EQ(cache.find("abc")->value, 1);
  EXPECT_EQ(cache.find("qqq"), nullptr);
  // Blocks under one hash keep their insertion order.
  auto range = cache.blocks().equal_range(3);
  ASSERT_NE(range.first, range.second);
  EXPECT_EQ(range.first->second.key, "abc");
  EXPECT_EQ(std::next(range.first)->second.key, "xyz");
}

TEST_F(GcCacheTest, NewBlockStartsAtGenerationOneUsedNow) {
  FrameCache<true> cache;
  FrameCache<true>::GcBlock& b = cache.insert("k", 7);
  EXPECT_EQ(b.key, "k");
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(b.generation, 1u);
  EXPECT_EQ(b.lastUse, 100u);
  EXPECT_EQ(b.accumulated, 0u);
}

TEST_F(GcCacheTest, UseEarnsGenerationsUpToThirtyTwo) {
  FrameCache<true> cache;
  cache.insert("k", 1);
  // Hit every 10 frames: a generation is earned each time the accumulated
  // time passes 30 x the current generation.
  struct Step {
    unsigned hits;
    // The accumulated time is a running total that is not reset. Four hits make 40 > 30 and give
    // generation 2, 60 is not over 2 * 30 but 70 is, and 90 is not over 3 * 30 but 100 is.
    unsigned generation;
  } steps[] = {{3, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}};
  for (const Step& s : steps) {
    for (unsigned i = 0; i < s.hits; ++i) {
      gFrame += 10;
      cache.find("k");
    }
    EXPECT_EQ(cache.find("k")->generation, s.generation);  // a hit at the same frame adds 0
  }
  // 100000 more frames would earn far more than 32 generations, so this shows the cap.
  for (int i = 0; i < 10000; ++i) {
    gFrame += 10;
    cache.find("k");
  }
  EXPECT_EQ(cache.find("k")->generation, 32u);
}

TEST_F(GcCacheTest, SweepRemovesBlocksIdleLongerThanTheirLifetime) {
  FrameCache<false> cache;
  cache.insert("old", 1);
  cache.insert("ok", 2);
  gFrame += 30;
  EXPECT_EQ(cache.sweepIdle(), 0);  // 30 frames idle at generation 1 is not more than 30
  // Now 31 frames have passed since the insert. The hit renews "ok", so its idle time is 0 and
  // just "old" is over the limit.
  gFrame += 1;
  cache.find("ok");
  EXPECT_EQ(cache.sweepIdle(), 1);
  EXPECT_EQ(gReleased, std::vector<int>{1});
  EXPECT_EQ(cache.find("old"), nullptr);
  EXPECT_NE(cache.find("ok"), nullptr);
}

TEST_F(GcCacheTest, HighGenerationSurvivesLonger) {
  FrameCache<false> cache;
  cache.insert("k", 1);
  for (int i = 0; i < 2000; ++i) {
    gFrame += 10;
    cache.find("k");
  }
  ASSERT_EQ(cache.find("k")->generation, 32u);
  // Generation 32 allows 32 * 30 = 960 idle frames, and the limit itself still survives.
  gFrame += 960;
  EXPECT_EQ(cache.sweepIdle(), 0);
  gFrame += 1;
  EXPECT_EQ(cache.sweepIdle(), 1);
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(GcCacheTest, SweepAsksTheTriggerFirst) {
  FrameCache<false> cache;
  cache.insert("k", 1);
  EXPECT_EQ(gSweepAsked, 0);  // no sweep on insert without the flag
  gFrame += 100;
  gSweepAllowed = false;
  EXPECT_EQ(cache.sweep(), 0);
  EXPECT_EQ(cache.size(), 1u);
  gSweepAllowed = true;
  EXPECT_EQ(cache.sweep(), 1);
  // The refused request counts as well as the granted one.
  EXPECT_EQ(gSweepAsked, 2);
}

TEST_F(GcCacheTest, InsertSweepsIdleBlocksButKeepsTheNewOne) {
  FrameCache<true> cache;
  cache.insert("a", 1);
  EXPECT_EQ(gSweepAsked, 1);
  // At 31 idle frames "a" is due, and the insert of "b" removes it. "b" was used at the current
  // frame, so the same sweep spares it.
  gFrame += 31;
  FrameCache<true>::GcBlock& b = cache.insert("b", 2);
  EXPECT_EQ(gReleased, std::vector<int>{1});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(b.value, 2);  // still valid after the sweep
  // With the trigger refusing, "b" stays although it has been idle for 100 frames.
  gSweepAllowed = false;
  gFrame += 100;
  cache.insert("c", 3);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(GcCacheTest, ClearAndDestructionReleaseEveryValue) {
  {
    // The inner scope makes the destructor run before the last check, which must find the 3
    // released as well. "a" and "b" share the hash of length 1, so they are released in insertion
    // order.
    FrameCache<true> cache;
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(gReleased.size(), 2u);
    cache.insert("c", 3);
  }
  EXPECT_EQ(gReleased, (std::vector<int>{1, 2, 3}));
}

TEST_F(GcCacheTest, BytewiseEqualTellsSignedZerosApart) {
  GcBytewiseEqual<float> eq;
  EXPECT_TRUE(eq.equal(1.5f, 1.5f));
  // The == operator treats both zeros as equal, but their sign bits differ, so as keys they would
  // name different blocks.
  EXPECT_FALSE(eq.equal(0.0f, -0.0f));
}

}  // namespace
