// A run of an activity: first answers, streaks, the badges of a finished
// round and level, the usage log and the assessment of the answers.
#include "CurriculumTestSupport.h"

using namespace booktest;
using Badge = std::pair<int, std::string>;

namespace {

// Results are read from the service doubles of the base fixture. They gather output for the whole
// test, across banks and runs, so counts keep growing until a test clears them.
struct RunTest : CurriculumTest {
  // Answers the current question and moves on, as an activity does.
  void answer(OpenBank& bank, Vireo::EAnswerState state, bool step = true) {
    // Marking comes before stepping, because the state is given to whichever question is current.
    bank.MarkCurrentQuestionComplete(state);
    if (step) bank.StepToNextQuestion();
  }
  // Answers only what is still open: after one answer in a round of two, a single further answer
  // is given.
  void answerRound(OpenBank& bank, Vireo::EAnswerState state) {
    while (!bank.IsRoundFinished()) answer(bank, state);
  }
  // Returns copies in the order the badges were raised, so clearing the engine's list later
  // doesn't change a result.
  std::vector<Badge> badgesOf(int type) const {
    std::vector<Badge> out;
    for (const Badge& b : services.engine.badges)
      if (b.first == type) out.push_back(b);
    return out;
  }
};

TEST_F(RunTest, CorrectFirstAnswersRaiseTheirBadgeAndAStreakBeyondTwo) {
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 5))})}));
  ASSERT_TRUE(bank->BeginCurricula());
  for (int i = 0; i < 4; ++i) answer(*bank, Vireo::EAS_CORRECT);
  // Keys of type 7 read 10-level-round-n, with n counting 0, 1, 2, 3 over these answers. Type 8
  // joins from the third right answer in a row and follows that answer's type 7, so four right
  // answers raise it twice.
  EXPECT_EQ(services.engine.badges,
            (std::vector<Badge>{{7, "10-1-0-0"}, {7, "10-1-0-1"}, {7, "10-1-0-2"}, {8, ""}, {7, "10-1-0-3"}, {8, ""}}));
  EXPECT_EQ(bank->GetCorrectStreak(), 4);
  answer(*bank, Vireo::EAS_WRONG);
  EXPECT_EQ(bank->GetCorrectStreak(), 0);
  ASSERT_EQ(bank->GetAnswerLog().size(), 5u);
  EXPECT_EQ(bank->GetAnswerLog()[4].state, Vireo::EAS_WRONG);
}

TEST_F(RunTest, OnlyTheFirstAnswerToAQuestionCounts) {
  auto bank = load(bcCurriculum({bcLevel(2, {bcRound(0, bcQuestions(0, 3))})}));
  // The bank holds level 2 alone, and a run is refused when the engine's level isn't in the bank.
  services.engine.level = 2;
  ASSERT_TRUE(bank->BeginCurricula());
  answer(*bank, Vireo::EAS_CORRECT);  // streak 1
  const int id = bank->GetCurrentQuestion()->mId;
  // Not stepping keeps the same question current, so the next call is a second answer to it.
  answer(*bank, Vireo::EAS_WRONG, false);
  answer(*bank, Vireo::EAS_CORRECT, false);  // right on the second try
  EXPECT_EQ(bank->GetCorrectStreak(), 0);
  EXPECT_EQ(bank->GetCurrentQuestion()->mAnswerState, Vireo::EAS_WRONG);
  // One entry for each of the two questions: the second try adds none and doesn't overwrite the
  // wrong state.
  ASSERT_EQ(bank->GetAnswerLog().size(), 2u);
  EXPECT_EQ(bank->GetAnswerLog()[1].state, Vireo::EAS_WRONG);
  EXPECT_EQ(bank->GetAnswerLog()[1].questionId, id);
  EXPECT_EQ(badgesOf(7).size(), 1u);

  bank->StepToNextQuestion();
  answer(*bank, Vireo::EAS_CORRECT, false);
  answer(*bank, Vireo::EAS_CORRECT, false);  // answered twice
  EXPECT_EQ(badgesOf(7).size(), 2u);
  // A repeated answer ends the streak even when it is right, so two right answers to one question
  // leave 0, not 2. The repeat raises no second badge and adds no log entry either.
  EXPECT_EQ(bank->GetCorrectStreak(), 0);
  EXPECT_EQ(bank->GetAnswerLog().size(), 3u);
}

TEST_F(RunTest, UnansweredStateMarksDoneButLeavesTheFirstAnswerOpen) {
  // A single question with id 4: the first argument is the starting id, the second the count.
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(4, 1))})}));
  ASSERT_TRUE(bank->BeginCurricula());
  answer(*bank, Vireo::EAS_NOT_ANSWERED, false);
  EXPECT_TRUE(bank->GetCurrentQuestion()->mDone);
  answer(*bank, Vireo::EAS_CORRECT, false);
  EXPECT_EQ(bank->GetCurrentQuestion()->mAnswerState, Vireo::EAS_CORRECT);
  // Here the same question is logged twice, since the unanswered state didn't use up its first
  // answer.
  ASSERT_EQ(bank->GetAnswerLog().size(), 2u);
  EXPECT_EQ(bank->GetAnswerLog()[0].state, 0);
  EXPECT_EQ(bank->GetAnswerLog()[0].questionId, 4);
  EXPECT_EQ(badgesOf(7).size(), 1u);
  // Only the answer that was given is logged.
  EXPECT_EQ(services.log.records, (std::vector<std::string>{"start BC||L1", "question 0 4|||0"}));
}

TEST_F(RunTest, FinishedRoundsRaiseTheirBadgesOnceAndTheLastRoundOfALevelItsOwn) {
  // Round 0 holds ids 0 and 1, round 1 holds id 2. The archive index 3 reappears in the key
  // "Activity3".
  auto bank = load(bcCurriculum({bcLevel(2, {bcRound(0, bcQuestions(0, 2)), bcRound(1, bcQuestions(2, 1))})}), 3);
  services.engine.level = 2;

  ASSERT_TRUE(bank->BeginCurricula());
  answerRound(*bank, Vireo::EAS_CORRECT);
  bank->EndCurricula();
  EXPECT_EQ(badgesOf(5), (std::vector<Badge>{{5, "Activity3"}}));
  // Type 9 needs a finished round with right answers throughout; type 19 also needs that round to
  // be the level's last.
  EXPECT_EQ(badgesOf(9).size(), 1u);
  EXPECT_TRUE(badgesOf(19).empty());  // round 1 still open
  EXPECT_EQ(services.engine.uiEvents, (std::vector<std::pair<std::string, int>>{{"ActivityFinished", 0}}));

  // Ended once: a second end without a begin changes nothing.
  const auto badges = services.engine.badges;
  // Taken as copies, since a second end that did write something would write to these same lists.
  const auto records = services.log.records;
  bank->EndCurricula();
  EXPECT_EQ(services.engine.badges, badges);
  EXPECT_EQ(services.log.records, records);
  EXPECT_EQ(services.engine.assessed.size(), 1u);
  EXPECT_EQ(services.engine.uiEvents.size(), 1u);

  // The next run moves on to round 1, the level's last.
  services.engine.badges.clear();
  ASSERT_TRUE(bank->BeginCurricula());
  EXPECT_EQ(bank->GetCurrentRound(), 1);
  answerRound(*bank, Vireo::EAS_CORRECT);
  bank->EndCurricula();
  // The list was cleared before this run, so it shows the full order: the answer's badge, then 5,
  // 9 and 19. The question has id 2 but its key ends in 0, so n isn't the id. "BC:2" joins the
  // code and the level.
  EXPECT_EQ(services.engine.badges, (std::vector<Badge>{{7, "10-2-1-0"}, {5, "Activity3"}, {9, ""}, {19, "BC:2"}}));
  ASSERT_EQ(services.engine.assessed.size(), 2u);
  // Each ended run hands over its own answers: one here, without the two of round 0.
  ASSERT_EQ(services.engine.assessed[1].size(), 1u);
  EXPECT_EQ(services.engine.assessed[1][0].questionId, 2);

  // And then wraps to round 0 with every question open again.
  ASSERT_TRUE(bank->BeginCurricula());
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  EXPECT_FALSE(bank->IsRoundFinished());
  EXPECT_TRUE(bank->GetAnswerLog().empty());
}

TEST_F(RunTest, AWrongAnswerKeepsTheAllRightBadgesAway) {
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 2))})}));
  ASSERT_TRUE(bank->BeginCurricula());
  answer(*bank, Vireo::EAS_WRONG);
  answerRound(*bank, Vireo::EAS_CORRECT);
  bank->EndCurricula();
  EXPECT_EQ(badgesOf(5), (std::vector<Badge>{{5, "Activity-1"}}));  // no progress block
  EXPECT_TRUE(badgesOf(9).empty());
  // Round 0 is the last round of its level, so the wrong answer alone is what holds this badge
  // back.
  EXPECT_TRUE(badgesOf(19).empty());
}

TEST_F(RunTest, UnfinishedRoundRaisesNoFinishBadgesButIsAssessedAndResumed) {
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 3))})}));
  ASSERT_TRUE(bank->BeginCurricula());
  // Read before answering, because answer() steps on to another question.
  const int first = bank->GetCurrentQuestion()->mId;
  answer(*bank, Vireo::EAS_WRONG);
  bank->EndCurricula();
  for (int type : {5, 9, 19}) EXPECT_TRUE(badgesOf(type).empty()) << type;
  EXPECT_TRUE(services.engine.uiEvents.empty());
  ASSERT_EQ(services.engine.assessed.size(), 1u);
  ASSERT_EQ(services.engine.assessed[0].size(), 1u);
  EXPECT_EQ(services.engine.assessed[0][0].state, Vireo::EAS_WRONG);
  EXPECT_EQ(services.engine.assessed[0][0].questionId, first);
  // The number after "question" is 0 for a right answer and 2 for a wrong one, followed by the id.
  // Ending the run adds "exit", finished round or not.
  EXPECT_EQ(services.log.records, (std::vector<std::string>{"start BC||L1",
                                                            "question 2 " + std::to_string(first) + "|||0", "exit"}));

  ASSERT_TRUE(bank->BeginCurricula());
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  // The round goes on where it was left: the answered question keeps its done mark and an open one
  // becomes current.
  EXPECT_NE(bank->GetCurrentQuestion()->mId, first);
  EXPECT_TRUE(bank->at(bank->positionOf(first)).mDone);
}

TEST_F(RunTest, ANewReadingLevelStartsItsFirstRoundAfresh) {
  auto bank = std::make_unique<OpenBank>();
  ASSERT_TRUE(bank->Load(write(bcBook())));
  // Saved progress for level 2 round 0, then the child moved to level 2.
  _activityBlock block;
  // Level 1 here against engine level 2 below makes the begin a change of level. That drops the
  // done mark set on question 0, whereas an unfinished round at an unchanged level keeps its
  // marks.
  block.level = 1;
  bank->RevertProgressFrom(&block);
  bank->SetLevelRound(2, 0, true);
  bank->at(0).mDone = true;
  services.engine.level = 2;
  ASSERT_TRUE(bank->BeginCurricula());
  EXPECT_EQ(bank->GetCurrentLevel(), 2);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  EXPECT_FALSE(bank->at(0).mDone);
  bank->EndCurricula();
  // Once the run has ended, the last level is the one just played.
  EXPECT_EQ(bank->GetLastLevel(), 2);
}

TEST_F(RunTest, RunsAreRefusedWithoutALoadedBankOrQuestions) {
  OpenBank unloaded;
  EXPECT_FALSE(unloaded.BeginCurricula());
  // Ending a run that was refused must leave no trace in the log or the assessment.
  unloaded.EndCurricula();
  EXPECT_TRUE(services.log.records.empty());
  EXPECT_TRUE(services.engine.assessed.empty());

  auto bank = load(bcBook());
  services.engine.level = 3;
  ASSERT_TRUE(bank->BeginCurricula());
  bank->EndCurricula();
  auto missing = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 1))})}));
  // The run at level 3 above wrote records, so they are cleared to leave just what the refused run
  // might add.
  services.log.records.clear();
  EXPECT_FALSE(missing->BeginCurricula());  // no level 3 in this bank
  EXPECT_FALSE(missing->IsRunning());
  missing->EndCurricula();
  EXPECT_TRUE(services.log.records.empty());
  EXPECT_TRUE(services.engine.badges.empty());
}

TEST_F(RunTest, LongLoggingCodesAreCutToTheBadgeKeyLength) {
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 1))})}));
  bank->SetCode(std::string(100, 'x'));
  ASSERT_TRUE(bank->BeginCurricula());
  answer(*bank, Vireo::EAS_CORRECT);
  bank->EndCurricula();
  ASSERT_EQ(badgesOf(19).size(), 1u);
  // The level badge's key starts with the code, so a cut at 63 characters leaves nothing of the
  // level that would follow it.
  EXPECT_EQ(badgesOf(19)[0].second, std::string(63, 'x'));
  // The usage log isn't cut: it keeps all 100 characters.
  EXPECT_EQ(services.log.records.front(), "start " + std::string(100, 'x') + "||L1");
}

TEST_F(RunTest, WithoutServicesARunStillWorks) {
  CurriculaServices::SetEngine(nullptr);
  CurriculaServices::SetUsageLog(nullptr);
  auto bank = load(bcBook());
  ASSERT_TRUE(bank->BeginCurricula());
  // With no engine to name a level, the run takes level 1.
  EXPECT_EQ(bank->GetCurrentLevel(), 1);
  answerRound(*bank, Vireo::EAS_CORRECT);
  bank->EndCurricula();
  EXPECT_FALSE(bank->IsRunning());
}

}  // namespace
