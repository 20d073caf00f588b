/*
 * Runs the profiler against a hand-moved clock, so call counts and times can be compared exactly.
 * A CProfileSample enters a node when built and leaves it when its scope ends, so the braces in
 * the tests shape the tree and the steps added to gNow in between become its times. The tree and
 * its current node are static state shared by the tests, which is why the fixture resets them
 * before each one. The last two tests dump the tree, once to numbered files and once into a folder
 * that cannot be made.
 */
#include "GEBase/Profiler.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Stands still until a test moves it, so a sample with no step inside it takes zero time.
std::uint64_t gNow = 0;
std::uint64_t testClock() { return gNow; }

struct ProfilerTest : testing::Test {
  void SetUp() override {
    CProfileManager::setClock(testClock);
    CProfileManager::reset(0);
    gNow = 1000;
  }
  void TearDown() override { CProfileManager::setClock(nullptr); }
};

int childCount(const CProfileNode* n) {
  int c = 0;
  for (CProfileNode* k = n->mChild; k; k = k->mSibling) ++c;
  return c;
}

TEST_F(ProfilerTest, NestedSamplesBuildATreeWithTimes) {
  static const char outer[] = "outer";
  static const char inner[] = "inner";
  for (int i = 0; i < 2; ++i) {
    CProfileSample a(outer);
    gNow += 10;
    {
      CProfileSample b(inner);
      // The inner sample lasts 5 and then 15, and the outer one adds 10 each time: 15 and 25,
      // total 40, maximum 25.
      gNow += 5 + i * 10;
    }
  }
  CProfileNode* root = CProfileManager::root();
  ASSERT_EQ(childCount(root), 1);
  CProfileNode* o = root->mChild;
  // Compares the pointers, not the text: a node is known by the address of its name.
  EXPECT_EQ(o->mName, outer);
  EXPECT_EQ(o->mTotalCalls, 2);
  EXPECT_EQ(o->mTotalTime, 15u + 25u);
  EXPECT_EQ(o->mMaxTime, 25u);
  ASSERT_EQ(childCount(o), 1);
  EXPECT_EQ(o->mChild->mTotalCalls, 2);
  EXPECT_EQ(o->mChild->mTotalTime, 5u + 15u);
  EXPECT_EQ(CProfileManager::sCurrentNode, root);
  EXPECT_EQ(CProfileManager::nodeCount(), 2);
}

TEST_F(ProfilerTest, EqualTextAtDifferentAddressesMakesSiblingsNewestFirst) {
  // Two named arrays have different addresses, whereas equal string literals may be merged into
  // one.
  static const char first[] = "same";
  static const char second[] = "same";
  { CProfileSample a(first); }
  { CProfileSample b(second); }
  CProfileNode* root = CProfileManager::root();
  ASSERT_EQ(childCount(root), 2);
  EXPECT_EQ(root->mChild->mName, second);
  EXPECT_EQ(root->mChild->mSibling->mName, first);
}

TEST_F(ProfilerTest, ReenteredAndAlternatingSamplesFindTheirOwnNodes) {
  static const char a[] = "a";
  static const char b[] = "b";
  // The pairs a, a and b, b reenter the node left last; the other steps change nodes. Four times a
  // at 1 gives 4, three times b at 100 gives 300.
  const char* order[] = {a, a, b, a, b, b, a};
  for (const char* name : order) {
    CProfileSample s(name);
    gNow += name == a ? 1 : 100;
  }
  CProfileNode* root = CProfileManager::root();
  ASSERT_EQ(childCount(root), 2);
  // b was first entered after a, so its node stands in front.
  CProfileNode* nb = root->mChild;
  CProfileNode* na = nb->mSibling;
  EXPECT_EQ(na->mTotalCalls, 4);
  EXPECT_EQ(na->mTotalTime, 4u);
  EXPECT_EQ(nb->mTotalCalls, 3);
  EXPECT_EQ(nb->mTotalTime, 300u);
  // After a reset the tree starts again: the node entered last is forgotten.
  CProfileManager::reset(0);
  { CProfileSample s(a); }
  ASSERT_EQ(childCount(CProfileManager::root()), 1);
  EXPECT_EQ(CProfileManager::root()->mChild->mTotalCalls, 1);
  EXPECT_EQ(CProfileManager::nodeCount(), 1);
}

TEST_F(ProfilerTest, RecursiveSampleCountsCallsButTimesOutermostOnly) {
  static const char name[] = "recurse";
  {
    CProfileSample a(name);
    gNow += 4;
    {
      CProfileSample b(name);
      gNow += 6;
    }
    gNow += 2;
  }
  CProfileNode* n = CProfileManager::root()->mChild;
  EXPECT_EQ(childCount(CProfileManager::root()), 1);
  EXPECT_EQ(n->mTotalCalls, 2);
  // 4 + 6 + 2 from the outermost sample; timing the inner one as well would give 18.
  EXPECT_EQ(n->mTotalTime, 12u);
  EXPECT_EQ(n->mMaxTime, 12u);
  EXPECT_EQ(n->mRecursion, 0);
}

TEST_F(ProfilerTest, ExhaustedNodePoolReportsOnceAndStaysBalanced) {
  // Only the addresses matter as names, so one char each is enough for kMaxNodes distinct nodes
  // and two more.
  static char names[CProfileManager::kMaxNodes + 2];
  for (int i = 0; i < CProfileManager::kMaxNodes; ++i) CProfileSample s(&names[i]);
  EXPECT_EQ(CProfileManager::nodeCount(), CProfileManager::kMaxNodes);

  CaptureStdout();
  {
    CProfileSample over(&names[CProfileManager::kMaxNodes]);
    CProfileSample nested(&names[CProfileManager::kMaxNodes + 1]);
    // This name has a node under the root, but the sample is nested in one that got none, so it
    // must not be counted there either.
    CProfileSample known(&names[0]);
  }
  { CProfileSample again(&names[CProfileManager::kMaxNodes]); }
  EXPECT_EQ(GetCapturedStdout(), "Not enough nodes\n");
  EXPECT_EQ(CProfileManager::sCurrentNode, CProfileManager::root());
  EXPECT_EQ(childCount(CProfileManager::root()), CProfileManager::kMaxNodes);
  // Nothing of the overflowing samples was recorded in the tree.
  for (CProfileNode* n = CProfileManager::root()->mChild; n; n = n->mSibling)
    EXPECT_EQ(n->mTotalCalls, 1);
  // Still profiling existing nodes.
  { CProfileSample s(&names[5]); }
  EXPECT_EQ(CProfileManager::root()->getSubNode(&names[5])->mTotalCalls, 2);
}

TEST_F(ProfilerTest, DumpWritesTheTreeAndNumbersFiles) {
  sbtest::HostSandbox sandbox;
  {
    CProfileSample a("void Foo<int>::bar(int)");
    gNow += 7;
    { CProfileSample b("a&b"); gNow += 3; }
  }
  // The file number goes up with each successful dump, so the expectations start from its present
  // value.
  int first = CProfileFileNum;
  CaptureStdout();
  ASSERT_TRUE(CProfileManager::dumpProfile());
  ASSERT_TRUE(CProfileManager::dumpProfile());
  std::string console = GetCapturedStdout();
  EXPECT_NE(console.find("nbNodes: 2\n--- Finish writing profile ---\n"), std::string::npos);
  EXPECT_EQ(CProfileFileNum, first + 2);

  std::string folder = sandbox.data.path() + "7/TestPackage/";
  EXPECT_EQ(sbtest::count(console, "........Save path '" + folder + "' exist...\n"), 2) << console;
  std::string text0 = sbtest::readFile(folder + "profile" + std::to_string(first) + ".xml");
  std::string text1 = sbtest::readFile(folder + "profile" + std::to_string(first + 1) + ".xml");
  // In names a less-than sign is written as K and an ampersand as R, and the text ends before the
  // opening parenthesis. The outer time is 7 + 3 = 10.
  EXPECT_EQ(text0,
            "<Node name=\"Root\" frequency=\"1000000\" nbCalls=\"0\" maxTime=\"0\" totalTime=\"0\">\n"
            "<Node name=\"void FooKint>::bar\" nbCalls=\"1\" maxTime=\"10\" totalTime=\"10\">\n"
            "<Node name=\"aRb\" nbCalls=\"1\" maxTime=\"3\" totalTime=\"3\"/>\n"
            "</Node>\n"
            "</Node>\n");
  EXPECT_EQ(text1, text0);
  EXPECT_EQ(CProfileManager::nodeCount(), 2);  // the dump leaves the tree alone
}

TEST_F(ProfilerTest, DumpIntoAnUnwritableFolderFailsWithATrace) {
  sbtest::HostSandbox sandbox;
  // The player's package folder is taken by a plain file.
  std::filesystem::create_directories(sandbox.data.path() + "7");
  ASSERT_TRUE(sbtest::writeFile(sandbox.data.path() + "7/TestPackage", "x"));
  setTraceLevel(0xFFFFFFFFu);
  setTraceCategory(0xFFFFFFFFu);
  int before = CProfileFileNum;
  CaptureStdout();
  EXPECT_FALSE(CProfileManager::dumpProfile());
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find(".......Save path '" + sandbox.data.path() + "7/TestPackage/' does not exist...creating it.\n"),
            std::string::npos)
      << out;
  // The folder is made beneath the player's data folder through the door,
  // which names what stands in its way.
  EXPECT_NE(out.find("cannot dump the profile: the folder '" + sandbox.data.path() + "7/TestPackage/' refused: "),
            std::string::npos)
      << out;
  // A dump that fails uses up no file number.
  EXPECT_EQ(CProfileFileNum, before);
}

}  // namespace
