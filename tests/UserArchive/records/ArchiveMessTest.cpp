/*
 * Saves records to bytes and loads them into fresh, used and shortened targets to fix a
 * variable-length layout. Texts and lists carry a length or count, so positions after the first
 * text depend on the contents; slots are indexed only in records whose mini-game names are empty.
 * Loading appends to lists, overwrites matching map entries and stops quietly where the data ends,
 * leaving later fields as they were.
 */
#include "UserArchive/ArchiveMess.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

using archtest::bytesOf;
using archtest::loadInto;
using archtest::slotsOf;

namespace {

TEST(ArchiveMess, NewRecordSavesTheHundredDefaultBytes) {
  ArchiveMess mess;
  // Slots 14 to 19 are the six values at -1, slot 20 is the word count and slot 23 the spare
  // value; empty texts and lists save as a bare 0.
  std::vector<std::int32_t> want = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
                                    -1, -1, -1, -1, -1, -1, 0, 0, 0, -1, 0};
  EXPECT_EQ(slotsOf(mess), want);
}

// Fills the caller's object and returns a reference to it, so the call can stand inside bytesOf.
ArchiveMess& filled(ArchiveMess& m) {
  m.mLastSpread = 2;
  m.mLastPage = 1;
  m.mLastPageFlag = 1;
  m.mSpareValue = 77;
  m.mFlags = {1, 0, 1, 0};
  m.mMiniGamePlayed = {0, 1, 0};
  m.mMiniGameName = {"", "robot", "paint!"};
  m.mCurrentMiniGame = 1;
  m.mSpareFlag = 1;
  m.mValues = {1, 2, 3, 4, 0, 1};
  m.mWords.push_back(PLBWord{"first", "cat", false});
  m.mWords.push_back(PLBWord{"", "giraffe", true});
  m.mStrings = {{"b", "two"}, {"a", ""}};
  m.mIndicators.push_back(IndicatorMess{3, 4});
  return m;
}

TEST(ArchiveMess, RoundTripAppendsListsAndReplacesMapEntries) {
  ArchiveMess saved;
  std::string bytes = bytesOf(filled(saved));

  ArchiveMess loaded;
  loaded.mWords.push_back(PLBWord{"", "old", true});
  loaded.mStrings = {{"a", "replaced"}, {"z", "kept"}};
  bool ok = false;
  loadInto(loaded, bytes, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(loaded.mWords.size(), 3u);
  auto w = loaded.mWords.begin();
  EXPECT_EQ((++w)->m_name, "cat");
  EXPECT_EQ(w->m_sequence, "");  // the first text is not saved
  EXPECT_FALSE(w->m_locked);
  EXPECT_EQ((++w)->m_name, "giraffe");
  EXPECT_TRUE(w->m_locked);
  EXPECT_EQ(loaded.mStrings.at("a"), "");
  EXPECT_EQ(loaded.mStrings.at("z"), "kept");
  ASSERT_EQ(loaded.mIndicators.size(), 1u);
  EXPECT_EQ(loaded.mIndicators.front().second, 4);
  EXPECT_EQ(loaded.mMiniGameName[2], "paint!");
  EXPECT_EQ(loaded.mValues[5], 1);
  EXPECT_EQ(loaded.mSpareValue, 77);
  EXPECT_EQ(loaded.mLastPageFlag, 1);
  EXPECT_TRUE(loaded.IsCurrentMiniGamePlayed());
  EXPECT_TRUE(loaded.HasResumePosition());

  // A fresh record saves what it loaded byte for byte.
  ArchiveMess again;
  // The target has to be new: lists append, so a record that already held words would save more
  // than bytes contains.
  loadInto(again, bytes);
  EXPECT_EQ(bytesOf(again), bytes);
}

TEST(ArchiveMess, FileEndingAfterTheValuesKeepsTheRestAsConstructed) {
  ArchiveMess saved;
  std::string bytes = bytesOf(filled(saved));
  // Items 1..7: 2 + 4 + (1 + 1) + (1 + 3) + (1 + 3) + 1 + 1 + 6 slots.
  ArchiveMess cut;
  // In the sum, each 3 is a length slot plus two slots of padded text, for robot and for paint!.
  loadInto(cut, bytes.substr(0, 24 * 4));
  EXPECT_EQ(cut.mLastPage, 1);
  EXPECT_EQ(cut.mMiniGameName[1], "robot");
  EXPECT_EQ(cut.mValues[4], 0);
  EXPECT_TRUE(cut.mWords.empty());
  EXPECT_TRUE(cut.mStrings.empty());
  EXPECT_EQ(cut.mLastPageFlag, 0);
  EXPECT_EQ(cut.mSpareValue, -1);
  EXPECT_TRUE(cut.mIndicators.empty());
}

TEST(ArchiveMess, ListCountsBeyondTheDataReadOnlyWhatIsThere) {
  ArchiveMess saved;
  saved.mWords.push_back(PLBWord{"", "owl", true});
  std::vector<std::int32_t> s = slotsOf(saved);
  s[20] = 0x7FFFFFFF;  // the word count
  ArchiveMess loaded;
  loadInto(loaded, archtest::bytesFromSlots(s));
  // No more words than the 7 remaining slots can hold, the real one first.
  ASSERT_GE(loaded.mWords.size(), 1u);
  // Each word takes at least a length and a flag slot, so 7 / 2 gives 3 at most.
  EXPECT_LE(loaded.mWords.size(), 3u);
  EXPECT_EQ(loaded.mWords.front().m_name, "owl");

  // A word whose length runs past the end ends the record there.
  std::vector<std::int32_t> t = slotsOf(saved);
  // Slot 21 is the length of owl, directly after the count.
  t[21] = 1000;
  ArchiveMess broken;
  bool ok = false;
  loadInto(broken, archtest::bytesFromSlots(t), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(broken.mWords.empty());
  EXPECT_EQ(broken.mSpareValue, -1);
}

TEST(ArchiveMess, CurrentMiniGameOutsideTheSlotsWasNotPlayed) {
  ArchiveMess mess;
  mess.mMiniGamePlayed = {1, 1, 1};
  // The slots are 0 to 2 and all are marked played, so only the range check can give false.
  for (int slot : {-1, 3, 1000}) {
    mess.mCurrentMiniGame = slot;
    EXPECT_FALSE(mess.IsCurrentMiniGamePlayed()) << slot;
  }
  EXPECT_FALSE(mess.HasResumePosition());
}

}  // namespace
