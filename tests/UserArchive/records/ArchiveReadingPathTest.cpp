/*
 * Tests the record of a reader's way through the spreads: clue choice, visited pages, branch
 * choices, mini-game choices and the saved form. Constructing a record draws a clue and prints it,
 * so records come from makePath, which swallows the output. Visiting pages sets bits per spread,
 * and a completed spread gets its bit in mVisitedSpreads, which stepping back through the spreads
 * relies on. Branch choices are recorded only while mBranchEnabled is on, and that switch has to
 * be set again after a load.
 */
#include "UserArchive/ArchiveReadingPath.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using archtest::loadInto;
using archtest::slotsOf;

namespace {

// Must not be called while stdout is already being captured, as GoogleTest allows one capture at a
// time.
ArchiveReadingPath makePath() {
  testing::internal::CaptureStdout();  // the clue choice is printed
  ArchiveReadingPath path;
  testing::internal::GetCapturedStdout();
  return path;
}

TEST(ArchiveReadingPath, NewRecordSavesItsDefaultLayout) {
  ArchiveReadingPath path = makePath();
  // Three words and 16 spreads of two words each make the first 35 slots.
  std::vector<std::int32_t> want(35, 0);
  want.push_back(path.mStoryClueIndex);
  want.push_back(0);
  // A branch entry is seven slots: spread, chosen spread, alternative count and four alternatives
  // at -1. With 8 choice slots and the used-clue word the record has 35 + 2 + 32 * 7 + 8 + 1 =
  // 270.
  for (int e = 0; e < 32; ++e) want.insert(want.end(), {0, 0, 0, -1, -1, -1, -1});
  want.resize(want.size() + 8, 0);
  want.push_back((std::int32_t)(1u << path.mStoryClueIndex));
  EXPECT_EQ(slotsOf(path), want);
  EXPECT_EQ(want.size(), 270u);
}

TEST(ArchiveReadingPath, ClueChoiceUsesUnusedCluesThenStartsOver) {
  ArchiveReadingPath path = makePath();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::srand(seed);
    // Bits 0 to 6 are used, so clue 7 is the one left and the seed can't matter.
    path.mUsedClues = 0x7F;
    testing::internal::CaptureStdout();
    path.decideCurStoryClueIndex();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Clue Index: 7");
    EXPECT_EQ(path.mUsedClues, 0xFFu);

    testing::internal::CaptureStdout();
    path.decideCurStoryClueIndex();  // all used: start over with clues 0..6
    testing::internal::GetCapturedStdout();
    EXPECT_LT(path.mStoryClueIndex, 7);
    EXPECT_EQ(path.mUsedClues, 1u << path.mStoryClueIndex);

    // 0x5A marks clues 1, 3, 4 and 6 as used; of 0, 2, 5 and 7 the last is held back, so the
    // result is 0, 2 or 5.
    path.mUsedClues = 0x5A;
    testing::internal::CaptureStdout();
    path.decideCurStoryClueIndex();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0x5Au & (1u << path.mStoryClueIndex), 0u) << "reused clue " << path.mStoryClueIndex;
    EXPECT_NE(path.mStoryClueIndex, 7);  // the last unused one only when it is alone
  }
}

TEST(ArchiveReadingPath, SpreadCompletesWhenAllItsPagesWereVisited) {
  ArchiveReadingPath path = makePath();
  path.mSpreadPages[2].pageCount = 3;
  path.setPageVisited(2, 0);
  path.setPageVisited(2, 2);
  // The visited bits are 101 and three pages need 111.
  EXPECT_FALSE(path.checkIfSpreadVisited(2));
  path.setPageVisited(2, 1);
  EXPECT_EQ(path.mVisitedSpreads, 1u << 2);

  path.mSpreadPages[3].pageCount = 0;  // never completes
  path.setPageVisited(3, 0);
  EXPECT_FALSE(path.checkIfSpreadVisited(3));
  path.mSpreadPages[4].pageCount = -1;  // counts as complete
  EXPECT_TRUE(path.checkIfSpreadVisited(4));
  path.mSpreadPages[5].pageCount = 40;  // more pages than bits: all 32 needed
  for (int p = 0; p < 32; ++p) path.setPageVisited(5, p);
  EXPECT_TRUE(path.checkIfSpreadVisited(5));

  for (auto [spread, page] : {std::pair{-1, 0}, {16, 0}, {2, -1}, {2, 32}}) path.setPageVisited(spread, page);
  EXPECT_FALSE(path.checkIfSpreadVisited(16));
  // checkIfSpreadVisited also stores the bit, which is how spread 4 gets in without a visited
  // page.
  EXPECT_EQ(path.mVisitedSpreads, (1u << 2) | (1u << 4) | (1u << 5));
}

TEST(ArchiveReadingPath, BranchQueriesFollowTheChoicesMade) {
  ArchiveReadingPath path = makePath();
  const int alternatives[] = {5, 6, 7};
  path.pushBranchSelectionInfo(4, 6, 3, alternatives);  // disabled: ignored
  EXPECT_EQ(path.mBranchCount, 0);
  EXPECT_EQ(path.getNextSpreadId(3), 4);
  EXPECT_EQ(path.getPreviousSpreadId(0), -1);
  EXPECT_FALSE(path.hasBranchPopupOnSpread(4));

  path.mBranchEnabled = true;
  path.pushBranchSelectionInfo(4, 6, 3, alternatives);
  EXPECT_EQ(path.getNextSpreadId(4), 6);
  // Spread 6 is an alternative, so the way on leads past 5, 6 and 7 to 8.
  EXPECT_EQ(path.getNextSpreadId(6), 8);
  EXPECT_EQ(path.getNextSpreadId(3), 4);
  EXPECT_EQ(path.getBranchSelectSpreadId(4), 6);
  EXPECT_EQ(path.getBranchSelectSpreadId(3), -1);
  EXPECT_TRUE(path.hasBranchPopupOnSpread(4));

  for (int s : {4, 5, 6, 7}) path.mSpreadPages[s].pageCount = 1;
  path.setPageVisited(5, 0);
  path.setPageVisited(7, 0);
  path.mMarkedSpreads = 1u << 5;
  path.setPageVisited(4, 0);
  // Spread 5 is visited and closer, but it is an alternative that was not chosen, so the step back
  // from 6 goes to the branching spread 4.
  EXPECT_EQ(path.getPreviousSpreadId(6), 4);
  path.setPageVisited(6, 0);  // completing 6 forgets the other alternatives
  EXPECT_EQ(path.mVisitedSpreads, (1u << 4) | (1u << 6));
  EXPECT_EQ(path.mMarkedSpreads, 0u);
  EXPECT_EQ(path.mSpreadPages[5].visitedPages, 0u);
  EXPECT_EQ(path.mSpreadPages[7].visitedPages, 0u);
  EXPECT_EQ(path.getPreviousSpreadId(9), 6);  // the nearest earlier completed spread
  EXPECT_EQ(path.getPreviousSpreadId(2), -1);

  // The same spread again replaces its entry; further entries stop at 32.
  const int two[] = {8, 9};
  path.pushBranchSelectionInfo(4, 8, 2, two);
  EXPECT_EQ(path.mBranchCount, 1);
  EXPECT_EQ(path.getNextSpreadId(4), 8);
  // Forty more entries are offered for the 31 free places; with a count of 0 there is no list to
  // pass.
  for (int s = 100; s < 140; ++s) path.pushBranchSelectionInfo(s, s + 1, 0, nullptr);
  EXPECT_EQ(path.mBranchCount, 32);
}

TEST(ArchiveReadingPath, ChoiceSlotsOutsideTheRangeAreIgnored) {
  ArchiveReadingPath path = makePath();
  path.setMinigameChoiceId(7, 3);
  path.setMinigameChoiceId(8, 4);
  path.setMinigameChoiceId(-1, 4);
  path.setMinigameChoiceIdForce(9, 5);
  EXPECT_EQ(path.mMinigameChoices[7], 3);
  EXPECT_EQ(slotsOf(path).size(), 270u);
}

TEST(ArchiveReadingPath, LoadKeepsTheSavedClueAndClampsCountsFromTheFile) {
  ArchiveReadingPath saved = makePath();
  saved.mBranchEnabled = true;
  const int alternatives[] = {1, 2};
  saved.pushBranchSelectionInfo(0, 1, 2, alternatives);
  saved.mSpreadPages[15] = {2, 3};
  saved.mUsedClues = 0xF0;
  saved.mStoryClueIndex = 6;
  std::string bytes = archtest::bytesOf(saved);

  ArchiveReadingPath loaded = makePath();
  loadInto(loaded, bytes);
  EXPECT_EQ(loaded.mStoryClueIndex, 6);
  EXPECT_EQ(loaded.mUsedClues, 0xF0u);
  EXPECT_FALSE(loaded.mBranchEnabled);  // not saved
  EXPECT_EQ(archtest::bytesOf(loaded), bytes);

  // Counts and indexes a damaged file gives stay inside the arrays.
  std::vector<std::int32_t> s = slotsOf(saved);
  s[35] = 99;           // clue
  s[36] = 1000;         // branch count
  s[37] = 40;           // entry 0: spread
  s[39] = 0x7FFFFFFF;   // entry 0: alternative count
  s[40] = 0x7FFFFFFF;   // an alternative far outside the spreads
  ArchiveReadingPath damaged = makePath();
  int clue = damaged.mStoryClueIndex;
  loadInto(damaged, archtest::bytesFromSlots(s));
  EXPECT_EQ(damaged.mStoryClueIndex, clue);
  EXPECT_EQ(damaged.mBranchCount, 32);
  EXPECT_EQ(damaged.mBranches[0].alternativeCount, 4);
  damaged.mBranchEnabled = true;
  damaged.mSpreadPages[0].pageCount = -1;
  // The range covers negatives, spreads 16 to 31 that fit a word but not the page array, and 32
  // upwards, where shifting a 32-bit word would be undefined.
  for (int spread = -2; spread < 40; ++spread) {
    damaged.getNextSpreadId(spread);
    damaged.getPreviousSpreadId(spread);
    damaged.checkIfSpreadVisited(spread);  // no shift or index leaves its word or array
  }
  // Spread 0 completes through its count of -1, and spread 15 through page bits 11 for its two
  // pages.
  EXPECT_EQ(damaged.mVisitedSpreads, (1u << 0) | (1u << 15));
  EXPECT_EQ(damaged.getNextSpreadId(2), 0x7FFFFFFF);  // past the last alternative, saturated
}

TEST(ArchiveReadingPath, ASpreadsTwoPageWordsAreReadTogetherOrNotAtAll) {
  ArchiveReadingPath saved = makePath();
  saved.mSpreadPages[0] = {3, 5};
  std::string bytes = archtest::bytesOf(saved);
  ArchiveReadingPath loaded = makePath();
  loaded.mSpreadPages[0] = {9, 9};
  // 3 * 4 + 4 = 16 bytes end between the two words; the count of 3 on its own must not replace the
  // 9.
  loadInto(loaded, bytes.substr(0, 3 * 4 + 4));  // only spread 0's page count
  EXPECT_EQ(loaded.mSpreadPages[0].pageCount, 9);
  EXPECT_EQ(loaded.mSpreadPages[0].visitedPages, 9u);
}

}  // namespace
