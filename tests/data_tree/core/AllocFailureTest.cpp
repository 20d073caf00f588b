#include <cstdlib>
#include <cstring>

#include "../DtTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define DT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DT_TEST_ASAN 1
#endif
#endif
#if defined(DT_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

using namespace dttest;

namespace {

long gBudget = -1;  // allocations left before failure; -1: unlimited

void* failingMalloc(size_t n) {
  if (gBudget == 0) return nullptr;
  if (gBudget > 0) --gBudget;
  return std::malloc(n);
}

void* failingRealloc(void* p, size_t n) {
  if (gBudget == 0) return nullptr;
  if (gBudget > 0) --gBudget;
  return std::realloc(p, n);
}

struct AllocatorGuard {
  AllocatorGuard() { dt_set_allocator(failingMalloc, failingRealloc, std::free); }
  ~AllocatorGuard() {
    gBudget = -1;
    dt_set_allocator(nullptr, nullptr, nullptr);
  }
};

const char* kDoc = "{name: \"stroke\", lines: [{radii: [1, 2.5], segments: [{x: [0.5, 1.5]}]},"
                   " {radii: [3], segments: []}], {k: 1}: [true, null, 70000, 3.14159265]}";

// Every allocation in turn fails: the load reports out of memory (or succeeds
// once the budget suffices), and nothing leaks or crashes.
TEST(AllocationFailure, TextAndBinaryLoadsReportItAndLeakNothing) {
  Doc ref;
  ASSERT_EQ(DT_OK, ref.load(kDoc));
  void* image = nullptr;
  size_t size = 0;
  ASSERT_EQ(DT_OK, dt_save_datatree_bin(ref.d, &image, &size));
  AllocatorGuard guard;
  bool sawSuccess = false;
  for (long budget = 0; budget < 400 && !sawSuccess; ++budget) {
    Doc doc;
    gBudget = budget;
    int r = doc.load(kDoc);
    int b = dt_load_datatree_bin(doc.d, image, size);
    gBudget = -1;
    sawSuccess = r == DT_OK && b == DT_OK;
    if (r != DT_OK) {
      ASSERT_FALSE(errors().empty());
      EXPECT_EQ(uint32_t(DT_OUT_OF_MEMORY), errors().back().status);
    }
    if (b != DT_OK) {
      EXPECT_EQ(int(DT_OUT_OF_MEMORY), b);
    }
  }
  EXPECT_TRUE(sawSuccess);
  gBudget = -1;
  dt_free(&image);
}

TEST(AllocationFailure, QueriesAndEditsReportIt) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load(kDoc));
  dt_command_d* c = nullptr;
  ASSERT_EQ(DTQ_OK, dt_create_command(&c));
  dt_parse_command(c, nullptr, "from .lines select RAD = .radii, SEG = .segments orderby .RAD<0>");
  AllocatorGuard guard;
  bool sawSuccess = false;
  for (long budget = 0; budget < 200 && !sawSuccess; ++budget) {
    gBudget = budget;
    dt_value_d* out = nullptr;
    int st = dt_query(doc.root(), c, &out);
    gBudget = -1;
    if (st == DTQ_NEW_VALUE) {
      sawSuccess = true;
      EXPECT_EQ("[{RAD:[1,2.5],SEG:[{x:[0.5,1.5]}]},{RAD:[3],SEG:[]}]", format(out));
      dt_destroy_value(DT_NO_DATATREE, out);
    } else {
      EXPECT_EQ(int(DTQ_OUT_OF_MEMORY), st);
    }
  }
  EXPECT_TRUE(sawSuccess);
  dt_destroy_command(c);
}

}  // namespace

namespace {

// The small-block pool: blocks are reused, grown and shrunk across size
// classes, and trees built in it equal trees built by the system allocator.
TEST(Pooling, TreesBuiltInThePoolMatchAndBlocksAreReused) {
  Doc plain;
  ASSERT_EQ(DT_OK, plain.load(kDoc));
  dt_set_pooling(1);
  {
    Doc pooled;
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(DT_OK, pooled.load(kDoc));
      EXPECT_EQ(0, dt_value_compare(plain.root(), pooled.root(), 1));
      void* image = nullptr;
      size_t size = 0;
      ASSERT_EQ(DT_OK, dt_save_datatree_bin(pooled.d, &image, &size));
      ASSERT_EQ(DT_OK, dt_load_datatree_bin(pooled.d, image, size));
      dt_free(&image);
    }
    void* p = dt_malloc(8);
    std::memset(p, 7, 8);
    for (size_t n : {16, 40, 256, 257, 5000, 24, 1}) {
      void* q = dt_realloc(&p, n);
      ASSERT_NE(nullptr, q);
      EXPECT_EQ(7, static_cast<unsigned char*>(q)[0]) << n;
      p = q;
    }
    dt_free(&p);
  }
  dt_set_pooling(0);
}

#if defined(DT_TEST_ASAN)
// Under AddressSanitizer (whichever compiler announces it) small blocks are
// the sanitizer's own by default: a freed one is poisoned, so a use after
// free or a leak in the tree code is reported.
TEST(Pooling, SanitizerBuildsHandSmallBlocksToTheSanitizer) {
  void* p = dt_malloc(16);
  ASSERT_NE(nullptr, p);
  void* kept = p;
  dt_free(&p);
  EXPECT_TRUE(__asan_address_is_poisoned(kept));
}
#endif

}  // namespace
