/*
 * Drives the usage logger through title, game, area, activity and Cyo events and compares its two
 * outputs: records in the log file and indented echo lines on stdout. Each test starts with all
 * levels closed and its own sandbox folder, whose MetaInfo.txt supplies the title's identity. The
 * levels nest, so closing an outer one first closes what is open inside it, while the Cyo stays
 * apart from that. Stdout is captured from SetUp to TearDown, and the echoes must be collected
 * through the helper, which keeps a capture running.
 */
#include "GeneralLibrary/UsageLog/TnLogging.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/Qrm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct UsageLogTest : testing::Test {
  // Declared before the logger, so the sandbox is set up first and torn down last.
  sbtest::HostSandbox sandbox;
  TnLogging log;

  void SetUp() override {
    // Must exist before logTitleStart, whose record carries these three values. The Tag line does
    // not show up in the record.
    sbtest::writeFile(sandbox.title.file("MetaInfo.txt"),
                      "ProductId 4711\nPartNumber 31-0042-000\nPackageVersion 1.2.0.0\nTag Locale US\n");
    CaptureStdout();
  }
  void TearDown() override { GetCapturedStdout(); }

  // The usage-log lines so far, without their time stamps.
  std::vector<std::string> records() {
    // Reads the whole file again on each call. The stamp is cut at the first space; in a line
    // without a space, npos + 1 wraps to 0 and the line is kept whole.
    std::istringstream in(sbtest::readFile(CLogFile::Path()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
  // The echo lines since the last call.
  std::string echoes() {
    // Reading the captured text ends the capture, so a new one starts at once. Without it the next
    // call, or TearDown, would have no capture to end.
    std::string out = GetCapturedStdout();
    CaptureStdout();
    return out;
  }
  // Opens the four nested levels from the outside in, as each of game and area needs the level
  // above it. A Cyo is left to the tests that want one.
  void openAll() {
    log.logTitleStart();
    log.logGameStart("Book");
    log.logGameAreaStart("Spread3");
    log.logActivityStart("WordBuilder", "play", "2");
  }
};

using Lines = std::vector<std::string>;

TEST_F(UsageLogTest, ASecondTitleStartClosesEveryOpenLevelInOrder) {
  openAll();
  log.logCyoStart("cyo1", "b");
  echoes();
  // Only records past this count are compared, so the five starts already logged do not matter.
  std::size_t before = records().size();
  log.logTitleStart();
  Lines all = records();
  // Levels close from the innermost out, before the new TitleStart is written. An activity closed
  // this way gets score 0 and reason 5, and the replaced title gets reason 3.
  EXPECT_EQ(Lines(all.begin() + (long)before, all.end()),
            (Lines{"title ActivityExit score=0 reason=5", "title GameAreaExit", "title GameExit",
                   "title TitleExit reason=3",
                   "title TitleStart productId=4711 partNumber=\"31-0042-000\" packageVersion=\"1.2.0.0\" flag=1"}));
  EXPECT_EQ(echoes(),
            "\t\t\tActivityExit score: 0 reason: 5\n\t\tGameAreaExit\n\tGameExit\nTitleExit reason: 3\nTitleStart\n");
  EXPECT_TRUE(log.isTitleOpen());
  EXPECT_FALSE(log.isGameOpen() || log.isGameAreaOpen() || log.isActivityOpen());
  EXPECT_TRUE(log.isCyoOpen());  // the Cyo takes no part in the cascades
}

TEST_F(UsageLogTest, StartsAndExitsGoToTheirLogsWithTheirArguments) {
  openAll();
  log.logCyoStart("cyo1", "b");
  log.logCyoExit("cyo1", "b");
  log.logGameExit();  // closes the activity and the area first
  log.logTitleExit(eTitleExit_Normal);
  // The first word names the log: Cyo events go to app, the nested levels to title. TitleExit
  // shows reason 0 here because the exit was asked for as normal.
  EXPECT_EQ(records(), (Lines{
                           "title TitleStart productId=4711 partNumber=\"31-0042-000\" packageVersion=\"1.2.0.0\" flag=1",
                           "title GameStart id=\"Book\"",
                           "title GameAreaStart id=\"Spread3\"",
                           "title ActivityStart activity=\"WordBuilder\" mode=\"play\" level=\"2\"",
                           "app CyoStart id=\"cyo1\" sublevel=\"b\"",
                           "app CyoExit id=\"cyo1\" sublevel=\"b\"",
                           "title ActivityExit score=0 reason=5",
                           "title GameAreaExit",
                           "title GameExit",
                           "title TitleExit reason=0",
                       }));
  // The tabs show the level: none for the title, one for the game, two for the area, three for the
  // activity and four for the Cyo.
  EXPECT_EQ(echoes(),
            "TitleStart\n\tGameStart id: Book\n\t\tGameAreaStart id: Spread3\n"
            "\t\t\tActivityStart activity: WordBuilder mode: play level: 2\n"
            "\t\t\t\tCyoStart id: cyo1 sublevel: b\n\t\t\t\tCyoExit id: cyo1 sublevel: b\n"
            "\t\t\tActivityExit score: 0 reason: 5\n\t\tGameAreaExit\n\tGameExit\nTitleExit reason: 0\n");
}

TEST_F(UsageLogTest, ActivitiesNeedOnlyATitleAndASecondOneClosesTheFirst) {
  log.logTitleStart();
  log.logActivityStart("A", "m", "1");
  log.logActivityStart("B", "m", "2");
  // An explicit exit records the given score and reason, here 7 and 1, unlike the 0 and 5 of the
  // activity closed by its successor.
  log.logActivityExit(7, ActivityExitReason(1));
  Lines all = records();
  EXPECT_EQ(Lines(all.begin() + 1, all.end()),
            (Lines{"title ActivityStart activity=\"A\" mode=\"m\" level=\"1\"", "title ActivityExit score=0 reason=5",
                   "title ActivityStart activity=\"B\" mode=\"m\" level=\"2\"", "title ActivityExit score=7 reason=1"}));
}

TEST_F(UsageLogTest, EventsOutOfOrderAreDroppedSilently) {
  log.logGameStart("g");  // no title yet
  log.logActivityStart("a", "m", "l");
  log.logAchievementEarned(3, false);
  log.logTitleExit(eTitleExit_Normal);
  log.logGameExit();
  log.logGameAreaExit();
  log.logActivityExit(1, ActivityExitReason(0));
  log.logCyoExit("c", "s");
  log.logTitleStart();
  log.logGameAreaStart("area");     // no game
  log.logActivityStart("a", "m", "l");
  log.logCyoStart("c", "s");        // activity open, but no game or area
  // Neither 6 nor -1 is accepted as an answer type, so both are dropped without a record or an
  // echo.
  log.logQuestion(AnswerType(6), 1, "p", "a", 0);
  log.logQuestion(AnswerType(-1), 1, "p", "a", 0);
  Lines all = records();
  // Of all the calls above, only TitleStart and the activity, which needs just a title, leave a
  // record.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], "title ActivityStart activity=\"a\" mode=\"m\" level=\"l\"");
  EXPECT_EQ(echoes(), "TitleStart\n\t\t\tActivityStart activity: a mode: m level: l\n");
  EXPECT_FALSE(log.isCyoOpen());
}

TEST_F(UsageLogTest, WithoutValidMetaInfoNoTitleOpensButFreeEventsAreStillLogged) {
  // Replaces the fixture's file before the title starts. The product id is not a number here, and
  // the title stays closed.
  sbtest::writeFile(sandbox.title.file("MetaInfo.txt"), "ProductId x12\nPartNumber 1\nPackageVersion 1\n");
  log.logTitleStart();
  log.logGameStart("g");
  // Dropped like the game start, because an achievement needs an open title. The level, tutorial
  // and hint events below do not.
  log.logAchievementEarned(9, false);
  log.logLevelUp("B");
  log.logLevelDown("A");
  log.logTutorialStart("t1");
  log.logTutorialExit();
  log.logHintRequest(12, "p=1");
  EXPECT_FALSE(log.isTitleOpen());
  EXPECT_EQ(records(), (Lines{"app LevelUp newLevel=\"B\"", "app LevelDown newLevel=\"A\"", "app TutorialStart id=\"t1\"",
                              "app TutorialExit", "app HintRequest questionID=12 params=\"p=1\""}));
  EXPECT_EQ(echoes(),
            "\t\t\t\tLevelUp newLevel: B\n\t\t\t\tLevelDown newLevel: A\n\t\t\t\tTutorialStart id: t1\n"
            "\t\t\t\tTutorialExit\n\t\t\t\tHintRequest questionID: 12 params: p=1\n");
}

TEST_F(UsageLogTest, AnOpenCyoOutlivesItsTitle) {
  openAll();
  log.logCyoStart("c", "s");
  // Closes activity, area, game and title but leaves the Cyo open, so its exit can still be
  // recorded as the last line.
  log.logTitleExit(eTitleExit_Normal);
  ASSERT_TRUE(log.isCyoOpen());
  log.logCyoExit("c", "s");
  EXPECT_EQ(records().back(), "app CyoExit id=\"c\" sublevel=\"s\"");
}

TEST_F(UsageLogTest, AchievementForTheProfileSavesTheBadgeAndLogsNoRecord) {
  log.logTitleStart();
  echoes();
  // The flag chooses where an achievement goes: true saves badge 21 in the player's profile, false
  // writes a record for 22 and saves no badge. Both are echoed.
  log.logAchievementEarned(21, true);
  log.logAchievementEarned(22, false);
  EXPECT_TRUE(Qrm::CPlayerProfile(7).HasBadge(21));
  EXPECT_FALSE(Qrm::CPlayerProfile(7).HasBadge(22));
  Lines all = records();
  EXPECT_EQ(Lines(all.begin() + 1, all.end()), (Lines{"app AchievementEarned id=22"}));
  EXPECT_EQ(echoes(), "\tAchievementEarned id: 21\n\tAchievementEarned id: 22\n");
}

TEST_F(UsageLogTest, AnswersKeepTheirFullTime) {
  struct Case {
    AnswerType type;
    const char* record;
    const char* echo;
  } cases[] = {
      {eAnswer_Correct, "app CorrectAnswer questionID=5 params=\"q\" answer=\"cat\"",
       "\t\t\t\tCorrectAnswer questionID: 5 params: q answer: cat\n"},
      {eAnswer_CorrectTimed, "app CorrectAnswerTimed questionID=5 params=\"q\" answer=\"cat\" time=70000",
       "\t\t\t\tCorrectAnswerTimed questionID: 5 params: q answer: cat time: 70000\n"},
      {eAnswer_Wrong, "app WrongAnswer questionID=5 params=\"q\" answer=\"cat\"",
       "\t\t\t\tWrongAnswer questionID: 5 params: q answer: cat\n"},
      {eAnswer_WrongTimed, "app WrongAnswerTimed questionID=5 params=\"q\" answer=\"cat\" time=70000",
       "\t\t\t\tWrongAnswerTimed questionID: 5 params: q answer: cat time: 70000\n"},
      {eAnswer_SemiCorrect, "app SemiCorrectAnswer questionID=5 params=\"q\" answer=\"cat\"",
       "\t\t\t\tSemiCorrectAnswer questionID: 5 params: q answer: cat\n"},
      {eAnswer_SemiCorrectTimed, "app SemiCorrectAnswerTimed questionID=5 params=\"q\" answer=\"cat\" time=70000",
       "\t\t\t\tSemiCorrectAnswerTimed questionID: 5 params: q answer: cat time: 70000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    log.logQuestion(c.type, 5, "q", "cat", 70000);
    EXPECT_EQ(records().back(), c.record);
    EXPECT_EQ(echoes(), c.echo);
  }
  log.logQuestion(eAnswer_Wrong, 6, nullptr, "say \"hi\"", 0);  // null and quoted text stay readable
  // In the record null stands bare, apart from the quoted text "null", and inner quotes are
  // escaped. The echo shows (null) and leaves the quotes as they are.
  EXPECT_EQ(records().back(), "app WrongAnswer questionID=6 params=null answer=\"say \\\"hi\\\"\"");
  EXPECT_EQ(echoes(), "\t\t\t\tWrongAnswer questionID: 6 params: (null) answer: say \"hi\"\n");
}

}  // namespace
