/*
 * Exercises the engine heap's allocate and release entries, manual and automatic singletons, and
 * the reference counting of SharedPtr. The helper types count constructions, attempts or releases
 * in static members that outlive a test, so the manual singleton and pointer tests put their
 * counts and slots back before they begin. Checks that end the process run in a child, which
 * leaves this process's heap and slots as they were.
 */
#include "GEBase/GFHeap.h"
#include "GEBase/SharedPtr.h"
#include "GEBase/Singleton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

TEST(GFHeap, ExhaustionGivesNullFromTheEngineEntries) {
  const std::size_t huge = SIZE_MAX / 4;
  EXPECT_EQ(gf_malloc(huge), nullptr);
  EXPECT_EQ(gfh_malloc_d(huge, "f", "g", 1), nullptr);
  // A quarter of SIZE_MAX doubled is still below SIZE_MAX, so this fails for its size and not
  // because the product wraps.
  EXPECT_EQ(gf_calloc(huge, 2), nullptr);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
}

// The volatile size keeps the compiler from judging the allocation at build time, and the write
// through p keeps the block in use.
TEST(GFHeap, NewExpressionNeverYieldsNullItStopsWithAReport) {
  EXPECT_DEATH(
      {
        volatile std::size_t huge = SIZE_MAX / 4;
        char* p = new ("file", "func", 12L) char[huge];
        p[0] = 1;
      },
      "out of memory");
}

// Each block goes back through the pair of the entry that made it; the
// call-site forms pair with a plain delete, as an object the engine made is
// released by whichever library holds it last.
TEST(GFHeap, EachBlockIsReleasedByItsOwnPair) {
  int* a = new (7u) int(5);
  EXPECT_EQ(*a, 5);
  delete a;
  char* c = new ("file", "func", 12L) char[8];
  delete[] c;
  auto* d = new (1u, "file", "func", 12L) std::string(40, 'x');
  delete d;
  void* b = gf_malloc(16);
  gfh_free_d(b, "f", "g", 1);
  gf_free(nullptr);
  gfh_free(nullptr);
  // Resizing null acts as a first allocation; the block then passes through the call-site form and
  // is freed by the plain one.
  void* r = gf_realloc(nullptr, 8);
  r = gfh_realloc_d(r, 64, "f", "g", 2);
  ASSERT_NE(r, nullptr);
  gf_free(r);
  EXPECT_EQ(gf_getFreeSize(), 0u);
}

struct Counted : Singleton<Counted, Tag_Singleton_Manual> {
  static inline int constructed = 0;
  Counted() { ++constructed; }
  int value = 3;
};

// Each test starts from a slot never created and a zero count, as the first
// use in a process has them.
TEST(Singleton, ManualIsCreatedOnceThenDiesForGood) {
  Counted::resetToNeverCreated();
  Counted::constructed = 0;
  EXPECT_FALSE(Counted::isCreated());
  Counted& a = Counted::instance();
  Counted& b = Counted::instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Counted::constructed, 1);
  Counted::destroy();
  EXPECT_TRUE(Counted::isDestroyed());
  // A destroyed slot differs from one never created: a second destroy() is harmless, but
  // instance() asserts instead of building the object again.
  Counted::destroy();  // already gone: nothing happens
  EXPECT_DEATH(Counted::instance(), "instance_");
}

struct NeverMade : Singleton<NeverMade, Tag_Singleton_Manual> {};

TEST(Singleton, CleanupOfANeverCreatedSingletonLeavesItCreatable) {
  NeverMade::resetToNeverCreated();
  // Were this early destroy() to mark the slot as destroyed, the instance() below would die on its
  // assertion.
  NeverMade::destroy();
  EXPECT_FALSE(NeverMade::isDestroyed());
  NeverMade::instance();
  EXPECT_TRUE(NeverMade::isCreated());
  NeverMade::destroy();
}

struct Throws : Singleton<Throws, Tag_Singleton_Manual> {
  static inline int attempts = 0;
  Throws() {
    // The count rises before the throw, so attempt 1 fails and attempt 2 succeeds.
    if (++attempts == 1) throw 42;
  }
};

TEST(Singleton, ThrowingConstructorLeavesTheSlotForAnotherTry) {
  Throws::resetToNeverCreated();
  Throws::attempts = 0;
  EXPECT_THROW(Throws::instance(), int);
  EXPECT_FALSE(Throws::isCreated());
  Throws::instance();
  EXPECT_EQ(Throws::attempts, 2);
  Throws::destroy();
}

struct AutoOne : Singleton<AutoOne, Tag_Singleton_Auto> {
  static inline int constructed = 0;
  AutoOne() { ++constructed; }
};

TEST(Singleton, AutoIsConstructedOnce) {
  EXPECT_EQ(&AutoOne::instance(), &AutoOne::instance());
  EXPECT_EQ(AutoOne::constructed, 1);
}

TEST(Singleton, AutoDestructorRunsAtProgramExit) {
  struct Marker : Singleton<Marker, Tag_Singleton_Auto> {
    ~Marker() { std::fputs("auto singleton ended\n", stderr); }
  };
  // std::exit runs static destructors in the child, and the text they put on stderr is what the
  // check matches.
  EXPECT_EXIT(
      {
        Marker::instance();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "auto singleton ended");
}

struct Probe {
  static inline int destroyed = 0;
  int v = 1;
};

}  // namespace

// A type-specific release, as a texture handle would use.
template <>
void SharedPtr<Probe>::destroy() {
  // This replaces the general release for Probe, so it must free the count as well as the object.
  // It stands outside the unnamed namespace, which does not enclose the template, and before the
  // first use that would instantiate the general form.
  ++Probe::destroyed;
  delete pRep;
  delete pRefCount;
}

namespace {

TEST(SharedPtr, LastReferenceCallsDestroyOnce) {
  Probe::destroyed = 0;
  // Held on the heap so that it can end before the copy does: the count goes from 2 to 1 and the
  // object must survive.
  auto* first = new SharedPtr<Probe>(new Probe);
  SharedPtr<Probe> copy(*first);
  EXPECT_EQ(copy.useCount(), 2);
  delete first;
  EXPECT_EQ(copy.useCount(), 1);
  EXPECT_EQ(Probe::destroyed, 0);
  EXPECT_EQ(copy->v, 1);
  // Assigning an empty pointer drops the last reference, which is what calls destroy().
  copy = SharedPtr<Probe>();
  EXPECT_EQ(Probe::destroyed, 1);
  EXPECT_TRUE(copy.isNull());
}

TEST(SharedPtr, SelfAndSharedAssignmentChangeNothing) {
  Probe::destroyed = 0;
  SharedPtr<Probe> a(new Probe);
  SharedPtr<Probe> b(a);
  a = a;
  // Both sides already share one object, so the reference given up and the one gained must cancel
  // out, leaving 2.
  a = b;
  EXPECT_EQ(a.useCount(), 2);
  EXPECT_EQ(Probe::destroyed, 0);
}

TEST(SharedPtr, AssignmentReleasesThePreviousObject) {
  Probe::destroyed = 0;
  SharedPtr<Probe> a(new Probe);
  SharedPtr<Probe> b(new Probe);
  // The first Probe had a as its sole owner and is released here; the second gains a as its second
  // owner.
  a = b;
  EXPECT_EQ(Probe::destroyed, 1);
  EXPECT_EQ(b.useCount(), 2);
}

TEST(SharedPtr, ArrowOnEmptyFailsTheAssertion) {
  SharedPtr<Probe> empty;
  EXPECT_DEATH((void)empty->v, "pRep");
}

}  // namespace
