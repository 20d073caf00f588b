// The readers of the seven activity curricula besides the binary choice: each
// kind's reading quirks, the content limits refused at load, the letter
// tracing's own run rules, and the demo title's files loaded and walked.
#include "ActivityCurriculumFixtures.h"
#include "CurriculumTestSupport.h"

#include "DataBase/Curriculum/CurriculaFactory.h"
#include "DataBase/Curriculum/Curricular_DragAndDrop.h"
#include "DataBase/Curriculum/Curricular_EOB.h"
#include "DataBase/Curriculum/Curricular_LetterTracing.h"
#include "DataBase/Curriculum/Curricular_Marksman.h"
#include "DataBase/Curriculum/Curricular_ShakeAndDrag.h"
#include "DataBase/Curriculum/Curricular_Strandfall.h"
#include "DataBase/Curriculum/Curricular_WordBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace booktest;

namespace {

// Shared helpers for the tests of each curriculum kind. Rounds may be shuffled, so the helpers
// look questions up by id or compare sets of ids and do not rely on positions.
struct ActivityCurricula : CurriculumTest {
  template <class T>
  std::unique_ptr<T> loadAs(const std::string& content) {
    auto bank = std::make_unique<T>();
    // EXPECT is used because ASSERT cannot return from a function with a result. A failed load is
    // reported, but the test still receives the bank and goes on with it.
    EXPECT_TRUE(bank->Load(write(content, "kind.xml")));
    return bank;
  }
  // The parsed question with that id in a level and round, whatever order
  // the round was shuffled into; null when absent.
  template <class Q>
  static const Q* find(const CurriculaBase& bank, int level, int round, int id) {
    const auto& levels = bank.GetQuestions();
    auto lv = levels.find(level);
    if (lv == levels.end()) return nullptr;
    auto rd = lv->second.find(round);
    if (rd == lv->second.end()) return nullptr;
    // The cast gives null when the question is of another kind, so a test that finds the id but
    // names the wrong type fails its null check too.
    for (const auto& q : rd->second)
      if (q->mId == id) return dynamic_cast<const Q*>(q.get());
    return nullptr;
  }
  // A missing level or round makes at() throw, which gtest reports as a failure of the test. Being
  // a set, the result hides order and would also hide a repeated id.
  static std::set<int> idsOf(const CurriculaBase& bank, int level, int round) {
    std::set<int> ids;
    for (const auto& q : bank.GetQuestions().at(level).at(round)) ids.insert(q->mId);
    return ids;
  }
  // Answers the current round right until question `id` is the current one.
  static void answerUpTo(CurriculaBase& bank, int id) {
    // The guard stops the loop after 16 answers, should the wanted id never come up. The skipped
    // questions really are marked correct, so they count in the bank's state afterwards.
    for (int guard = 0; guard < 16 && bank.GetCurrentQuestion() && bank.GetCurrentQuestion()->mId != id; ++guard) {
      bank.MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
      bank.StepToNextQuestion();
    }
    // A fatal failure here leaves this helper but not the calling test, which then goes on with
    // whatever question is current.
    ASSERT_NE(bank.GetCurrentQuestion(), nullptr);
    ASSERT_EQ(bank.GetCurrentQuestion()->mId, id);
  }
  // Gives the mValue of each word, which the rope and end of book tests use to check the position
  // an answer had in the file.
  static std::vector<int> values(const std::vector<WordWrapper>& words) {
    std::vector<int> out;
    for (const WordWrapper& w : words) out.push_back(w.mValue);
    return out;
  }
  static std::vector<std::string> texts(const std::vector<WordWrapper>& words) {
    std::vector<std::string> out;
    for (const WordWrapper& w : words) out.push_back(w.mText);
    return out;
  }
};

// ---- rope cutting -----------------------------------------------------------

TEST_F(ActivityCurricula, StrandfallNumbersAnswersByWrittenPositionAndKeepsHeadersPerLevelAndRound) {
  auto bank = loadAs<Curricular_Strandfall>(sfBook());
  using Q = Curricular_Strandfall::_Question_Strandfall;
  // "Level1" is level 1; the later "1" is dropped with its question 9.
  EXPECT_EQ(bank->GetQuestions().size(), 2u);
  EXPECT_EQ(find<Q>(*bank, 1, 0, 9), nullptr);
  ASSERT_NE(find<Q>(*bank, 3, 0, 4), nullptr);

  // Positions run over right and wrong answers together. In question 1 the right answer is written
  // first, so it gets 0 and the wrong ones get 1 and 2.
  const Q* q1 = find<Q>(*bank, 1, 0, 1);
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(q1->mCorrect.mText, "cat");
  EXPECT_EQ(q1->mCorrect.mValue, 0);
  EXPECT_EQ(values(q1->mWrongs), (std::vector<int>{1, 2}));
  EXPECT_EQ(texts(q1->mWrongs), (std::vector<std::string>{"cot", "cut"}));
  EXPECT_EQ(q1->mWaSfx, "buzz");
  EXPECT_EQ(q1->mWaHint, "hint");
  EXPECT_EQ(q1->mPrompt, "p1");
  EXPECT_EQ(q1->mParam, 0);
  const Q* q2 = find<Q>(*bank, 1, 0, 2);
  ASSERT_NE(q2, nullptr);
  EXPECT_EQ(q2->mCorrect.mValue, 1);  // written WA, CA, WA

  EXPECT_EQ(bank->GetCurrientMusic(), "tune");
  EXPECT_EQ(bank->GetIntroSfx(), "isfx");
  EXPECT_EQ(bank->GetCutSfx(), "");
  EXPECT_EQ(bank->GetScorePrefix(), "");
  // The shared header getter answers null for this kind. Its intro and outro lists come from
  // getters of their own, which follow the level and round set last.
  EXPECT_EQ(bank->GetCurricularHeader(), nullptr);

  bank->SetLevelRound(1, 1, true);
  EXPECT_EQ(bank->GetCurrientIntroList(), (std::vector<std::string>{"introLevel1"}));
  EXPECT_EQ(bank->GetCurrientOutroList(), (std::vector<std::string>{"o3"}));
  // GetQuestion fills the item from the question that is current after SetLevelRound, here the one
  // in round 1.
  QuestionItem_Strandfall item;
  bank->GetQuestion(&item);
  EXPECT_EQ(item.mCorrect.mText, "hen");
  EXPECT_EQ(item.mReplay, "r3");
  EXPECT_EQ(item.mWrongs.size(), 2u);
  // A level the header lacks gives empty lists.
  bank->SetLevelRound(2, 0, true);
  EXPECT_TRUE(bank->GetCurrientIntroList().empty());
  EXPECT_TRUE(bank->GetCurrientOutroList().empty());
}

// ---- end of book --------------------------------------------------------------

TEST_F(ActivityCurricula, EndOfBookFilesQuestionsByTheirRoundAndTypesAnswersByTheFirstSixCharacters) {
  auto bank = loadAs<Curricular_EOB>(eobBook());
  using Q = Curricular_EOB::_Question_EOB;
  // Each question carries its own round, so 1 and 3 land together in round 0 while 2, numbered
  // between them, goes to round 1.
  EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{1, 3}));
  EXPECT_EQ(idsOf(*bank, 1, 1), (std::set<int>{2}));
  EXPECT_EQ(find<Q>(*bank, 1, 0, 9), nullptr);  // the repeated level 1 is dropped

  const Q* q1 = find<Q>(*bank, 1, 0, 1);
  ASSERT_NE(q1, nullptr);
  // The position counts right and wrong answers in one sequence: "b" at 1 stands between the wrong
  // answers at 0 and 2. The split into two lists must not renumber them.
  EXPECT_EQ(texts(q1->mCorrects), (std::vector<std::string>{"b"}));
  EXPECT_EQ(values(q1->mCorrects), (std::vector<int>{1}));
  EXPECT_EQ(values(q1->mWrongs), (std::vector<int>{0, 2}));  // the other type took no position
  EXPECT_EQ(q1->mQuestionWord.mText, "w1");
  EXPECT_EQ(q1->mParam2, 0);
  // This kind leaves mParam at -1, unlike the word builder, which stores a running number there.
  EXPECT_EQ(q1->mParam, -1);
  const Q* q3 = find<Q>(*bank, 1, 0, 3);
  ASSERT_NE(q3, nullptr);
  EXPECT_EQ(values(q3->mCorrects), (std::vector<int>{0}));

  const CurricularHeader* header = bank->GetCurricularHeader();
  ASSERT_NE(header, nullptr);
  // The intro keeps its cues in file order, and mExtraSeq is a single text beside that list.
  EXPECT_EQ(header->mIntroSeq, (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(header->mExtraSeq, "third");
  // The temporary bank lives until the end of this statement, so the header pointer is still valid
  // while it is read. Keeping that pointer for a later line would leave it dangling.
  EXPECT_EQ(loadAs<Curricular_EOB>(eobBook(false))->GetCurricularHeader()->mExtraSeq, "");
}

// ---- letter tracing -----------------------------------------------------------

TEST_F(ActivityCurricula, LetterTracingFilesFlatLettersUnderRoundsCountedFromOne) {
  auto bank = loadAs<Curricular_LetterTracing>(ltBook());
  // The file counts rounds from 1 and the bank from 0, so a letter written for round 1 is found
  // under round 0.
  EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{1, 2, 4}));
  EXPECT_EQ(idsOf(*bank, 1, 1), (std::set<int>{3}));
  EXPECT_EQ(idsOf(*bank, 2, 0), (std::set<int>{20}));

  const CurricularHeader_LatterTracing& header = bank->GetHeader();
  // The list is indexed by the level itself, so index 0 and the unprompted level 2 hold empty
  // texts. Reading index 3 below needs at least four entries, which is why this check is fatal.
  ASSERT_GE(header.mLevelPrompts.size(), 4u);
  EXPECT_EQ(header.mLevelPrompts[0], "");
  EXPECT_EQ(header.mLevelPrompts[1], "lp1");
  EXPECT_EQ(header.mLevelPrompts[2], "");
  EXPECT_EQ(header.mLevelPrompts[3], "lp3");
  // A prompt for a level far past the reading levels does not grow the list.
  EXPECT_LT(header.mLevelPrompts.size(), 64u);
  EXPECT_EQ(header.mTraceSfx, "trace");
  EXPECT_EQ(header.mInstructions, "");
  // An index on either side of the three entries must give an empty text instead of reading
  // outside the list.
  for (int index : {-1, 3}) EXPECT_EQ(bank->EndCompose_2(index), "") << index;
  EXPECT_EQ(bank->EndCompose_2(2), "e3");

  bank->SetLevelRound(1, 0, true);
  ASSERT_NE(bank->GetCurrentQuestions(), nullptr);
  const int a = bank->GetCurrentQuestions()->size() ? 0 : -1;
  ASSERT_EQ(a, 0);
  QuestionItem_LetterTracing item;
  // The round holds three letters in shuffled order, so "a" may come at any turn. The other
  // letters are answered right to move on, and the check after the loop catches a round in which
  // "a" never came up.
  for (int i = 0; i < 3; ++i) {
    bank->GetQuestion(&item);
    if (item.mLetterId == "a") break;
    bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    bank->StepToNextQuestion();
  }
  ASSERT_EQ(item.mLetterId, "a");
  EXPECT_EQ(item.mLetterPrompt, "ask_a");
  EXPECT_EQ(item.mCorrectPrompt, "done_a");
  ASSERT_EQ(item.mStrokes.size(), 2u);
  EXPECT_EQ(item.mStrokes[1].mStrokePrompt, "a1");
  EXPECT_EQ(item.mStrokes[1].mWaOl, "ol");
  EXPECT_EQ(item.mStrokes[1].mWaLu, "lu");
}

// Three letters of level 1 round 0 (ids 1, 2, 4); the engine double's level is 1.
struct TracingRun : ActivityCurricula {
  std::unique_ptr<Curricular_LetterTracing> bank;
  void SetUp() override {
    // The base set-up has to come first, because loadAs writes its file through the base fixture.
    ActivityCurricula::SetUp();
    bank = loadAs<Curricular_LetterTracing>(ltBook());
    // BeginCurricula takes the level from the engine double and picks the round itself. If it
    // fails there may be no current question, so the test stops here.
    ASSERT_TRUE(bank->BeginCurricula());
    bank->RevertWaToUninit();
  }
  int currentId() const { return bank->GetCurrentQuestion()->mId; }
  // Counts exact pairs of event name and value 0; an "ActivityFinished" event with another value
  // would not be counted.
  int finishEvents() const {
    return (int)std::count(services.engine.uiEvents.begin(), services.engine.uiEvents.end(),
                           std::make_pair(std::string("ActivityFinished"), 0));
  }
};

TEST_F(TracingRun, AWrongLetterMayBeTracedAgainAndBothAnswersCount) {
  const int id = currentId();
  // There is no step between the two calls, so both answers go to the same letter. The log must
  // keep them in the order given, both under the same question id.
  bank->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  const auto& log = bank->GetAnswerLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].state, Vireo::EAS_WRONG);
  EXPECT_EQ(log[0].questionId, id);
  EXPECT_EQ(log[1].state, Vireo::EAS_CORRECT);
  EXPECT_EQ(log[1].questionId, id);
  EXPECT_EQ(services.engine.count(7), 1);
  // The right answer starts a streak of one even though the same letter was wrong just before.
  EXPECT_EQ(bank->GetCorrectStreak(), 1);
}

TEST_F(TracingRun, TheNextLetterAskedIsTheNextOneNotYetRight) {
  const int wrongPos = bank->GetCurrentIndex();
  bank->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  // Stepping leaves the wrong letter behind for now. It stays open and can still be pinned later
  // in the round.
  bank->StepToNextQuestion();
  const int right = currentId();
  EXPECT_NE(bank->GetCurrentIndex(), wrongPos);
  bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  const auto& list = *bank->GetCurrentQuestions();
  // Every start position is tried, including that of the letter answered right. From there the
  // search has to move on to another one, so the result can never be that letter.
  for (int start = 0; start < 3; ++start) {
    int out = -1;
    bank->PinToValidQuestion(start, out);
    ASSERT_GE(out, 0);
    EXPECT_NE(list[out]->mId, right) << start;
  }
  // Done but wrong is still asked.
  int out = -1;
  EXPECT_TRUE(bank->PinToValidQuestion(wrongPos, out));
  EXPECT_EQ(out, wrongPos);
  // With every letter right there is nothing to pin.
  for (const auto& q : list) q->mAnswerState = Vireo::EAS_CORRECT;
  // The odd start value shows that a failed search leaves the output untouched; callers must look
  // at the return value before using the index.
  out = -7;
  EXPECT_FALSE(bank->PinToValidQuestion(0, out));
  EXPECT_EQ(out, -7);
}

TEST_F(TracingRun, ARightLetterAnsweredAgainIsNotRecordedAndBreaksTheStreak) {
  bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  EXPECT_EQ(bank->GetCorrectStreak(), 1);
  // No step was made, so this answers a letter that is already right. The log and the count for 7
  // stay at one, yet the streak falls from 1 to 0.
  bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  EXPECT_EQ(bank->GetAnswerLog().size(), 1u);
  EXPECT_EQ(bank->GetCorrectStreak(), 0);
  EXPECT_EQ(services.engine.count(7), 1);
}

TEST_F(TracingRun, TheAnswerThatFinishesTheRoundGivesTheNoticeOncePerRun) {
  // Round 0 has three letters, so the third right answer completes it while the run is still open.
  for (int i = 0; i < 3; ++i) {
    bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    bank->StepToNextQuestion();
  }
  // Before the activity ends the run.
  EXPECT_EQ(finishEvents(), 1);
  EXPECT_EQ(services.engine.count(5), 1);
  EXPECT_EQ(services.engine.count(9), 1);
  ASSERT_EQ(services.engine.count(101), 1);
  EXPECT_NE(std::find(services.engine.badges.begin(), services.engine.badges.end(),
                      std::make_pair(101, std::string("general:1"))),
            services.engine.badges.end());
  // Ending the run must not send a second notice, so both counts are checked again afterwards.
  bank->EndCurricula();
  EXPECT_EQ(finishEvents(), 1);
  EXPECT_EQ(services.engine.count(101), 1);
  // The next run is round 1 (all right) and gives its own notice.
  ASSERT_TRUE(bank->BeginCurricula());
  EXPECT_EQ(bank->GetCurrentRound(), 1);
  // Round 1 holds just letter 3, so a single right answer finishes it and brings the total of
  // notices to two.
  bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  EXPECT_EQ(finishEvents(), 2);
}

TEST_F(TracingRun, ARoundWithAWrongLetterIsRepeatedAskingThatLetterFirst) {
  int wrongId = -1;
  for (int i = 0; i < 3; ++i) {
    // The id has to be taken before the answer and the step, since stepping makes another letter
    // current.
    if (i == 1) wrongId = currentId();
    bank->MarkCurrentQuestionComplete(i == 1 ? Vireo::EAS_WRONG : Vireo::EAS_CORRECT);
    bank->StepToNextQuestion();
  }
  // All three letters were answered, but one was wrong, so the count for 101 stays at zero.
  EXPECT_EQ(services.engine.count(101), 0);
  bank->EndCurricula();
  ASSERT_TRUE(bank->BeginCurricula());
  // The run that follows stays on round 0. In the test before, where all three letters were right,
  // the next run went on to round 1.
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  EXPECT_EQ(currentId(), wrongId);
  // Clears the done flag and the answer of every letter in the round, including the two that were
  // right. The current id is checked before this call, while the earlier answers still decide
  // which letter comes first.
  bank->RevertWaToUninit();
  for (const auto& q : *bank->GetCurrentQuestions()) {
    EXPECT_FALSE(q->mDone);
    EXPECT_EQ(q->mAnswerState, Vireo::EAS_NOT_ANSWERED);
  }
}

// ---- shake and drag --------------------------------------------------------------

TEST_F(ActivityCurricula, ShakeAndDragFilesFlatQuestionsAndReadsItsTables) {
  auto bank = loadAs<Curricular_ShakeAndDrag>(sadBook());
  using Q = Curricular_ShakeAndDrag::_Question_ShakeAndDrag;
  // Questions are written as one flat list, each with its own level and round. The file counts
  // rounds from 1, so its rounds 1 and 2 become 0 and 1 here.
  EXPECT_EQ(idsOf(*bank, 2, 0), (std::set<int>{1, 2}));
  EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{3}));
  EXPECT_EQ(idsOf(*bank, 1, 1), (std::set<int>{4}));
  // Before any shuffle of level 2 the questions are in written order.
  EXPECT_EQ(bank->GetQuestions().at(2).at(0)[0]->mId, 1);

  const Q* q1 = find<Q>(*bank, 2, 0, 1);
  ASSERT_NE(q1, nullptr);
  EXPECT_TRUE(q1->mHideAnswer);
  EXPECT_EQ(q1->mParam2, 0);
  EXPECT_EQ(q1->mSentence.mText, "the cat and the cat");
  ASSERT_EQ(q1->mDragList.size(), 1u);
  EXPECT_EQ(q1->mDragList[0].mWord, "cat");
  EXPECT_EQ(q1->mDragList[0].mIndex, 2);
  ASSERT_EQ(q1->mDropList.size(), 1u);
  EXPECT_EQ(q1->mDropList[0].mIndex, 0);
  EXPECT_EQ(q1->mSequences.at("CA"), "ca1");  // the first entry of a type wins
  // Question 2 belongs to level 2 and question 3 to level 1, hence the choice inside the call.
  for (int id : {2, 3}) EXPECT_FALSE(find<Q>(*bank, id == 2 ? 2 : 1, 0, id)->mHideAnswer) << id;
  EXPECT_TRUE(find<Q>(*bank, 2, 0, 2)->mDropList.empty());
  EXPECT_EQ(bank->GetHeader().mSequences.at("MUS"), "tune");

  // Copying another question replaces the item's table wholly.
  bank->SetLevelRound(2, 0, true);
  // One item is reused for both questions on purpose. Were the tables merged, the second cue of
  // the "cat" question could remain when the other question follows it. The order is shuffled, so
  // the expected size is chosen by the word found.
  QuestionItem_ShakeAndDrag item;
  for (int i = 0; i < 2; ++i) {
    bank->GetQuestion(&item);
    EXPECT_EQ(item.mSequences.size(), item.mDragList[0].mWord == "cat" ? 2u : 1u);
    EXPECT_EQ(item.mPrompt, "p" + std::to_string(bank->GetCurrentQuestion()->mId));
    bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    bank->StepToNextQuestion();
  }
}

// 255 characters is the longest cue name kept. A header cue of 256 is dropped alone and the file
// still loads, whereas a cue that long inside a question costs the whole question, as the refused
// cases further down show.
TEST_F(ActivityCurricula, ShakeAndDragDropsAnOverlongHeaderCue) {
  auto bank = loadAs<Curricular_ShakeAndDrag>(
      sadDocument({sadQuestion(1, "1", "1", "a cat", {sadWord("cat", "1")})},
                  {sadSeq("MUS", std::string(256, 'm')), sadSeq("SFX", std::string(255, 's'))}));
  EXPECT_EQ(bank->GetHeader().mSequences.count("MUS"), 0u);
  EXPECT_EQ(bank->GetHeader().mSequences.at("SFX").size(), 255u);
}

// ---- word builder ----------------------------------------------------------------

TEST_F(ActivityCurricula, WordBuilderReadsPatternsAnswersAndCountsQuestionsPerLevel) {
  auto bank = loadAs<Curricular_WordBuilder>(wbBook());
  using Q = Curricular_WordBuilder::_Question_WordBuilder;
  const Q* q1 = find<Q>(*bank, 1, 0, 1);
  ASSERT_NE(q1, nullptr);
  // The "#" marks the gap that a choice fills: "o" in "d#g" gives "dog", the right answer, and "i"
  // gives "dig", the wrong one.
  EXPECT_EQ(q1->mQuestion, "d#g");
  EXPECT_EQ(q1->mChoices, (std::vector<std::string>{"o", "i", "u"}));
  ASSERT_EQ(q1->mCaAnswers.size(), 1u);
  EXPECT_EQ(q1->mCaAnswers[0].mText, "dog");
  EXPECT_EQ(q1->mCaAnswers[0].mSequence, "S1");
  ASSERT_EQ(q1->mWaAnswers.size(), 1u);  // "eAT_XX" is in neither list
  EXPECT_EQ(q1->mWaAnswers[0].mText, "dig");
  EXPECT_EQ(q1->mCaSfx, "");
  EXPECT_EQ(q1->mCaHint, "cah");
  // A question without any answers is kept with two empty lists; this kind does not refuse it.
  const Q* q2 = find<Q>(*bank, 1, 0, 2);
  ASSERT_NE(q2, nullptr);
  EXPECT_TRUE(q2->mCaAnswers.empty() && q2->mWaAnswers.empty());
  // Running numbers over the level's rounds; the repeated round 0 is dropped.
  for (int id : {1, 2}) EXPECT_EQ(find<Q>(*bank, 1, 0, id)->mParam, id - 1);
  for (int id : {3, 4, 5}) EXPECT_EQ(find<Q>(*bank, 1, 1, id)->mParam, id - 1);
  EXPECT_EQ(find<Q>(*bank, 1, 0, 99), nullptr);
  // The running number starts again at 0 with each level.
  EXPECT_EQ(find<Q>(*bank, 2, 0, 6)->mParam, 0);
  // "Stage" after the first level is a level to the question pass only.
  ASSERT_NE(find<Q>(*bank, 3, 0, 7), nullptr);
  bank->SetLevelRound(3, 0, true);
  EXPECT_EQ(bank->GetCurricularHeader()->mMusic, "m1");  // no third header: the first serves

  bank->SetLevelRound(2, 0, true);
  // The header follows the level set last, so it is fetched again after each SetLevelRound.
  const CurricularHeader* header = bank->GetCurricularHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->mMusic, "m2");
  EXPECT_EQ(header->mExtraSeq, "plop");
  EXPECT_EQ(header->mIntroSeq, (std::vector<std::string>{"i2", "j"}));
  EXPECT_EQ(header->mLearningSeq, (std::vector<std::string>{"l"}));
  EXPECT_EQ(header->mOutroSeq, (std::vector<std::string>{"o", "o2"}));
  // The count stays 0 in this kind's header, while the marksman reader fills the same field.
  EXPECT_EQ(header->mQuestionCount, 0);
  QuestionItem_WordBuilder item;
  bank->GetQuestion(&item);
  EXPECT_EQ(item.mQuestion, "c#t");
  EXPECT_EQ(item.mCaAnswers.size(), 1u);
  auto plain = loadAs<Curricular_WordBuilder>(wbBook(false));
  plain->SetLevelRound(2, 0, true);
  EXPECT_EQ(plain->GetCurricularHeader()->mExtraSeq, "");
}

TEST_F(ActivityCurricula, WordBuilderKeepsWordPairQuestions) {
  // Two-letter tiles make a word-pair question, which the activity lays out
  // with its pair tiles; it is read like any other, a tile of two UTF-8
  // bytes and a question with two pairs alike.
  El root("Activity");
  // In the answers a "1" follows each pair, as in "sh1op", and the reader keeps it in the text.
  // The two escaped bytes are one letter in UTF-8, so that tile fits a single "#".
  root.c(wbLevel("Level", 1,
                 {wbRound(0, {wbQuestion(1, "##op", {"sh", "ch"}, {{"eAT_CA", "sh1op", "s"}}),
                              wbQuestion(2, "caf#", {"\xC3\xA9", "e"}, {{"eAT_CA", "caf\xC3\xA9", "s"}}),
                              wbQuestion(3, "##a##", {"sh", "ch"}, {{"eAT_CA", "sh1ach1", "s"}}), wbSimple(4)})}));
  auto bank = loadAs<Curricular_WordBuilder>(root.document());
  EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{1, 2, 3, 4}));
  using Q = Curricular_WordBuilder::_Question_WordBuilder;
  const Q* pair = find<Q>(*bank, 1, 0, 1);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->mQuestion, "##op");
  EXPECT_EQ(pair->mChoices, (std::vector<std::string>{"sh", "ch"}));
  EXPECT_EQ(pair->mCaAnswers.at(0).mText, "sh1op");
  // Number 3 for the fourth question shows that the three before it were counted as well as kept.
  EXPECT_EQ(find<Q>(*bank, 1, 0, 4)->mParam, 3);
}

// ---- marksman ----------------------------------------------------------------------

TEST_F(ActivityCurricula, MarksmanHandsOutAnswersInAFreshOrderAndKeepsItsOwn) {
  auto bank = loadAs<Curricular_Marksman>(msBook());
  using Q = Curricular_Marksman::_Question_Marksman;
  EXPECT_EQ(idsOf(*bank, 1, 1), (std::set<int>{1, -1}));  // the repeated round 1 is dropped
  // A question without an id is filed under -1. Its mParam of 0 and the 1 of question 1 show that
  // the numbering goes by place in the round, not by id.
  const Q* noId = find<Q>(*bank, 1, 1, -1);
  ASSERT_NE(noId, nullptr);
  EXPECT_EQ(noId->mParam, 0);
  const Q* q1 = find<Q>(*bank, 1, 1, 1);
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(q1->mParam, 1);
  EXPECT_EQ(q1->mCorrectText, "cat");
  // The stored list holds the right answer among the others in written order. Which one is right
  // is known from mCorrectText, so shuffling the list loses nothing.
  EXPECT_EQ(texts(q1->mAnswers), (std::vector<std::string>{"cat", "cot", "cut"}));
  EXPECT_EQ(q1->mReplay, "r1");
  // "Stage" follows the first level: a level, with a header of its own.
  ASSERT_NE(find<Q>(*bank, 2, 0, 3), nullptr);

  bank->SetLevelRound(1, 1, true);
  const CurricularHeader* header = bank->GetCurricularHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->mIntroSeq, (std::vector<std::string>{"i1", "i2"}));
  EXPECT_TRUE(header->mLearningSeq.empty());
  EXPECT_EQ(header->mOutroSeq, (std::vector<std::string>{"o1", "o2"}));
  EXPECT_EQ(header->mQuestionCount, 4);  // dropped round included
  bank->SetLevelRound(2, 0, true);
  EXPECT_EQ(bank->GetCurricularHeader()->mMusic, "m2");

  bank->SetLevelRound(1, 1, true);
  // Question 1 may stand anywhere in the shuffled round, so the other one is answered first if
  // need be.
  answerUpTo(*bank, 1);
  // A fixed seed makes std::rand repeat the same sequence on each run of the test.
  std::srand(7);
  std::set<std::vector<std::string>> orders;
  // Three answers have six orders. Forty draws make it all but impossible for a working shuffle to
  // give the same one each time, so more than one order must turn up.
  for (int i = 0; i < 40; ++i) {
    QuestionItem_Marksman item;
    bank->GetQuestion(&item);
    std::vector<std::string> order = texts(item.mAnswers);
    EXPECT_EQ(item.mCorrectText, "cat");
    // Each word has to keep its own cue when the list is shuffled; mixing texts and cues
    // separately would break this pairing.
    for (const WordWrapper& w : item.mAnswers) EXPECT_EQ(w.mSequence, "s_" + w.mText);
    orders.insert(order);
    // The order is stored in the set before this sort, which is there just to check that no answer
    // was lost or doubled.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"cat", "cot", "cut"}));
  }
  EXPECT_GT(orders.size(), 1u);
  // The shuffle must work on the item's copy. The question in the bank keeps its written order
  // after forty draws.
  EXPECT_EQ(texts(q1->mAnswers), (std::vector<std::string>{"cat", "cot", "cut"}));
}

// ---- drag and drop ------------------------------------------------------------------

TEST_F(ActivityCurricula, DragAndDropSplitsAnswersAndJudgesWordsByteForByte) {
  auto bank = loadAs<Curricular_DragAndDrop>(ddBook());
  using Q = Curricular_DragAndDrop::_Question_DragAndDrop;
  const Q* q1 = find<Q>(*bank, 1, 0, 1);
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(q1->mCartText, "#at");
  EXPECT_EQ(q1->mReplay, "r1");
  EXPECT_EQ(q1->mParam, -1);
  EXPECT_EQ(texts(q1->mCaAnswers), (std::vector<std::string>{"c"}));
  // Answers that are not marked right go to the wrong list and stay in file order.
  EXPECT_EQ(texts(q1->mWaAnswers), (std::vector<std::string>{"h", "b"}));
  ASSERT_NE(find<Q>(*bank, 1, 0, 0), nullptr);  // no "ID": question 0

  QuestionItem_DragAndDrop item;
  // GetQuestion does not touch mReplay for this kind, although the question itself holds "r1". The
  // preset text shows that the field is left alone.
  item.mReplay = "kept";
  bank->SetLevelRound(1, 0, true);
  answerUpTo(*bank, 1);
  bank->GetQuestion(&item);
  EXPECT_EQ(item.mReplay, "kept");
  EXPECT_EQ(item.mParam, -1);
  EXPECT_TRUE(item.IsCaAnswer("c"));
  // The words differ from "c" by case, by being empty, by being a wrong answer and by length. A
  // match that ignored case or looked at the first letter alone would let one of them through.
  for (const char* word : {"C", "", "h", "cc"}) EXPECT_FALSE(item.IsCaAnswer(word)) << word;
  // The list comes shuffled and mixes right and wrong answers, so it is sorted before the
  // comparison.
  std::vector<std::string> all = texts(item.GetShufftedAnswerList());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"b", "c", "h"}));

  // More than three answers are kept: the cart offers the first three of
  // the shuffled list.
  auto fourBank = loadAs<Curricular_DragAndDrop>(typedDocument(
      {typedLevel("Level", 1, {typedRound(0, {typedQuestion("1", {{"eAT_CA", "a"}, {"", "b"}, {"", "c"}, {"", "d"}}, "c#t")})})}));
  const Q* q4 = find<Q>(*fourBank, 1, 0, 1);
  ASSERT_NE(q4, nullptr);
  // Each answer lands in one of the two lists, so the sum shows that the fourth was not cut off at
  // load.
  EXPECT_EQ(q4->mCaAnswers.size() + q4->mWaAnswers.size(), 4u);

  QuestionItem_DragAndDrop two;
  // The item is filled by hand with the two right answers of question 0. Each of them must be
  // accepted by itself, and an item without answers accepts nothing.
  two.mCaAnswers = find<Q>(*bank, 1, 0, 0)->mCaAnswers;
  EXPECT_TRUE(two.IsCaAnswer("a") && two.IsCaAnswer("o"));
  EXPECT_FALSE(QuestionItem_DragAndDrop().IsCaAnswer("a"));
}

// ---- content beyond what the activities can show --------------------------------------

struct RefusedCase {
  const char* what;
  std::string keptAndRefused;  // a file with question 1 kept and question 2 refused
  // Returns a new bank that the caller owns; the tests put it into a unique_ptr at once.
  CurriculaBase* (*make)();
};

// Gives each kind a plain function with the same signature, so one table can name kinds of
// different types.
template <class T>
CurriculaBase* makeKind() {
  return new T();
}

// Builds one file for each broken limit. Question 1 is always valid, so the test can tell a single
// refused question from a file that was rejected as a whole.
std::vector<RefusedCase> refusedCases() {
  std::string longWord(27, 'w');
  std::string longCue(256, 'c');
  // An empty type makes a wrong answer, so this is one right answer and two wrong ones, a set that
  // both the marksman and the cart accept.
  std::vector<std::pair<std::string, std::string>> three = {{"eAT_CA", "a"}, {"", "b"}, {"", "c"}};
  // These helpers wrap the bad question or its answers in the level and round layout of each kind,
  // next to the good question. The shake kind has no such nesting, so its helper passes a flat
  // list.
  auto dd = [&](El bad) {
    return typedDocument({typedLevel("Level", 1, {typedRound(0, {typedQuestion("1", three, "c#t"), bad})})});
  };
  auto ms = [&](std::vector<std::pair<std::string, std::string>> answers) {
    return typedDocument({typedLevel("Level", 1, {typedRound(0, {typedQuestion("1", three), typedQuestion("2", answers)})})});
  };
  auto sf = [&](std::vector<std::pair<std::string, std::string>> answers) {
    El root("Activity");
    root.c(sfLevel("1", {sfRound(0, {sfQuestion(1, sfThree("a")), sfQuestion(2, answers)})}));
    return root.document();
  };
  auto eob = [&](std::vector<std::pair<std::string, std::string>> answers) {
    El root("Activity");
    root.c(El("Level").a("Level", "1").c(eobQuestion(1, 0, eobThree("a"))).c(eobQuestion(2, 0, answers)));
    return root.document();
  };
  auto sad = [&](El bad) { return sadDocument({sadQuestion(1, "1", "1", "a cat", {sadWord("cat", "1")}), bad}); };
  // Most rows miss a limit by a little. The marksman texts have 17, 16 and 16 letters, 49 in all,
  // while the letter test further down shows that 48 are accepted. The blank right answer shows
  // that a marked but empty text does not count as one.
  return {
      {"rope: two answers", sf({{"CA", "a"}, {"WA", "b"}}), &makeKind<Curricular_Strandfall>},
      {"rope: no right answer", sf({{"WA", "a"}, {"WA", "b"}, {"WA", "c"}}), &makeKind<Curricular_Strandfall>},
      {"quiz: two answers", eob({{"eAT_CA", "a"}, {"eAT_WA", "b"}}), &makeKind<Curricular_EOB>},
      {"quiz: four answers", eob({{"eAT_CA", "a"}, {"eAT_WA", "b"}, {"eAT_WA", "c"}, {"eAT_WA", "d"}}),
       &makeKind<Curricular_EOB>},
      {"quiz: no right answer", eob({{"eAT_WA", "a"}, {"eAT_WA", "b"}, {"eAT_WA", "c"}}), &makeKind<Curricular_EOB>},
      {"quiz: only a blank right answer", eob({{"eAT_CA", ""}, {"eAT_WA", "b"}, {"eAT_WA", "c"}}),
       &makeKind<Curricular_EOB>},
      {"marksman: two answers", ms({{"eAT_CA", "a"}, {"", "b"}}), &makeKind<Curricular_Marksman>},
      {"marksman: four answers", ms({{"eAT_CA", "a"}, {"", "b"}, {"", "c"}, {"", "d"}}), &makeKind<Curricular_Marksman>},
      {"marksman: too many letters", ms({{"eAT_CA", std::string(17, 'a')}, {"", std::string(16, 'b')}, {"", std::string(16, 'c')}}),
       &makeKind<Curricular_Marksman>},
      {"cart: no cart text", dd(typedQuestion("2", three)), &makeKind<Curricular_DragAndDrop>},
      {"cart: no right answer", dd(typedQuestion("2", {{"", "a"}, {"", "b"}, {"", "c"}}, "c#t")),
       &makeKind<Curricular_DragAndDrop>},
      {"shake: no level", sad(sadQuestion(2, "", "1", "a dog", {sadWord("dog", "1")})), &makeKind<Curricular_ShakeAndDrag>},
      {"shake: round 0", sad(sadQuestion(2, "1", "0", "a dog", {sadWord("dog", "1")})), &makeKind<Curricular_ShakeAndDrag>},
      {"shake: word too long for its cue", sad(sadQuestion(2, "1", "1", "a " + longWord, {sadWord(longWord, "1")})),
       &makeKind<Curricular_ShakeAndDrag>},
      {"shake: cue name too long",
       sad(sadQuestion(2, "1", "1", "a dog", {sadWord("dog", "1")}, {}, {sadSeq("CA", longCue)})),
       &makeKind<Curricular_ShakeAndDrag>},
      {"shake: too many falling words",
       sad(sadQuestion(2, "1", "1", "w", std::vector<El>(49, sadWord("w", "1")))), &makeKind<Curricular_ShakeAndDrag>},
  };
}

TEST_F(ActivityCurricula, ContentBeyondTheActivitiesLimitsIsRefusedWithATrace) {
  for (const RefusedCase& c : refusedCases()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CurriculaBase> bank(c.make());
    const std::string path = write(c.keptAndRefused, "limits.xml");
    testing::internal::CaptureStdout();
    const bool loaded = bank->Load(path);
    // The capture ends before the first check, so a failing ASSERT cannot leave standard output
    // redirected for the tests that follow.
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // Refusing a question does not fail the load: the file still loads with question 1 in place.
    EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{1}));
    EXPECT_NE(trace.find(path), std::string::npos) << trace;
    // The space after the number keeps "question 20" from passing as question 2.
    EXPECT_NE(trace.find("question 2 "), std::string::npos) << trace;
  }
}

// A load that fails keeps nothing of its file: the next load starts from a
// new curriculum of that kind, whatever the kind reads besides questions.
TEST_F(ActivityCurricula, AFailedLoadLeavesEachKindAsNew) {
  // Each kind names a value that it reads besides the questions and a probe that fetches it. The
  // probe takes the base type and casts down, so it must stand in the same row as the matching
  // maker.
  struct Case {
    const char* what;
    std::string failing, good;
    CurriculaBase* (*make)();
    std::string (*probe)(CurriculaBase&);
    std::string afterGood;
  };
  // The good rope file has no music, so the expected text after loading it is empty. Any "stale"
  // left from the failed load would show up there.
  El sfGood("Activity");
  sfGood.c(sfLevel("1", {sfRound(0, {sfQuestion(1, sfThree("a"))})}));
  // The failing files hold the probed value but no questions, so the load fails although there was
  // something to read.
  El sfStale("Activity");
  sfStale.c(textEl("Music", "stale"));
  El ltStale("Activity");
  ltStale.c(El("EndCompose_2").c(textEl("Seq", "stale")));
  // The letter tracing probe reads entry 0. If the good file's entries were appended to a leftover
  // one, "stale" would still be found there instead of "e1".
  const Case cases[] = {
      {"letter tracing", ltStale.document(), ltBook(), &makeKind<Curricular_LetterTracing>,
       [](CurriculaBase& b) { return static_cast<Curricular_LetterTracing&>(b).EndCompose_2(0); }, "e1"},
      {"rope cutting", sfStale.document(), sfGood.document(), &makeKind<Curricular_Strandfall>,
       [](CurriculaBase& b) { return static_cast<Curricular_Strandfall&>(b).GetCurrientMusic(); }, ""},
      {"shake and drag", sadDocument({}, {sadSeq("MUS", "stale")}), sadBook(), &makeKind<Curricular_ShakeAndDrag>,
       [](CurriculaBase& b) {
         const auto& cues = static_cast<Curricular_ShakeAndDrag&>(b).GetHeader().mSequences;
         return cues.count("MUS") ? cues.at("MUS") : std::string();
       },
       "tune"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CurriculaBase> bank(c.make());
    // Failing twice on the same bank shows that the second attempt starts clean as well and does
    // not build on the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(bank->Load(write(c.failing, "failing.xml")));
      EXPECT_FALSE(bank->IsLoad());
      EXPECT_EQ(c.probe(*bank), "");
    }
    ASSERT_TRUE(bank->Load(write(c.good, "good.xml")));
    EXPECT_EQ(c.probe(*bank), c.afterGood);
  }
}

// Limits count letters as the activities lay them out, not bytes: "é" is one.
TEST_F(ActivityCurricula, LetterLimitsCountLettersNotBytes) {
  std::vector<std::pair<std::string, std::string>> three = {{"eAT_CA", "a"}, {"", "b"}, {"", "c"}};
  std::string e16;
  for (int i = 0; i < 16; ++i) e16 += "\xC3\xA9";  // 16 letters, 32 bytes
  // RefusedCase is reused for its layout, but here both questions must be kept. The cart text is
  // written as two literals because a hex escape takes every hex digit after it, and the "c" of
  // "co#e" would be read as one.
  const std::vector<RefusedCase> cases = {
      {"cart: five letters in six bytes",
       typedDocument({typedLevel("Level", 1, {typedRound(0, {typedQuestion("1", three, "c#t"),
                                                             typedQuestion("2", three, "\xC3\xA9" "co#e")})})}),
       &makeKind<Curricular_DragAndDrop>},
      {"marksman: 48 letters in 96 bytes",
       typedDocument({typedLevel("Level", 1, {typedRound(0, {typedQuestion("1", three),
                                                             typedQuestion("2", {{"eAT_CA", e16}, {"", e16}, {"", e16}})})})}),
       &makeKind<Curricular_Marksman>},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CurriculaBase> bank(c.make());
    // Counted in bytes, the marksman question would be 96 long, twice the 48 letters that are
    // accepted.
    ASSERT_TRUE(bank->Load(write(c.keptAndRefused, "letters.xml")));
    EXPECT_EQ(idsOf(*bank, 1, 0), (std::set<int>{1, 2}));
  }
}

// ---- the demo title's files -------------------------------------------------------------

// Every round of every level, in order, answered all right: a run at a new
// level starts at round 0, and one after an all-right round takes the next.
void walkAllRounds(CurriculaBase& bank, FakeCurriculaEngine& engine) {
  for (const auto& level : bank.GetQuestions()) {
    // The tests in this document walk reading levels 1 to 3; a level outside that range is passed
    // over without a check.
    if (level.first < 1 || level.first > 3) continue;
    // The level must be set before BeginCurricula, which reads it from the engine to choose what
    // to run.
    engine.level = level.first;
    // Rounds are counted from 0 up to the size of the map, so a gap in a level's round numbers
    // would fail the check below.
    for (int round = 0; round < (int)level.second.size(); ++round) {
      SCOPED_TRACE("level " + std::to_string(level.first) + " round " + std::to_string(round));
      ASSERT_TRUE(bank.BeginCurricula());
      ASSERT_EQ(bank.GetCurrentRound(), round);
      // Taken before the answers start, so the loop gives one answer per question and the log can
      // be compared with the same number.
      const std::size_t questions = bank.GetCurrentQuestions()->size();
      for (std::size_t i = 0; i < questions; ++i) {
        ASSERT_NE(bank.GetCurrentQuestion(), nullptr);
        bank.MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
        bank.StepToNextQuestion();
      }
      EXPECT_TRUE(bank.IsRoundFinished());
      // The log has to hold this run's answers alone. Were it carried over from the round before,
      // the count would be too high from the second round on.
      EXPECT_EQ(bank.GetAnswerLog().size(), questions);
      // The run has to be closed before the next BeginCurricula, which then moves on because every
      // answer was right.
      bank.EndCurricula();
    }
  }
}

TEST_F(ActivityCurricula, TheDemoTitlesCurriculaLoadAndWalkThroughEveryRound) {
  const std::pair<const char*, const char*> files[] = {
      {"eAT_BinaryChoice", "BinaryChoice.xml"},
      {"eAT_Strandfall", "Strandfall.xml"},
      {"eAT_EOB", "EndOfBook.xml"},
      {"eAT_LetterTracing", "LetterTracing.xml"},
      {"eAT_ShakeAndDrag", "ShakeAndDrag.xml"},
      {"eAT_WordBuild", "WordBuilder.xml"},
      {"eAT_Marksman", "Marksman.xml"},
      {"eAT_DragAndDrop", "DragAndDrop.xml"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.second);
    const std::string path = sbtest::sourceDir() + "/samples/Data/Curricula/" + file.second;
    // The factory picks the kind by its type name. The test then loads the file itself, so that
    // the trace of that load can be captured.
    CurriculaBase* bank = CurriculaFactory::Create(file.first, path.c_str());
    ASSERT_NE(bank, nullptr);
    testing::internal::CaptureStdout();
    const bool loaded = bank->Load(path);
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // Nothing in our own content is left out.
    EXPECT_EQ(trace.find("left out"), std::string::npos) << trace;
    EXPECT_FALSE(bank->GetQuestions().empty());
    // All files share one engine double, and the walk sets its level anew for each level. A fatal
    // failure inside the walk ends just that walk, and the loop goes on with the next file.
    walkAllRounds(*bank, services.engine);
  }
}

// The letter cart's page draws the strip that slides the cart, and hangs its
// three tiles, for a gap from the cart's middle slot (the activity moves the
// strip with the gap's slot; the page's drawing does not move): at every
// reading level each question of the book has its gap there, offers three
// tiles and fills the gap with any of them.
TEST_F(ActivityCurricula, TheDemoLetterCartHasItsGapUnderTheMiddleTileAtEveryLevel) {
  Curricular_DragAndDrop bank;
  ASSERT_TRUE(bank.Load(sbtest::sourceDir() + "/samples/Data/Curricula/DragAndDrop.xml"));
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const auto lv = bank.GetQuestions().find(level);
    ASSERT_NE(lv, bank.GetQuestions().end());
    std::size_t questions = 0;
    for (const auto& round : lv->second)
      for (const auto& item : round.second) {
        // The bank stores questions by their base type, so the cart text and the answer lists need
        // this cast.
        const auto* q = dynamic_cast<const Curricular_DragAndDrop::_Question_DragAndDrop*>(item.get());
        ASSERT_NE(q, nullptr);
        const std::string& cart = q->mCartText;
        SCOPED_TRACE(cart);
        ASSERT_TRUE(cart.size() >= 1 && cart.size() <= Curricular_DragAndDrop::kCartSlots);
        // A text that fills all slots starts in slot 0, and a shorter one starts in slot 1. "c#t"
        // thus has its gap at index 1 on slot 2, the middle one, whereas "#at" would put it on
        // slot 1 and fail.
        const std::size_t firstSlot = cart.size() == Curricular_DragAndDrop::kCartSlots ? 0 : 1;
        const std::size_t gap = cart.find('#');
        ASSERT_NE(gap, std::string::npos);
        EXPECT_EQ(firstSlot + gap, 2u);
        // The gap may be several "#" long. When it runs to the end of the text nothing follows it,
        // and the length of the text serves as its end: "ca##" has its gap at 2 and a length of 4
        // - 2 = 2.
        const std::size_t gapEnd = cart.find_first_not_of('#', gap);
        const std::size_t gapLength = (gapEnd == std::string::npos ? cart.size() : gapEnd) - gap;
        EXPECT_EQ(q->mCaAnswers.size() + q->mWaAnswers.size(), Curricular_DragAndDrop::kAnswers);
        EXPECT_FALSE(q->mCaAnswers.empty());
        // Wrong answers must fit the gap as well as right ones, since any tile can be dropped
        // there. Both sizes are in bytes, so a letter of two bytes in a tile would not match a
        // single "#".
        for (const auto* answers : {&q->mCaAnswers, &q->mWaAnswers})
          for (const WordWrapper& a : *answers) EXPECT_EQ(a.mText.size(), gapLength) << a.mText;
        ++questions;
      }
    // Guards against a level that passes because it holds too few questions to check.
    EXPECT_GE(questions, 2u);
  }
}

}  // namespace
