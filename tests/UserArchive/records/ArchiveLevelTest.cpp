/*
 * Exercises the level record: default slots, configured values, attaching curricula to its sixteen
 * blocks, waiting for activities, saving, loading and reset. The tests view a record as 32-bit
 * slots through slotsOf and feed bytes back through loadInto, so slot positions are part of what
 * they pin down. An attached block saves the curriculum's live progress, while a free block saves
 * its stored copy, and several tests depend on that difference. The configuration is one global
 * object, so a test has to load it before it constructs or resets a record.
 */
#include "UserArchive/ArchiveLevel.h"

#include "ArchiveTestSupport.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using archtest::FakeCurriculum;
using archtest::loadInto;
using archtest::slotsOf;

namespace {

// A block is a flag slot, a level, a round and two arrays of 32 words: 3 + 32 + 32 = 67.
constexpr int kBlockSlots = 67;
// Seven single values and the 32 assessed words come first, so block 1 starts at 39 + 67 = 106.
constexpr int kFirstBlockSlot = 7 + 32;

// Loads an "AutoLeveling" group with the given properties for one test.
struct LevelConfig : testing::Test {
  sbtest::TempDir dir;
  // Replaces the global configuration. It has to return void, because ASSERT_TRUE leaves the
  // function with a plain return.
  void useConfig(const std::string& props) {
    gConfigFile.unload();
    std::string path = dir.file("config.xml");
    sbtest::writeFile(path, "<?xml version=\"1.0\"?><Config>"
                            "<Item name=\"AutoLeveling\" nodeType=\"childNode\">"
                            "<Props nodeType=\"nodeProperty\">" + props + "</Props></Item></Config>");
    ASSERT_TRUE(gConfigFile.load(path.c_str()));
  }
  // The configuration outlives each test, so it is emptied here, or the next test would not start
  // from the built-in values.
  void TearDown() override { gConfigFile.unload(); }
};

TEST_F(LevelConfig, NewRecordSavesDefaultSlots) {
  ArchiveLevel level;
  std::vector<std::int32_t> want = {-1, -1, -1, 0, 0, 0, 255};
  // The remaining slots are zero: 7 + 32 + 16 * 67 + 1 = 1112.
  want.resize(1112, 0);
  EXPECT_EQ(slotsOf(level), want);  // 4448 bytes, the flag slot last
}

TEST_F(LevelConfig, SuggestedLevelsAndAccessFlagComeFromConfiguration) {
  // No configuration is loaded yet, so these are the built-in values.
  ArchiveLevel missing;
  EXPECT_FALSE(missing.mAccessEachActivity);
  EXPECT_TRUE(missing.IsAllActivityChecked());  // nothing to wait for
  EXPECT_EQ(missing.mKLevel, 3);

  useConfig(R"(<P name="bAccessEachActivity" type="bool" value="true"/>
               <P name="KLevel" type="int" value="2"/>
               <P name="PreKLevel" type="string" value="1"/>
               <P name="GreaterKLevel" type="int" value="1"/>)");
  std::string before = gConfigFile.getCurrentPath();
  ArchiveLevel level;
  EXPECT_TRUE(level.mAccessEachActivity);
  EXPECT_EQ(level.mKLevel, 2);
  EXPECT_EQ(level.mPreKLevel, 2);  // a text value is not an int
  EXPECT_EQ(level.mGreaterKLevel, 1);
  EXPECT_EQ(level.mEarlyPreKLevel, 1);
  // Constructing a record must leave the configuration's current path where the caller had it.
  EXPECT_EQ(gConfigFile.getCurrentPath(), before);
}

TEST_F(LevelConfig, AttachingGivesEachCurriculumOneBlockAndAFullRecordRefuses) {
  ArchiveLevel level;
  std::vector<FakeCurriculum> curricula(17);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(level.AttachActivityCurriculum(&curricula[i]), i);
  // Attaching again finds the block already held and returns its index; the curriculum is not told
  // its index a second time.
  EXPECT_EQ(level.AttachActivityCurriculum(&curricula[3]), 3);
  EXPECT_EQ(curricula[3].indexCalls, 1);
  // All sixteen blocks are taken, so the seventeenth is refused without a call and its index stays
  // -1.
  EXPECT_EQ(level.AttachActivityCurriculum(&curricula[16]), -1);
  EXPECT_EQ(curricula[16].archiveIndex, -1);
  EXPECT_EQ(curricula[16].indexCalls, 0);
  EXPECT_EQ(slotsOf(level).size(), 1112u);

  EXPECT_NE(level.GetActivityProgressBlock(15), nullptr);
  EXPECT_EQ(level.GetActivityProgressBlock(16), nullptr);
  EXPECT_EQ(level.GetActivityProgressBlock(-1), nullptr);
}

TEST_F(LevelConfig, LevellingWaitsForEveryAttachedActivity) {
  useConfig(R"(<P name="bAccessEachActivity" type="bool" value="true"/>)");
  ArchiveLevel level;
  FakeCurriculum a, b;
  EXPECT_TRUE(level.IsAllActivityChecked());  // free blocks never block
  level.AttachActivityCurriculum(&a);
  level.AttachActivityCurriculum(&b);
  level.SetActivityChecked(0);
  level.SetActivityChecked(5);   // a free block: no effect
  level.SetActivityChecked(99);  // out of range: no effect
  EXPECT_FALSE(level.IsAllActivityChecked());
  EXPECT_EQ(level.mActivityBlocks[5].checked, 0);
  level.SetActivityChecked(1);
  EXPECT_TRUE(level.IsAllActivityChecked());
  level.ClearActivityChecked();
  EXPECT_FALSE(level.IsAllActivityChecked());
}

TEST_F(LevelConfig, AttachedBlocksSaveTheCurriculumsLiveProgress) {
  ArchiveLevel level;
  FakeCurriculum live;
  live.level = 3;
  live.round = 2;
  live.done[0] = 0x5;
  live.correct[31] = 0x80000000u;
  level.mActivityBlocks[1].level = 1;  // a stale copy in a free block
  level.mActivityBlocks[1].doneBits[4] = 9;
  level.AttachActivityCurriculum(&live);
  level.SetActivityChecked(0);
  level.mActivityBlocks[0].round = 7;  // the stored copy differs: not what is saved

  std::vector<std::int32_t> s = slotsOf(level);
  const std::int32_t* b0 = &s[kFirstBlockSlot];
  EXPECT_EQ(b0[0], 1);
  EXPECT_EQ(b0[1], 3);
  EXPECT_EQ(b0[2], 2);
  EXPECT_EQ(b0[3], 0x5);
  // Index 3 + 32 + 31 = 66 is the last correct word and the block's final slot.
  EXPECT_EQ((std::uint32_t)b0[3 + 32 + 31], 0x80000000u);
  const std::int32_t* b1 = b0 + kBlockSlots;
  EXPECT_EQ(b1[1], 1);
  EXPECT_EQ(b1[3 + 4], 9);
  EXPECT_EQ(level.mActivityBlocks[0].round, 7);  // saving does not touch the copy
}

TEST_F(LevelConfig, RoundTripAndCutAfterAssessedWords) {
  ArchiveLevel saved;
  saved.mTitleLevel = 2;
  saved.mReadLevel = 3;
  saved.mPreviousTitleLevel = 1;
  saved.mLevelingAnswered = 5;
  saved.mLevelingCorrect = 4;
  saved.mLevelingWrong = 1;
  saved.mUserGrade = 0;
  saved.mAssessedQuestions[2] = 0xF0;
  saved.mActivityBlocks[15].checked = 1;
  saved.mActivityBlocks[15].round = 4;
  saved.mActivityBlocks[15].correctBits[0] = 3;
  saved.mLevelingOccured = true;
  std::string bytes = archtest::bytesOf(saved);

  ArchiveLevel full;
  FakeCurriculum attached;
  full.AttachActivityCurriculum(&attached);
  bool ok = false;
  loadInto(full, bytes, &ok);
  EXPECT_TRUE(ok);
  full.mActivityBlocks[0].curricula = nullptr;  // compare stored copies only
  EXPECT_EQ(slotsOf(full), slotsOf(saved));
  EXPECT_EQ(attached.indexCalls, 1);

  ArchiveLevel cut;
  // Round 8 differs from the file's 4, so a read past the cut would show. The data ends at 39 * 4
  // + 3 = 159 bytes, inside the first slot of block 0.
  cut.mActivityBlocks[15].round = 8;
  cut.mLevelingOccured = true;
  // A last partial slot is not read either.
  loadInto(cut, bytes.substr(0, kFirstBlockSlot * 4 + 3), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(cut.mTitleLevel, 2);
  EXPECT_EQ(cut.mAssessedQuestions[2], 0xF0u);
  EXPECT_EQ(cut.mActivityBlocks[15].round, 8);
  EXPECT_EQ(cut.mActivityBlocks[15].checked, 0);
  EXPECT_TRUE(cut.mLevelingOccured);
}

TEST_F(LevelConfig, FlagsAreReadFromTheSlotsFirstByte) {
  ArchiveLevel level;
  std::vector<std::int32_t> s = slotsOf(level);
  s[kFirstBlockSlot] = 0x100;  // only upper bytes set: the flag byte is 0
  // 0x201 has a low byte of 1, so it loads as true.
  s.back() = 0x201;
  loadInto(level, archtest::bytesFromSlots(s));
  EXPECT_EQ(level.mActivityBlocks[0].checked, 0);
  EXPECT_TRUE(level.mLevelingOccured);
}

TEST_F(LevelConfig, ResetKeepsCountersAndAttachesCurriculaAgain) {
  ArchiveLevel level;
  FakeCurriculum a, b;
  level.AttachActivityCurriculum(&a);
  level.AttachActivityCurriculum(&b);
  level.SetActivityChecked(1);
  level.mTitleLevel = 2;
  level.mLevelingAnswered = 6;
  level.mAssessedQuestions[0] = 1;
  level.mActivityBlocks[1].doneBits[0] = 7;
  level.MarkLevelingOccured(true);

  useConfig(R"(<P name="EarlyPreKLevel" type="int" value="2"/>)");
  // ResetAll reads the configuration again, so the new EarlyPreKLevel of 2 replaces the built-in
  // 1.
  level.ResetAll();
  EXPECT_EQ(level.mTitleLevel, -1);
  EXPECT_EQ(level.mLevelingAnswered, 6);
  EXPECT_EQ(level.mAssessedQuestions[0], 0u);
  EXPECT_FALSE(level.IsLevelingOccured());
  EXPECT_EQ(level.mEarlyPreKLevel, 2);
  EXPECT_EQ(level.mActivityBlocks[1].checked, 0);
  EXPECT_EQ(level.mActivityBlocks[1].doneBits[0], 0u);
  // Still attached at the same blocks, so their progress is still saved.
  EXPECT_EQ(level.mActivityBlocks[0].curricula, &a);
  EXPECT_EQ(level.mActivityBlocks[1].curricula, &b);
  EXPECT_EQ(b.archiveIndex, 1);
  b.round = 5;
  // Slot 39 + 67 + 2 = 108 is the round of block 1, taken from the live curriculum.
  EXPECT_EQ(slotsOf(level)[kFirstBlockSlot + kBlockSlots + 2], 5);
  FakeCurriculum c;
  // Attaching again must not use up blocks: 0 and 1 are held, so the next free one is 2.
  EXPECT_EQ(level.AttachActivityCurriculum(&c), 2);
}

}  // namespace
