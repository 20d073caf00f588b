/*
 * Checks two kinds of fixed-size block pool by the addresses they hand out. The simple pool holds
 * one block back in reserve and queues releases at the tail, so a released block comes back late;
 * the list pool reuses the last released block first and links the used ones from newest to
 * oldest. Bad releases to the simple pool are judged by the trace text on stdout and an unchanged
 * used count, which is why the fixture opens the trace filters.
 */
#include "GEBase/MemoryPool.h"
#include "GEBase/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct PoolTest : testing::Test {
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
  }
};

TEST_F(PoolTest, SimplePoolOfTwoHandsOutTheReserveBlockAfterARelease) {
  FXMemoryPool_Simple pool(16, 2);
  char* a = static_cast<char*>(pool.Malloc());
  char* b = static_cast<char*>(pool.Malloc());
  ASSERT_TRUE(a && b);
  // Two blocks are out and a third exists, but it is held back as the reserve, so the pool counts
  // as full at 2.
  EXPECT_EQ(pool.Malloc(), nullptr);
  EXPECT_TRUE(pool.isFull());

  pool.Free(a);
  char* c = static_cast<char*>(pool.Malloc());
  // The released block became the reserve; the old reserve (third block) is handed out.
  EXPECT_EQ(c, b + (b - a));
  EXPECT_EQ(pool.Malloc(), nullptr);
  EXPECT_EQ(pool.usedCount(), 2u);
}

TEST_F(PoolTest, SimplePoolReleasesQueueAtTheTail) {
  // Four blocks lie at a, b, b + stride and b + 2 * stride, of which three can be out at once.
  // Releasing a queues it behind the last two, so both go out first and a becomes the reserve;
  // releasing b then takes over that role and sets a free.
  FXMemoryPool_Simple pool(20, 3);
  char* a = static_cast<char*>(pool.Malloc());
  char* b = static_cast<char*>(pool.Malloc());
  std::ptrdiff_t stride = b - a;
  pool.Free(a);
  EXPECT_EQ(pool.Malloc(), b + stride);      // never-used third block
  EXPECT_EQ(pool.Malloc(), b + 2 * stride);  // former reserve
  EXPECT_EQ(pool.Malloc(), nullptr);         // a is the reserve now
  pool.Free(b);
  EXPECT_EQ(pool.Malloc(), a);
}

TEST_F(PoolTest, SimplePoolBlocksKeepPointerAlignmentAndTheirBytes) {
  FXMemoryPool_Simple pool(4072, 8);
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 8; ++i) {
    auto* p = static_cast<unsigned char*>(pool.Malloc());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u);
    std::memset(p, i + 1, 4072);
    blocks.push_back(p);
  }
  // Read back only after all eight blocks are filled, so a block overlapping its neighbour would
  // show a wrong first or last byte.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(blocks[i][0], i + 1);
    EXPECT_EQ(blocks[i][4071], i + 1);
  }
}

TEST_F(PoolTest, SimplePoolTracesDoubleAndForeignReleasesAndIgnoresThem) {
  FXMemoryPool_Simple pool(16, 4);
  FXMemoryPool_Simple other(16, 4);
  void* a = pool.Malloc();
  void* b = pool.Malloc();
  pool.Free(a);

  CaptureStdout();
  pool.Free(a);
  EXPECT_EQ(GetCapturedStdout(), "Free memory which is already in pool.\n");
  EXPECT_EQ(pool.usedCount(), 1u);

  void* foreign = other.Malloc();
  CaptureStdout();
  pool.Free(foreign);
  std::string out = GetCapturedStdout();
  // Only the start of the message is compared, since the pool's bounds can differ from run to run.
  char expectedStart[64];
  std::snprintf(expectedStart, sizeof expectedStart, "Invalid pointer address 0x%.8lx, MemoryPool bound 0x",
                (unsigned long)(std::uintptr_t)foreign);
  EXPECT_EQ(out.rfind(expectedStart, 0), 0u) << out;
  EXPECT_EQ(pool.usedCount(), 1u);

  // A pointer into the middle of a block is refused without reading a tag.
  CaptureStdout();
  pool.Free(static_cast<char*>(b) + 4);
  EXPECT_NE(GetCapturedStdout().find("Invalid pointer address"), std::string::npos);
  EXPECT_EQ(pool.usedCount(), 1u);
  pool.Free(b);
  EXPECT_EQ(pool.usedCount(), 0u);
}

// Blocks of a list pool, oldest first when read from the walk's end.
std::vector<void*> walk(const FXMemoryPool_List& pool) {
  std::vector<void*> seen;
  for (void* p = pool.newestUsed(); p; p = FXMemoryPool_List::olderThan(p)) seen.push_back(p);
  return seen;
}

TEST_F(PoolTest, ListPoolOfOneBlock) {
  FXMemoryPool_List pool(8, 1);
  void* a = pool.Malloc();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.Malloc(), nullptr);
  pool.Free(a);
  EXPECT_EQ(pool.Malloc(), a);
}

TEST_F(PoolTest, ListPoolWalksNewestFirstAndReusesLastReleased) {
  FXMemoryPool_List pool(24, 5);
  void* a = pool.Malloc();
  void* b = pool.Malloc();
  void* c = pool.Malloc();
  EXPECT_EQ(walk(pool), (std::vector<void*>{c, b, a}));

  pool.Free(c);  // newest
  EXPECT_EQ(walk(pool), (std::vector<void*>{b, a}));
  void* d = pool.Malloc();
  EXPECT_EQ(d, c);
  pool.Free(b);  // middle
  EXPECT_EQ(walk(pool), (std::vector<void*>{d, a}));
  EXPECT_EQ(pool.Malloc(), b);  // last released, first reused
  EXPECT_EQ(pool.usedCount(), 3u);
}

TEST_F(PoolTest, ListPoolWalkerMayReleaseTheBlockItStandsOn) {
  FXMPList<int> pool(4);
  for (int i = 0; i < 4; ++i) *pool.Alloc() = i;
  std::vector<int> visited;
  for (int* p = pool.newest(); p;) {
    visited.push_back(*p);
    int* here = p;
    if (*p % 2) pool.Free(here);
    // The block may have been released just above, so this step needs its link to the older block
    // to outlive Free. With values 3, 2, 1, 0 the walk releases 3 and 1 and still reaches all
    // four.
    p = FXMPList<int>::older(here);
  }
  EXPECT_EQ(visited, (std::vector<int>{3, 2, 1, 0}));
  std::vector<int> left;
  for (int* p = pool.newest(); p; p = FXMPList<int>::older(p)) left.push_back(*p);
  EXPECT_EQ(left, (std::vector<int>{2, 0}));
}

TEST(PoolDeathTest, ZeroCountsAreFatal) {
  // The threadsafe style runs the test binary again for each death check instead of going on in a
  // plain fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(FXMPList<int>(0), "mMaxBlockNum");
  EXPECT_DEATH(FXMemoryPool_Simple(16, 0), "mBlockSize && mMaxBlockNum");
  EXPECT_DEATH(FXMemoryPool_List(0, 4), "mBlockSize && mMaxBlockNum");
}

}  // namespace
