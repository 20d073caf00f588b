// The stage context: the reading position and what is derived from it, the
// player's paths, the usage-log records as the host writes them, and the one
// save of all progress.
#include "../support/ReadingBook.h"

#include "IStage/ISCore.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"
#include "UserArchive/StageArchiveLink.h"
#include "support/TestSupport.h"

#include "deviceplatform/HostSession.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/Qrm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Lines = std::vector<std::string>;

// Each test gets a new sandbox and a new book, so files and recorded calls never carry over from
// one test to the next. The tests set the reading position on `book` and read back from
// `book.calls`, in order, what the stage functions asked of it.
struct CoreTest : testing::Test {
  sbtest::HostSandbox sandbox;
  stagetest::ReadingBook book;

  // The usage-log lines so far, without their time stamps.
  static Lines records() {
    std::istringstream in(sbtest::readFile(CLogFile::Path()));
    Lines lines;
    // Cuts up to and including the first space, so "123 title GameExit" gives "title GameExit". A
    // line without a space is kept whole, because npos + 1 wraps to 0.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
};

TEST_F(CoreTest, PositionStringsAndBadges) {
  book.spread = 2;
  book.page = 0;
  EXPECT_EQ(ISCore_GetSpreadIndex(), 2);
  // The page index counts from 0 but the page id from 1: spread 2 with page 0 gives id 1, and so
  // "2_1" in the strings built from them.
  EXPECT_EQ(ISCore_GetPageId(), 1);
  EXPECT_EQ(ISCore_GetSpreadPageString(), "2_1");
  EXPECT_EQ(ISCore_GetAudioNameBySpread(), "2_1.wav");
  ISCore_AchievementCheckAccessStory();
  for (int mode : {0, 1, 2}) {
    book.readMode = mode;
    ISCore_AchievementCheckTUVI();
  }
  // Four checks ran, but only these three badge calls may result, in this order. The comparison is
  // of the whole list, so an extra badge in one of the modes fails it too.
  EXPECT_EQ(book.calls, (Lines{"badge 3 2", "badge 1 2-1", "badge 18 2-1"}));
}

TEST_F(CoreTest, PlayerAndPaths) {
  EXPECT_EQ(ISCore_GetPlayerId(), 7u);
  Qrm::CPlayerProfile profile(7);
  profile.SetGrade(3);
  // The grade has to be on disk under player 7, the current player, before it is asked for below.
  ASSERT_TRUE(profile.Save());
  EXPECT_EQ(ISCore_GetPlayerProfileGrade(), 3);
  EXPECT_EQ(ISCore_GetAudioPathByPlatform(), sandbox.data.path() + "7/TestPackage/RecordAudios/");
  EXPECT_EQ(ISCore_GetGlobalBookArchivePathWithName(), sandbox.data.path() + "7/BookApp/GlobalBook.dat");
}

TEST_F(CoreTest, UsageLogRecordsGoThroughTheHostLog) {
  // The first three values come back in the TitleStart record checked at the end; the Tag line has
  // no part in it.
  sbtest::writeFile(sandbox.title.file("MetaInfo.txt"),
                    "ProductId 4711\nPartNumber 31-0042-000\nPackageVersion 1.2.0.0\nTag Locale US\n");
  CaptureStdout();
  // Before the book opens the log, records are dropped without harm.
  ISCore_LogTitleStart();
  ISCore_LogQuestion(eAnswer_Wrong, 1, "p", "a", 0);
  EXPECT_TRUE(records().empty());

  ISCore_CreateLogging();
  Logging* first = ISCore_GetLogging();
  ASSERT_NE(first, nullptr);
  // Set before the second create and seen only in the very last record, as reason=6. That is how
  // the test knows the pending reason survived.
  ISCore_LogSetTitleExitReason(TitleExitReason(6));
  ISCore_CreateLogging();  // keeps the object and the pending reason
  EXPECT_EQ(ISCore_GetLogging(), first);

  ISCore_LogTitleStart();
  ISCore_LogGameStart("Book");
  ISCore_LogGameAreaStart("Spread3");
  ISCore_LogActivityStart("WordBuilder", "play", "2");
  // The reason and the score wait for the next activity exit and are used up by it: the first exit
  // writes 80 and 4, the second falls back to 0 and 1.
  ISCore_LogSetActivityExitReason(ActivityExitReason(4));
  ISCore_LogSetActivityExitScore(80);
  ISCore_LogCyoStart("cyo1", "b");
  ISCore_LogCyoExit("cyo1", "b");
  // Without a time, a half-correct answer is logged as a plain WrongAnswer; the timed kind below
  // has a record of its own, with time=700.
  ISCore_LogQuestion(eAnswer_SemiCorrect, 5, "q", "cat", 0);
  ISCore_LogQuestion(eAnswer_SemiCorrectTimed, 5, "q", "cat", 700);
  ISCore_LogHintRequest(12, "p=1");
  ISCore_LogActivityExit();
  ISCore_LogActivityStart("WordBuilder", "play", "2");
  ISCore_LogActivityExit();  // no new reason or score: 1 and 0
  ISCore_LogLevelUp("B");
  ISCore_LogLevelDown("A");
  ISCore_LogTutorialStart("t1");
  ISCore_LogTutorialExit();
  ISCore_LogAchievementEarned(9, false);
  ISCore_LogGameAreaExit();
  ISCore_LogGameExit();
  ISCore_LogTitleExit();
  ISCore_DestroyLogging();
  EXPECT_EQ(ISCore_GetLogging(), nullptr);
  ISCore_LogTitleStart();  // after the book's exit: dropped
  GetCapturedStdout();

  const Lines all = records();
  // One record for each start, exit and event logged while the log was open. The setters write
  // none, nor do the calls before the log was created or after it was destroyed.
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0], "title TitleStart productId=4711 partNumber=\"31-0042-000\" packageVersion=\"1.2.0.0\" flag=1");
  EXPECT_EQ(Lines(all.begin() + 1, all.end()),
            (Lines{"title GameStart id=\"Book\"",
                   "title GameAreaStart id=\"Spread3\"",
                   "title ActivityStart activity=\"WordBuilder\" mode=\"play\" level=\"2\"",
                   "app CyoStart id=\"cyo1\" sublevel=\"b\"",
                   "app CyoExit id=\"cyo1\" sublevel=\"b\"",
                   "app WrongAnswer questionID=5 params=\"q\" answer=\"cat\"",
                   "app SemiCorrectAnswerTimed questionID=5 params=\"q\" answer=\"cat\" time=700",
                   "app HintRequest questionID=12 params=\"p=1\"",
                   "title ActivityExit score=80 reason=4",
                   "title ActivityStart activity=\"WordBuilder\" mode=\"play\" level=\"2\"",
                   "title ActivityExit score=0 reason=1",
                   "app LevelUp newLevel=\"B\"",
                   "app LevelDown newLevel=\"A\"",
                   "app TutorialStart id=\"t1\"",
                   "app TutorialExit",
                   "app AchievementEarned id=9",
                   "title GameAreaExit",
                   "title GameExit",
                   "title TitleExit reason=6"}));
}

TEST_F(CoreTest, SaveAllWritesThePositionAndTheFileAtomically) {
  const std::string path = sandbox.data.file("Book.dat");
  PlayerProfile profile(path);
  StageArchiveLink link(&profile);
  IStage::ISSetPlayerArchive(&link);
  PageResource page;
  page.m_savedFlag = true;
  book.spread = 4;
  book.page = 1;
  book.currentPage = &page;

  // Player 3 is never saved, not even the words or the levelling.
  host::Session::get().setPlayerId(3);
  // The result is 0 here as well as for a real save, so it can't tell the two apart. The checks
  // below look at the calls, the file and the record instead.
  EXPECT_EQ(ISCore_SaveAll(), 0);
  EXPECT_TRUE(book.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(profile.hasRecord(2));

  host::Session::get().setPlayerId(7);
  EXPECT_EQ(ISCore_SaveAll(), 0);
  EXPECT_EQ(book.calls, (Lines{"save words", "save levelling"}));
  ASSERT_TRUE(profile.hasRecord(2));
  ASSERT_TRUE(std::filesystem::exists(path));
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.data.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

  // The file holds the records the profile had: the miscellaneous one.
  PlayerProfile reread(path);
  // The record is asked for before the load as well as after it; keep this order when reading a
  // profile back.
  reread.data_of<ArchiveMess>();
  reread.load();
  const ArchiveMess* mess = reread.data_of<ArchiveMess>();
  EXPECT_EQ(mess->mLastSpread, 4);
  EXPECT_EQ(mess->mLastPage, 1);
  EXPECT_EQ(mess->mLastPageFlag, 1);

  // No page description: the flag byte is left as it was.
  book.currentPage = nullptr;
  book.page = 0;
  // Were the flag still taken from this page, it would now be saved as 0. The 1 expected below can
  // only be the earlier value, while the page going from 1 to 0 shows that the save did take
  // place.
  page.m_savedFlag = false;
  ISCore_SaveAll();
  PlayerProfile again(path);
  again.data_of<ArchiveMess>();
  again.load();
  EXPECT_EQ(again.data_of<ArchiveMess>()->mLastPage, 0);
  EXPECT_EQ(again.data_of<ArchiveMess>()->mLastPageFlag, 1);
  // The archive link is a local of this test, so the global pointer to it is cleared before it
  // goes out of scope.
  IStage::ISSetPlayerArchive(nullptr);
}

}  // namespace
