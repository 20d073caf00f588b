// Levels, rounds and questions of a loaded bank, shuffling, and progress
// restored from and saved into the level record.
#include "CurriculumTestSupport.h"

#include "ArchiveTestSupport.h"
#include "UserArchive/ArchiveLevel.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace booktest;

namespace {

// Word id / 32 holds bit id % 32, so id 33 is bit 1 of word 1. There is no range check: callers
// must pass ids from 0 to 1023, as a negative or larger id would index outside the array.
void setBit(QuestionBits& bits, int id) { bits[id / 32] |= 1u << (id % 32); }
bool bit(const QuestionBits& bits, int id) { return (bits[id / 32] >> (id % 32)) & 1u; }

// The ids are sorted before comparing because the order after a load is not fixed; only the set 0,
// 1, 2 is.
TEST_F(CurriculumTest, FreshLoadStartsAtLevelOneRoundZeroWithNothingDone) {
  auto bank = load(bcBook());
  EXPECT_EQ(bank->GetCurrentLevel(), 1);
  EXPECT_EQ(bank->GetLastLevel(), 1);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  EXPECT_EQ(bank->GetCurrentRoundNumber(), 2);
  std::vector<int> ids = bank->ids();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(bank->IsRoundFinished());
  EXPECT_EQ(bank->GetCurrentRoundProgress(), QuestionBits{});
}

TEST_F(CurriculumTest, RestoringABlockSanitisesLevelAndRoundAndMarksAnswers) {
  // Level 1 gets three rounds so that 5 and -2 are out of range while 2 is the last valid round.
  // The question with id -1 has no bit in the block and must stay open whatever the block holds.
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, {bcQuestion(0), bcQuestion(1), bcQuestion(-1), bcQuestion(3)}),
                                             bcRound(1, bcQuestions(10, 1)), bcRound(2, bcQuestions(20, 1))})}));
  _activityBlock block;
  block.level = 0;  // outside 1..3
  // Level and round are corrected separately: level 0 becomes 1 and round 5 becomes 0, not the
  // nearest valid round.
  block.round = 5;  // beyond the level's three rounds
  setBit(block.doneBits, 0);
  setBit(block.doneBits, 1);
  // Question 0 has only its done bit and restores as wrong; question 1 has both bits and restores
  // as correct. The done bit decides whether the correct bit is read at all.
  setBit(block.correctBits, 1);
  setBit(block.correctBits, 3);  // right without done counts for nothing
  block.doneBits[31] = ~0u;      // ids the bank does not have
  bank->RevertProgressFrom(&block);

  EXPECT_EQ(bank->GetCurrentLevel(), 1);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  EXPECT_EQ(bank->GetLastLevel(), 1);
  auto& q0 = bank->at(bank->positionOf(0));
  auto& q1 = bank->at(bank->positionOf(1));
  auto& q3 = bank->at(bank->positionOf(3));
  EXPECT_TRUE(q0.mDone);
  EXPECT_EQ(q0.mAnswerState, Vireo::EAS_WRONG);
  EXPECT_TRUE(q1.mDone);
  EXPECT_EQ(q1.mAnswerState, Vireo::EAS_CORRECT);
  EXPECT_FALSE(q3.mDone);
  EXPECT_EQ(q3.mAnswerState, 0);
  EXPECT_FALSE(bank->at(bank->positionOf(-1)).mDone);
  // Pinned to a question not done.
  EXPECT_FALSE(bank->GetCurrentQuestion()->mDone);

  // The level is valid now, so only the round is corrected: -2 falls back to 0, while 2 is
  // accepted.
  block.level = 1;
  block.round = -2;
  bank->RevertProgressFrom(&block);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  block.round = 2;
  bank->RevertProgressFrom(&block);
  EXPECT_EQ(bank->GetCurrentRound(), 2);
}

// The third argument decides whether the answers of the round are cleared. With false the answered
// question stays done and the current question moves on to an open one; with true it is open
// again.
TEST_F(CurriculumTest, SetLevelRoundWrapsPastTheLastRoundAndKeepsAnswersUnlessReset) {
  auto bank = load(bcBook());
  bank->SetLevelRound(1, 1, true);
  EXPECT_EQ(bank->GetCurrentRound(), 1);
  bank->at(0).mDone = true;
  bank->at(0).mAnswerState = Vireo::EAS_CORRECT;
  const int answered = bank->at(0).mId;
  bank->SetLevelRound(1, 1, false);
  // Looked up by id again, because its position may have changed since it was answered.
  EXPECT_TRUE(bank->at(bank->positionOf(answered)).mDone);
  EXPECT_NE(bank->GetCurrentQuestion()->mId, answered);  // pinned past it
  bank->SetLevelRound(1, 1, true);
  EXPECT_FALSE(bank->at(bank->positionOf(answered)).mDone);
  // The level has rounds 0 and 1, so asking for 2 lands on round 0. A negative round does the same
  // below, and the level change to 2 still goes through.
  bank->SetLevelRound(1, 2, true);  // the round count
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  bank->SetLevelRound(2, -1, true);
  EXPECT_EQ(bank->GetCurrentLevel(), 2);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
}

// The return value says whether the start position itself was open. Positions 2 and 3 are done
// here, so a search from 2 passes both, wraps to 0 and returns false, while one from 1 stays put
// and returns true.
TEST_F(CurriculumTest, PinningWrapsToTheFirstQuestionNotDone) {
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 4))})}));
  bank->at(2).mDone = true;
  bank->at(3).mDone = true;
  int out = 9;
  EXPECT_FALSE(bank->PinToValidQuestion(2, out));
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(bank->PinToValidQuestion(1, out));
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(bank->PinToValidQuestion(7, out));  // past the end starts at 0
  EXPECT_EQ(out, 0);
  for (int i = 0; i < 4; ++i) bank->at(i).mDone = true;
  // The 9 is a marker: with no open question the output is not written, so a caller must give it a
  // usable value beforehand.
  out = 9;
  bank->PinToValidQuestion(0, out);
  EXPECT_EQ(out, 9);  // every question done: left alone

  // Stepping walks the questions not done and stops once the round is done.
  for (int i = 0; i < 4; ++i) bank->at(i).mDone = i == 1;
  // Only position 1 is done, so the step from 0 skips it and lands on 2. Once all four are done
  // the index stays at 2.
  bank->mCurIndex = 0;
  bank->StepToNextQuestion();
  EXPECT_EQ(bank->GetCurrentIndex(), 2);
  for (int i = 0; i < 4; ++i) bank->at(i).mDone = true;
  bank->StepToNextQuestion();
  EXPECT_EQ(bank->GetCurrentIndex(), 2);
}

TEST_F(CurriculumTest, ShuffleDrawsOnceForEachPositionAfterTheFirst) {
  auto one = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 1))})}));
  one->DoShuffleAllQuestion();
  EXPECT_EQ(one->ids(), std::vector<int>{0});

  auto two = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 2))})}));
  std::set<bool> seen;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    // Each pass shuffles the order left by the pass before, so the expected result is built from
    // the current ids and not from 0, 1.
    const std::vector<int> before = two->ids();
    std::srand(seed);
    // Drawing once and then seeding again with the same value lets the shuffle see the same
    // number. For two questions the test expects a single draw: an even number swaps the entries,
    // an odd one leaves them. An extra or differently used draw in the shuffle would break this
    // prediction.
    const bool swap = std::rand() % 2 == 0;  // j = 0 trades places with entry 1
    std::srand(seed);
    two->DoShuffleAllQuestion();
    std::vector<int> expected = before;
    if (swap) std::swap(expected[0], expected[1]);
    EXPECT_EQ(two->ids(), expected) << seed;
    seen.insert(swap);
  }
  // Guards the test itself: if all sixteen seeds gave the same parity, one of the two branches
  // would go unchecked.
  EXPECT_EQ(seen.size(), 2u);  // both outcomes occurred

  // A bigger round is a permutation of itself.
  auto five = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 5))})}));
  std::vector<int> ids = five->ids();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(CurriculumTest, RoundAndLevelPredicates) {
  auto bank = load(bcBook());
  // Answers only the questions of the current round, so it has to be called again after each step
  // to another round.
  auto answerAll = [&](Vireo::EAnswerState state) {
    for (size_t i = 0; i < bank->mCurQuestions->size(); ++i) {
      bank->at((int)i).mDone = true;
      bank->at((int)i).mAnswerState = state;
    }
  };
  answerAll(Vireo::EAS_CORRECT);
  EXPECT_TRUE(bank->IsRoundFinished());
  EXPECT_TRUE(bank->IsCurRoundAllCa());
  EXPECT_FALSE(bank->IsCurLevelFinished());  // round 1 is still open
  bank->StepToNextRound();
  EXPECT_EQ(bank->GetCurrentRound(), 1);
  answerAll(Vireo::EAS_CORRECT);
  // One wrong answer leaves the round and level finished but no longer all correct, which
  // separates the two kinds of predicate.
  bank->at(0).mAnswerState = Vireo::EAS_WRONG;
  EXPECT_TRUE(bank->IsCurLevelFinished());
  EXPECT_FALSE(bank->IsCurLevelAllCa());
  EXPECT_FALSE(bank->IsCurRoundAllCa());
  bank->StepToNextRound();
  EXPECT_EQ(bank->GetCurrentRound(), 0);  // wraps, with the round reset
  EXPECT_FALSE(bank->IsRoundFinished());
}

TEST_F(CurriculumTest, ProgressSetsHoldOnlyIdsOfTheBookRange) {
  // 1023 is the last id with a bit, being bit 31 of word 31; 1024 would need a word 32. Question 5
  // is never answered and so must be in neither set.
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, {bcQuestion(0), bcQuestion(33), bcQuestion(1023),
                                                          bcQuestion(1024), bcQuestion(-1), bcQuestion(5)})})}));
  for (int id : {0, 33, 1023, 1024, -1}) {
    auto& q = bank->at(bank->positionOf(id));
    q.mDone = true;
    // 33 is answered wrongly, so it belongs in the done set but not in the right set. 1024 and -1
    // are answered correctly and still appear in neither.
    q.mAnswerState = id == 33 ? Vireo::EAS_WRONG : Vireo::EAS_CORRECT;
  }
  QuestionBits done{}, right{};
  for (int id : {0, 33, 1023}) setBit(done, id);
  for (int id : {0, 1023}) setBit(right, id);
  EXPECT_EQ(bank->GetCurrentRoundProgress(), done);
  EXPECT_EQ(bank->GetCurrentStatusProgress(), right);
}

TEST_F(CurriculumTest, LevelsAndRoundsTheBankLacksAreEmptyNotFatal) {
  El noRounds("Level");
  noRounds.a("Level", "2");
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 1)), bcRound(5, bcQuestions(5, 1))}),
                                 std::move(noRounds), bcLevel(3, {bcRound(0, {})})}));
  // Three ways to have nothing to play: level 2 has no round list, level 3 has a round without
  // questions, and level 7 does not exist. Stepping, marking and reading must all do nothing in
  // each case.
  for (int level : {2, 3, 7}) {
    SCOPED_TRACE(level);
    bank->SetLevelRound(level, 0, true);
    EXPECT_TRUE(bank->GetCurrentQuestions() == nullptr || bank->GetCurrentQuestions()->empty());
    EXPECT_EQ(bank->GetCurrentQuestion(), nullptr);
    bank->StepToNextRound();
    bank->StepToNextQuestion();
    bank->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    QuestionItem_BinaryChoice item;
    // With no current question GetQuestion leaves the item as it was, so this text must survive
    // the call.
    item.mPrompt = "untouched";
    bank->GetQuestion(&item);
    EXPECT_EQ(item.mPrompt, "untouched");
    EXPECT_EQ(bank->GetCurrentRoundProgress(), QuestionBits{});
  }
  // Rounds keyed with a gap: a missing round number falls back to round 0.
  bank->SetLevelRound(1, 1, true);
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  bank->StepToNextRound();  // (0 + 1) % 2 is missing
  EXPECT_EQ(bank->GetCurrentRound(), 0);
  // Rounds are checked by key and not against the round count: 5 is accepted although the level
  // has only two rounds.
  bank->SetLevelRound(1, 5, true);
  EXPECT_EQ(bank->GetCurrentQuestion()->mId, 5);
  EXPECT_TRUE(services.engine.badges.empty());
}

// ---- the level record -----------------------------------------------------------

ArchiveLevel* gRecord = nullptr;
// Lets a test prove that no block was asked for at all, which the content of the record alone
// could not show.
int gLookups = 0;
// The hook receives only an index, so the record comes from gRecord. Pointing gRecord at another
// record redirects the lookups that follow, which is how the save and reload test below plays a
// second session.
_activityBlock* recordBlock(int index) {
  ++gLookups;
  return gRecord ? gRecord->GetActivityProgressBlock(index) : nullptr;
}

// Adds a level record to the basic fixture and routes block lookups to it. The pointer and counter
// are globals that outlast a test, so SetUp sets both anew, and TearDown clears the pointer before
// the record it refers to is destroyed.
struct ArchivedCurriculum : CurriculumTest {
  ArchiveLevel record;
  void SetUp() override {
    CurriculumTest::SetUp();
    gRecord = &record;
    gLookups = 0;
    curriculum_archive::gBlockLookup = recordBlock;
  }
  void TearDown() override {
    gRecord = nullptr;
    CurriculumTest::TearDown();
  }
};

TEST_F(ArchivedCurriculum, ProgressTravelsThroughTheSavedLevelRecord) {
  services.engine.level = 1;
  const std::string path = write(bcBook());
  OpenBank first;
  // Attached before loading: the returned index 0 is the block this bank restores from and is
  // saved to.
  ASSERT_EQ(record.AttachActivityCurriculum(&first), 0);
  ASSERT_TRUE(first.Load(path));
  ASSERT_TRUE(first.BeginCurricula());
  EXPECT_EQ(record.GetActivityProgressBlock(0)->checked, 1);
  const int rightId = first.GetCurrentQuestion()->mId;
  first.MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  first.StepToNextQuestion();
  const int wrongId = first.GetCurrentQuestion()->mId;
  first.MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  first.EndCurricula();

  // Saved with the live progress, read back by a new player session.
  ArchiveLevel reread;
  // The saved bytes carry the answers held by the first bank, so that bank must still exist when
  // the record is written.
  archtest::loadInto(reread, archtest::bytesOf(record));
  gRecord = &reread;
  OpenBank second;
  // The index is set by hand and nothing is attached to the new record, yet the index alone is
  // enough for Load to find the block and restore it.
  second.SetArchiveIndex(0);
  ASSERT_TRUE(second.Load(path));
  EXPECT_EQ(second.GetCurrentLevel(), 1);
  EXPECT_EQ(second.GetCurrentRound(), 0);
  EXPECT_EQ(second.at(second.positionOf(rightId)).mAnswerState, Vireo::EAS_CORRECT);
  EXPECT_EQ(second.at(second.positionOf(wrongId)).mAnswerState, Vireo::EAS_WRONG);
  // The three ids of the round add up to 3, so taking away the two answered ones leaves the open
  // one: with 2 right and 0 wrong it is 1.
  const int openId = 0 + 1 + 2 - rightId - wrongId;
  EXPECT_FALSE(second.at(second.positionOf(openId)).mDone);
  EXPECT_EQ(second.GetCurrentQuestion()->mId, openId);
  EXPECT_TRUE(bit(reread.GetActivityProgressBlock(0)->doneBits, rightId));

  // The next run at the same level resumes the round.
  ASSERT_TRUE(second.BeginCurricula());
  EXPECT_EQ(second.GetCurrentQuestion()->mId, openId);
  EXPECT_EQ(second.at(second.positionOf(rightId)).mAnswerState, Vireo::EAS_CORRECT);
}

TEST_F(ArchivedCurriculum, SavingBeforeTheActivityOpensKeepsTheSavedProgress) {
  ArchiveLevel saved;
  _activityBlock& block = *saved.GetActivityProgressBlock(0);
  block.level = 2;
  block.round = 1;
  setBit(block.doneBits, 20);
  setBit(block.correctBits, 20);
  const std::string bytes = archtest::bytesOf(saved);
  archtest::loadInto(record, bytes);

  OpenBank notYetLoaded;
  ASSERT_EQ(record.AttachActivityCurriculum(&notYetLoaded), 0);
  // Attaching a curriculum that has not loaded must not let its blank state overwrite the block:
  // saving again has to give the same bytes.
  EXPECT_EQ(archtest::bytesOf(record), bytes);

  ASSERT_TRUE(notYetLoaded.Load(write(bcBook())));
  EXPECT_EQ(notYetLoaded.GetCurrentLevel(), 2);
  EXPECT_EQ(notYetLoaded.GetCurrentRound(), 0);  // level 2 has one round
  // Question 20 is still marked correct although the saved round was corrected from 1 to 0, since
  // answers are restored by id and not by round.
  EXPECT_EQ(notYetLoaded.GetCurrentStatusProgress(), block.correctBits);
}

TEST_F(ArchivedCurriculum, CurriculumWithoutABlockLoadsFreshAndMarksNothing) {
  OpenBank bank;  // archive index -1: every block was taken
  ASSERT_TRUE(bank.Load(write(bcBook())));
  // An index of -1 has to be caught before the lookup, so the hook is not called by Load or,
  // further down, by BeginCurricula.
  EXPECT_EQ(gLookups, 0);
  EXPECT_EQ(bank.GetCurrentLevel(), 1);
  ASSERT_TRUE(bank.BeginCurricula());
  EXPECT_EQ(gLookups, 0);
  for (const _activityBlock& block : record.mActivityBlocks) EXPECT_EQ(block.checked, 0);

  // A block index whose block holds no attached curriculum is not marked.
  OpenBank stray;
  // Here the index is valid but the bank was never attached, so block 4 has no curriculum.
  // BeginCurricula still succeeds; only the checked mark is withheld.
  stray.SetArchiveIndex(4);
  ASSERT_TRUE(stray.Load(write(bcBook(), "stray.xml")));
  ASSERT_TRUE(stray.BeginCurricula());
  EXPECT_EQ(record.GetActivityProgressBlock(4)->checked, 0);
}

}  // namespace
