// The seed corpora of the save-file fuzz targets are written by the records'
// own writers. This test builds them again and compares them with the files in
// tests/fuzz/archive_*/corpus, so a change of layout cannot leave stale seeds;
// with SB_WRITE_CORPUS=1 it rewrites those files instead.
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "UserArchive/ArchiveTutorial.h"
#include "UserArchive/PlayerProfile.h"

#include "AchievementFixture.h"
#include "ArchiveTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using Seeds = std::map<std::string, std::string>;  // file name -> bytes

// Overwrites whatever clue the record starts with, so the seed bytes are the same on every run.
// The two fields agree: index 3 and its bit, 1u << 3 = 8. The argument is returned so the call can
// be nested in another.
ArchiveReadingPath* fixedClue(ArchiveReadingPath* path) {
  path->mStoryClueIndex = 3;
  path->mUsedClues = 1u << 3;
  return path;
}

// The levelling counts add up: 4 answered is 3 correct plus 1 wrong. Blocks 0 and 3 are filled and
// the ones between keep their defaults.
void fillLevel(ArchiveLevel& level) {
  level.mTitleLevel = 2;
  level.mReadLevel = 2;
  level.mPreviousTitleLevel = 1;
  level.mLevelingAnswered = 4;
  level.mLevelingCorrect = 3;
  level.mLevelingWrong = 1;
  level.mAssessedQuestions[0] = 0x11;
  level.mActivityBlocks[0] = {1, 2, 1, {{0x7}}, {{0x5}}, nullptr};
  // The bit is in the second element of both arrays, so a layout that drops or swaps elements
  // changes the seed.
  level.mActivityBlocks[3] = {0, 3, 0, {{0, 0x100}}, {{0, 0x100}}, nullptr};
  level.mLevelingOccured = true;
}

// Words and indicators are appended, so a second call on the same record would store them twice.
// The mini-game lists run in parallel, three entries each; the middle one is 0 with an empty name,
// which puts a zero-length string between two real ones.
void fillMess(ArchiveMess& mess) {
  mess.mLastSpread = 2;
  mess.mLastPage = 1;
  mess.mMiniGamePlayed = {1, 0, 1};
  mess.mMiniGameName = {"draw", "", "robot"};
  mess.mCurrentMiniGame = 2;
  mess.mValues = {0, 0, 0, 0, 0, 1};
  mess.mWords.push_back(PLBWord{"", "apple", false});
  mess.mWords.push_back(PLBWord{"", "kite", false});
  mess.mStrings = {{"colour", "blue"}, {"pet", "fox"}};
  mess.mIndicators.push_back(IndicatorMess{1, 2});
  mess.mIndicators.push_back(IndicatorMess{4, 0});
}

void fillPath(ArchiveReadingPath& path) {
  path.mBranchEnabled = true;
  const int alternatives[] = {5, 6, 7};
  // The 3 is the length of alternatives and has to change with it; 6 is one of its entries.
  path.pushBranchSelectionInfo(4, 6, 3, alternatives);
  // Gives spread 4 the two pages, 0 and 1, that are marked visited below.
  for (int s = 0; s < 8; ++s) path.mSpreadPages[s].pageCount = 2;
  path.setPageVisited(4, 0);
  path.setPageVisited(4, 1);
  path.setMinigameChoiceId(1, 2);
}

// Builds one target's files in memory. An unknown target matches no branch and gives an empty map,
// which the test rejects.
Seeds buildSeeds(const std::string& target) {
  Seeds seeds;
  testing::internal::CaptureStdout();  // the reading path prints its clue
  if (target == "archive_level") {
    ArchiveLevel empty, filled;
    fillLevel(filled);
    seeds["default.bin"] = archtest::bytesOf(empty);
    seeds["progress.bin"] = archtest::bytesOf(filled);
    // A default level record takes 4448 bytes, so a reader runs out of input early in this one.
    // The cut is a fixed offset and does not follow a change of layout.
    seeds["cut_in_block.bin"] = archtest::bytesOf(filled).substr(0, 200);
  } else if (target == "archive_achievement") {
    ArchiveAchievement empty, used;
    archtest::configureSampleAchievements(used);
    used.checkAchievement(1, "Kite");
    used.checkAchievement(2, "3-25");
    used.checkAchievement(3, "1-1");
    used.setAchievementContentIntValue(1, "stars", 3);
    used.setAchievementContentBoolValue(1, "seen", true);
    used.setAchievementContentRealValue(2, "best", 2.5);
    used.setAchievementContentStringValue(4, "who", "fox");
    used.UnlockAchievement(4);
    seeds["default.bin"] = archtest::bytesOf(empty);
    seeds["progress.bin"] = archtest::bytesOf(used);
    // The same entries without the unlocked flag, as older files have them.
    ArchiveAchievement older;
    archtest::configureSampleAchievements(older);
    older.checkAchievement(1, "Kite");
    seeds["older_layout.bin"] = archtest::olderLayoutOf(older);
  } else if (target == "archive_mess") {
    ArchiveMess empty, filled;
    fillMess(filled);
    seeds["default.bin"] = archtest::bytesOf(empty);
    seeds["lists.bin"] = archtest::bytesOf(filled);
  } else if (target == "archive_tutorial") {
    ArchiveTutorial empty, seen;
    // Each tutorial is one bit: 0 and 11 give 0x801, saved as the bytes 01 08 00 00.
    seen.SetTutorialChecked(0);
    seen.SetTutorialChecked(11);
    seeds["default.bin"] = archtest::bytesOf(empty);
    seeds["seen.bin"] = archtest::bytesOf(seen);
  } else if (target == "archive_reading_path") {
    ArchiveReadingPath empty, branched;
    fixedClue(&empty);
    fillPath(*fixedClue(&branched));
    seeds["default.bin"] = archtest::bytesOf(empty);
    seeds["branched.bin"] = archtest::bytesOf(branched);
  } else if (target == "archive_profile") {
    sbtest::TempDir dir;
    PlayerProfile profile(dir.file("Book.dat"));
    // Looking a record up creates it, so even the calls whose result is dropped decide what the
    // file holds.
    profile.data_of<ArchiveLevel>();
    archtest::configureSampleAchievements(*profile.data_of<ArchiveAchievement>());
    profile.data_of<ArchiveMess>();
    profile.data_of<ArchiveTutorial>();
    fixedClue(profile.data_of<ArchiveReadingPath>());
    profile.setMagic(PlayerProfile::kTitleMagic);
    profile.setVersion(PlayerProfile::kTitleVersion);
    profile.save();
    std::string fresh = sbtest::readFile(profile.path());
    seeds["new_player.dat"] = fresh;
    // Four bytes of magic and four of version, with no record after them.
    seeds["header_only.dat"] = fresh.substr(0, 8);
    // Fills the same profile further; the fresh bytes were copied out before this, so
    // new_player.dat keeps the defaults.
    fillLevel(*profile.data_of<ArchiveLevel>());
    fillMess(*profile.data_of<ArchiveMess>());
    profile.data_of<ArchiveAchievement>()->checkAchievement(2, "3-12");
    profile.data_of<ArchiveTutorial>()->SetTutorialChecked(5);
    fillPath(*profile.data_of<ArchiveReadingPath>());
    profile.save();
    seeds["played.dat"] = sbtest::readFile(profile.path());
  }
  // Ends the capture begun at the top. GoogleTest allows one stdout capture at a time, so a return
  // from inside a branch would break the next call.
  testing::internal::GetCapturedStdout();
  return seeds;
}

TEST(ArchiveFuzzSeeds, CorporaAreWhatTheWritersWriteNow) {
  // Each name selects a branch of buildSeeds and also the corpus to compare, so a new target needs
  // both.
  for (const char* target :
       {"archive_profile", "archive_level", "archive_achievement", "archive_mess", "archive_tutorial",
        "archive_reading_path"}) {
    Seeds seeds = buildSeeds(target);
    ASSERT_FALSE(seeds.empty()) << target;
    sbtest::checkCorpus(target, {seeds.begin(), seeds.end()});
  }
}

}  // namespace
