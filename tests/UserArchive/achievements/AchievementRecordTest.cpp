/*
 * Checks how an achievement record takes its entries from a book's configuration, keeps its byte
 * layout, and answers queries and changes on single entries. Tests on the ConfiguredBook fixture
 * get three achievements as soon as a record is constructed; the others add theirs by hand,
 * numbered from 1. The load tests turn one record into bytes, sometimes patching them as 32-bit
 * slots, and read them into a second record that has its own achievements set up first. Slot
 * numbers used here depend on the order in which the writer lays out an entry.
 */
#include "UserArchive/ArchiveAchievement.h"

#include "AchievementFixture.h"
#include "ArchiveTestSupport.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using archtest::bytesOf;
using archtest::loadInto;
using archtest::slotsOf;

namespace {

std::string testBookName() { return "Owl"; }

// The book "Owl" with three configured achievements.
struct ConfiguredBook : testing::Test {
  sbtest::TempDir dir;
  void SetUp() override {
    AchievementBookHooks hooks;
    hooks.bookName = testBookName;
    setAchievementBookHooks(hooks);
    std::string path = dir.file("config.xml");
    // Entry 2 has type 0 and a script, and entry 3 gives its goal as a string and its target in
    // two parts, so that both special cases are read beside the ordinary entry 1.
    sbtest::writeFile(path, R"(<?xml version="1.0"?><Config>
<Item name="Book" nodeType="childNode"><Owl name="Owl" nodeType="childNode">
 <A name="Achievements" nodeType="childNode">
  <Props nodeType="nodeProperty"><P name="AchievementCount" type="int" value="3"/></Props>
  <N name="1" nodeType="childNode"><Props nodeType="nodeProperty">
   <P name="title" type="string" value="Reader"/><P name="goal" type="int" value="3"/>
   <P name="type" type="int" value="1"/><P name="spread" type="string" value="2-4"/>
  </Props></N>
  <N name="2" nodeType="childNode"><Props nodeType="nodeProperty">
   <P name="goal" type="int" value="2"/><P name="type" type="int" value="0"/>
   <P name="script" type="string" value="function main(id) end"/>
  </Props></N>
  <N name="3" nodeType="childNode"><Props nodeType="nodeProperty">
   <P name="goal" type="string" value="7"/><P name="type" type="int" value="19"/>
   <P name="loggingid" type="string" value="LT"/><P name="targetlevel" type="string" value="2"/>
  </Props></N>
 </A></Owl></Item></Config>)");
    ASSERT_TRUE(gConfigFile.load(path.c_str()));
  }
  void TearDown() override {
    // Configuration and hooks are global. Left in place, they would give records outside this
    // fixture three achievements from the start, and addAchievement would number its own from 4.
    gConfigFile.unload();
    setAchievementBookHooks(AchievementBookHooks{});
  }
};

TEST_F(ConfiguredBook, ConfigurationAndNewRecordLayout) {
  ArchiveAchievement a;
  ASSERT_EQ(a.getAchievementCount(), 3);
  EXPECT_EQ(a.getAchievementConfig(1)->mTitle, "Reader");
  EXPECT_EQ(a.getAchievementConfig(1)->mParams.at("spread"), "2-4");
  EXPECT_EQ(a.getAchievementConfig(2)->mType, 100);  // type 0: scripted
  EXPECT_EQ(a.getAchievementConfig(3)->mGoal, 0);    // a text goal is not an int
  // The parameters loggingid and targetlevel are joined with a colon into one target.
  EXPECT_EQ(a.getAchievementConfig(3)->mParams.at("target"), "LT:2");
  EXPECT_EQ(a.getAchievementConfig(0), nullptr);
  EXPECT_EQ(a.getAchievementConfig(4), nullptr);
  EXPECT_EQ(a.getAchievementDataByType(19).size(), 1u);

  std::vector<std::int32_t> want = {3};
  // An entry without items or content takes nine slots: id, notified, unlocked, rank, completed,
  // goal, count, number of items, number of content values. With the leading entry count the whole
  // record has 1 + 3 * 9 = 28 slots.
  for (int id = 1; id <= 3; ++id) want.insert(want.end(), {id, 0, 0, 0, 0, id == 1 ? 3 : id == 2 ? 2 : 0, 0, 0, 0});
  EXPECT_EQ(slotsOf(a), want);
}

TEST_F(ConfiguredBook, LoadingTakesGoalsFromTheConfigurationAndDropsUnknownIds) {
  ArchiveAchievement saved;  // the three configured ones, then id 4
  archtest::addAchievement(saved, 5, 1);
  // Differs from the configured 3, so the check after loading can tell which goal was kept.
  saved.getAchievementData(1)->mGoal = 10;  // saved under another configuration
  saved.checkAchievement(1, "3-1");
  saved.UnlockAchievement(1);
  saved.setAchievementNotified(2, true);
  saved.checkAchievement(4, "x");
  saved.setAchievementContentRealValue(1, "best", 2.5);
  saved.setAchievementContentRealValue(1, "exact", 123.456789);
  saved.setAchievementContentStringValue(1, "who", "fox");

  ArchiveAchievement loaded;
  bool ok = false;
  loadInto(loaded, bytesOf(saved), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(loaded.getAchievementData(1)->mGoal, 3u);
  EXPECT_EQ(loaded.getAchievementData(1)->mItems, std::vector<std::string>{"3-1"});
  EXPECT_TRUE(loaded.isAchievementUnlocked(1));
  EXPECT_TRUE(loaded.isAchievementNotified(2));
  EXPECT_EQ(loaded.getAchievementData(4), nullptr);
  double best = 0;
  EXPECT_TRUE(loaded.getAchievementContentRealValue(1, "best", best));
  EXPECT_EQ(best, 2.5);
  EXPECT_TRUE(loaded.getAchievementContentRealValue(1, "exact", best));
  EXPECT_EQ(best, 123.456789);  // every digit kept
  const char* who = nullptr;
  ASSERT_TRUE(loaded.getAchievementContentStringValue(1, "who", who));
  EXPECT_STREQ(who, "fox");
}

}  // namespace

TEST(ArchiveAchievement, OlderLayoutWithoutTheUnlockedFlagIsRead) {
  ArchiveAchievement saved;
  // The older layout lacks one slot, so the fifth slot of an entry holds its goal there, but the
  // completed flag, 0 or 1, in the current layout. A first goal of 5 therefore marks the bytes as
  // old; a goal of 1 could not be told from the flag.
  archtest::addAchievement(saved, 5, 5);
  archtest::addAchievement(saved, 5, 1);
  saved.checkAchievement(1, "a");
  saved.checkAchievement(2, "b");  // completes: the flag slot after the rank is 1
  ArchiveAchievement loaded;
  archtest::addAchievement(loaded, 5, 5);
  archtest::addAchievement(loaded, 5, 1);
  // Set before loading, so that the check below shows the load clearing the flag rather than a
  // default value.
  loaded.UnlockAchievement(2);
  loadInto(loaded, archtest::olderLayoutOf(saved));
  EXPECT_EQ(loaded.getCompleteCount(1), 1u);
  EXPECT_FALSE(loaded.isAchievementCompleted(1));
  EXPECT_TRUE(loaded.isAchievementCompleted(2));
  EXPECT_FALSE(loaded.isAchievementUnlocked(2));
  EXPECT_EQ(loaded.getAchievementData(2)->mItems, std::vector<std::string>{"b"});
  // Saved again, it takes the current layout.
  ArchiveAchievement again;
  archtest::addAchievement(again, 5, 5);
  archtest::addAchievement(again, 5, 1);
  loadInto(again, bytesOf(loaded));
  EXPECT_EQ(bytesOf(again), bytesOf(loaded));
}

TEST(ArchiveAchievement, ContentValuesKeepTheirKind) {
  ArchiveAchievement a;
  archtest::addAchievement(a, 5, 1);
  EXPECT_TRUE(a.setAchievementContentIntValue(1, "x", 5));
  // The first write fixes the kind as int. A bool under the same name is refused and the 5 stays,
  // while reads as another number kind convert it to 5.0 or true.
  EXPECT_FALSE(a.setAchievementContentBoolValue(1, "x", true));
  EXPECT_FALSE(a.setAchievementContentIntValue(2, "x", 1));  // no such achievement
  int i = 0;
  double d = 0;
  bool b = false;
  EXPECT_TRUE(a.getAchievementContentIntValue(1, "x", i));
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(a.getAchievementContentRealValue(1, "x", d));
  EXPECT_EQ(d, 5.0);
  EXPECT_TRUE(a.getAchievementContentBoolValue(1, "x", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(a.getAchievementContentIntValue(1, "missing", i));

  EXPECT_TRUE(a.setAchievementContentStringValue(1, "s", "first"));
  EXPECT_TRUE(a.setAchievementContentStringValue(1, "s", "second"));
  const char* text = nullptr;
  ASSERT_TRUE(a.getAchievementContentStringValue(1, "s", text));
  EXPECT_STREQ(text, "second");
  EXPECT_FALSE(a.getAchievementContentIntValue(1, "s", i));  // a text is not a number
  EXPECT_FALSE(a.getAchievementContentStringValue(1, "x", text));
  a.clearAchievementContent(1);
  EXPECT_FALSE(a.getAchievementContentIntValue(1, "x", i));
}

TEST(ArchiveAchievement, DamagedContentAndCountsFromTheFileAreBounded) {
  ArchiveAchievement saved;
  archtest::addAchievement(saved, 5, 3);
  saved.setAchievementContentIntValue(1, "n", 4);
  std::vector<std::int32_t> s = slotsOf(saved);
  // E, id, notified, unlocked, rank, completed, goal, count, K, M, name (2 slots), kind, text.
  ASSERT_EQ(s[9], 1);
  s[12] = 32;  // a pointer kind: never built from file text
  ArchiveAchievement loaded;
  archtest::addAchievement(loaded, 5, 3);
  loadInto(loaded, archtest::bytesFromSlots(s));
  int n = 0;
  EXPECT_FALSE(loaded.getAchievementContentIntValue(1, "n", n));

  // The bytes now claim 2147483647 entries and as many items but hold only a few slots, so reading
  // has to stop where they end. It still reports success, and the count of 5, read before the
  // items, must not reach the record.
  s[0] = 0x7FFFFFFF;  // entries
  s[7] = 5;           // count: shows whether the entry was applied
  s[8] = 0x7FFFFFFF;  // items
  ArchiveAchievement huge;
  archtest::addAchievement(huge, 5, 3);
  bool ok = false;
  loadInto(huge, archtest::bytesFromSlots(s), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(huge.getCompleteCount(1), 0u);  // the cut entry is not applied
}

TEST(ArchiveAchievement, StateOperationsOnMissingAndExistingEntries) {
  ArchiveAchievement a;
  archtest::addAchievement(a, 5, 1);
  EXPECT_TRUE(a.checkAchievement(1, "k"));
  EXPECT_FALSE(a.completeAchievement(1));  // already completed
  EXPECT_FALSE(a.completeAchievement(9));
  EXPECT_FALSE(a.isAchievementCompleted(9));
  EXPECT_EQ(a.getAchievementRank(9), 0u);
  a.setAchievementContentIntValue(1, "keep", 1);
  // Clears the progress (completed flag, count, items) but keeps the goal and the content values.
  // Had "k" stayed in the item list, the last check would meet a duplicate and not complete again.
  a.clearAll();
  EXPECT_FALSE(a.isAchievementCompleted(1));
  EXPECT_EQ(a.getCompleteCount(1), 0u);
  EXPECT_EQ(a.getAchievementData(1)->mGoal, 1u);
  int keep = 0;
  EXPECT_TRUE(a.getAchievementContentIntValue(1, "keep", keep));
  EXPECT_TRUE(a.checkAchievement(1, "k"));  // the item list was emptied too
}
