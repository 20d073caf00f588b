/*
 * Runs keys through checkAchievement and compares what each achievement type makes of them:
 * whether a key passes the type's filter, which item it is stored as, and when the goal is
 * reached. Ranked achievements and spread maps have tests of their own, because they complete by
 * thresholds and by finished blocks instead of by a plain count. The spread map tests need the
 * page count hook, which turns a spread number into page keys. The last test covers the list
 * parsing helpers by themselves.
 */
#include "UserArchive/ArchiveAchievement.h"

#include "AchievementFixture.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct Step {
  const char* key;
  // The return value of checkAchievement for this key: true only on the step that completes the
  // achievement or raises its rank, not on later ones.
  bool completes;
  unsigned countAfter;
};
struct RuleCase {
  const char* name;
  EAchievementType type;
  int goal;
  std::map<std::string, std::string> params;
  std::vector<Step> steps;
  std::vector<std::string> items;  // after the steps (not compared when empty)
};

TEST(AchievementRules, EachTypeFiltersRewritesAndCountsItsKeys) {
  // Items are what gets counted, so a repeated item adds nothing: for type 3, keys 1 and 2 both
  // become "story1spread" and the count stays 1 until key 5 brings the second story. Type 17
  // numbers its items instead, so the same game counts three times. The two long keys differ only
  // in their last character; if they were cut short, the second would be a duplicate and never
  // complete the goal of 2.
  const RuleCase cases[] = {
      {"type 1 range", 1, 9, {{"spread", "2-4"}},
       {{"2-1", false, 1}, {"3-5", false, 2}, {"4-9", false, 3}, {"1-1", false, 3}, {"5-1", false, 3}}, {}},
      {"type 1 single", 1, 1, {{"spread", "7"}}, {{"6-1", false, 0}, {"7-1", true, 1}}, {}},
      {"type 1 empty", 1, 1, {{"spread", ""}}, {{"7-1", false, 0}, {"", false, 0}}, {}},
      {"type 3 stories", 3, 2, {{"story1Spread", "1, 2"}, {"story2Spread", "5"}},
       {{"1", false, 1}, {"2", false, 1}, {"4", false, 1}, {"5", true, 2}}, {"story1spread", "story2spread"}},
      {"type 6 target", 6, 1, {{"targetLevel", "3"}}, {{"2", false, 0}, {"3", true, 1}}, {}},
      {"type 7 answers", 7, 2, {}, {{"1-2-3-4", false, 1}, {"1-2-3-4", true, 2}}, {}},
      {"type 10 ranks", 10, 1, {{"minigame", "3"}, {"rank1", "10"}, {"rank2", "20"}, {"rank3", ""}},
       {{"3-5", false, 0}, {"3-12.5", true, 1}, {"3-25", true, 2}, {"3-30", false, 2}, {"4-50", false, 2}},
       {"low", "middle"}},
      {"type 11 story letter", 11, 9, {{"story", "a"}}, {{"abc", false, 1}, {"bcd", false, 1}, {"A", false, 1}}, {}},
      {"type 12 interactable", 12, 9, {{"interactable", "Door"}},
       {{"Door:x", false, 1}, {"Door", false, 2}, {"Window", false, 2}}, {"door:x", "door"}},
      {"type 12 with target", 12, 9, {{"interactable", "Door"}, {"target", "Key"}},
       {{"Door:x", false, 0}, {"Door:Key", false, 1}}, {}},
      {"type 17 finished games", 17, 3, {{"minigame", "Race"}},
       {{"Race", false, 1}, {"Jump", false, 1}, {"Race", false, 2}, {"Race", true, 3}},
       {"finish_0", "finish_1", "finish_2"}},
      {"type 19 target", 19, 1, {{"target", "LT:2"}}, {{"LT:3", false, 0}, {"LT:2", true, 1}}, {}},
      {"scripted type", 100, 1, {}, {{"x", false, 0}}, {}},
      {"no filter, case folded", 5, 2, {}, {{"A", false, 1}, {"a", false, 1}, {"B", true, 2}}, {"a", "b"}},
      {"empty keys", 8, 3, {}, {{"", false, 1}, {"", false, 2}, {"", true, 3}}, {}},
      {"goal 0", 5, 0, {}, {{"k", true, 1}, {"j", false, 1}}, {}},
      {"long key kept whole", 5, 2, {},
       {{"a-key-of-seventy-characters-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx1", false, 1},
        {"a-key-of-seventy-characters-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx2", true, 2}},
       {}},
  };
  for (const RuleCase& c : cases) {
    ArchiveAchievement a;
    archtest::addAchievement(a, c.type, c.goal, c.params);
    for (const Step& s : c.steps) {
      EXPECT_EQ(a.checkAchievement(1, s.key), s.completes) << c.name << ": " << s.key;
      EXPECT_EQ(a.getCompleteCount(1), s.countAfter) << c.name << ": " << s.key;
    }
    if (!c.items.empty()) {
      EXPECT_EQ(a.getAchievementData(1)->mItems, c.items) << c.name;
    }
  }
}

TEST(AchievementRules, RankedCompletionRaisesTheRankAndResetsFlags) {
  ArchiveAchievement a;
  archtest::addAchievement(a, 10, 1, {{"minigame", "3"}, {"rank1", "1.5"}, {"rank2", "2.5"}, {"rank3", "3.5"}});
  // A score of 3 passes 1.5 and 2.5 but not 3.5, so the entry goes straight to the second rank.
  // Ranks are counted from 0, hence the 1.
  EXPECT_TRUE(a.checkAchievement(1, "3-3"));
  EXPECT_EQ(a.getAchievementRank(1), 1u);
  a.setAchievementNotified(1, true);
  a.UnlockAchievement(1);
  EXPECT_TRUE(a.checkAchievement(1, "3-3.75"));
  EXPECT_EQ(a.getAchievementRank(1), 2u);
  EXPECT_FALSE(a.isAchievementNotified(1));
  EXPECT_FALSE(a.isAchievementUnlocked(1));
  EXPECT_FALSE(a.checkAchievement(0, "3-9"));  // ids outside the configuration
  EXPECT_FALSE(a.checkAchievement(2, "3-9"));
}

// With two pages for any spread, spread 1 expands to the keys 1-1 and 1-2.
int twoPages(int) { return 2; }

struct SpreadMaps : testing::Test {
  void SetUp() override {
    AchievementBookHooks hooks;
    hooks.spreadPageCount = twoPages;
    setAchievementBookHooks(hooks);
  }
  void TearDown() override { setAchievementBookHooks(AchievementBookHooks{}); }
  // Runs the keys in order; returns the last result and what was printed.
  bool check(ArchiveAchievement& a, std::initializer_list<const char*> keys, std::string* printed = nullptr) {
    // GoogleTest allows one stdout capture at a time, so this helper must not be called while a
    // test has its own capture open.
    CaptureStdout();
    bool last = false;
    for (const char* key : keys) last = a.checkAchievement(1, key);
    std::string out = GetCapturedStdout();
    if (printed) *printed = out;
    return last;
  }
};

TEST_F(SpreadMaps, BlocksAndAlternativesOfTheMap) {
  std::map<std::string, std::string> params;
  EXPECT_TRUE(splitBranchWithPageDetails("(1)(2, 3)", params));
  EXPECT_EQ(params, (std::map<std::string, std::string>{{"1", "1-1 1-2 "}, {"2_1", "2-1 2-2 "}, {"2_2", "3-1 3-2 "}}));
  // An existing key is not overwritten, so block (4) leaves "kept" in place. The empty () takes no
  // number, which makes (5) block 2.
  params = {{"1", "kept"}};
  EXPECT_TRUE(splitBranchWithPageDetails(" x(4)()(5)", params));
  EXPECT_EQ(params, (std::map<std::string, std::string>{{"1", "kept"}, {"2", "5-1 5-2 "}}));
  EXPECT_TRUE(splitBranchWithPageDetails("", params));

  std::map<std::string, std::string> none;
  CaptureStdout();
  EXPECT_FALSE(splitBranchWithPageDetails("(1)(2", none));
  EXPECT_FALSE(splitBranchWithPageDetails("1, 2", none));
  EXPECT_EQ(GetCapturedStdout(),
            "Invalid branch string. Miss match ().\n\nInvalid branch string. Can't find left '(' char.\n");
  EXPECT_TRUE(none.empty());

  ArchiveAchievement a;
  archtest::addAchievement(a, 18, 1, {{"spread_map", "(1)(2, 3)"}, {"init", "false"}});
  std::string printed;
  // Both pages of spread 1 finish block 1, but 2-1 is only half of the first alternative of block
  // 2. Pages 3-1 and 3-2 then finish the other alternative, and 2-2 is not needed.
  EXPECT_FALSE(check(a, {"1-1", "1-2", "2-1"}, &printed));
  EXPECT_NE(printed.find("[Archievement][TUVI] Block 2 isn't finished.\n"), std::string::npos);
  EXPECT_TRUE(check(a, {"3-1", "3-2"}));
  EXPECT_TRUE(a.isAchievementCompleted(1));
  // Completion comes from the blocks, so the count stays 0 although the goal is 1.
  EXPECT_EQ(a.getCompleteCount(1), 0u);
  EXPECT_FALSE(check(a, {"1-1"}));  // completed
}

TEST_F(SpreadMaps, AMapWithoutBlocksNeverCompletes) {
  // With no block left to finish, "all blocks done" would hold at once; such maps must not
  // complete.
  for (const char* map : {"1, 2", "(1", "", "()"}) {
    ArchiveAchievement a;
    archtest::addAchievement(a, 18, 1, {{"spread_map", map}, {"init", "false"}});
    EXPECT_FALSE(check(a, {"1-1", "1-2"})) << map;
    EXPECT_FALSE(a.isAchievementCompleted(1)) << map;
  }
}

TEST(AchievementRules, NumberListsAndSplitting) {
  // 3-5 expands to three numbers, and -2 is negative because no number stands right before its
  // hyphen. The descending 9-7 and the open 8- give nothing.
  EXPECT_EQ(ParseNumbersFromString("1, 3-5 -2 9-7 x 8-"), (std::list<int>{1, 3, 4, 5, -2}));
  EXPECT_EQ(ParseNumbersFromString("0-100000").size(), 4096u);  // a range is cut, not expanded without end
  std::list<std::string> pieces = {"old"};
  // Each filter character separates by itself, empty pieces are dropped, and the old contents of
  // the list are replaced.
  SplitStringByFilter(",a,,b c", pieces, ", ");
  EXPECT_EQ(pieces, (std::list<std::string>{"a", "b", "c"}));
  SplitStringByFilter("a,b", pieces, "");
  EXPECT_EQ(pieces, (std::list<std::string>{"a,b"}));
  SplitStringByFilter("", pieces, "");
  EXPECT_TRUE(pieces.empty());
}

}  // namespace
