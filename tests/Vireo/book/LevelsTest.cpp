// Reading levels: the start level, assessment of answers (raise, blocked
// raise, lowering), a grade change, the player without a save, and the
// cross-levelling file "GlobalBook.dat".
#include "BookEngineFixture.h"
#include "GEBase/Endian.h"
#include "IStage/ISCore.h"

#include <fstream>
#include <iterator>

namespace {

using namespace booktest2;

// A curriculum attached to the level record, never run at this level.
struct Unplayed : CurriculumProgress {
  // Level 1 is also the start level of the "blocked raise" case. Round 0 with no question bits
  // means nothing has been played, which is enough to hold back a raise that the answers have
  // earned.
  int GetCurrentLevel() const override { return 1; }
  int GetCurrentRound() const override { return 0; }
  QuestionBits GetCurrentRoundProgress() const override { return {}; }
  QuestionBits GetCurrentStatusProgress() const override { return {}; }
  void SetArchiveIndex(int) override {}
};

// The state comes before the question id in each pair: 1 is a right answer and 3 a wrong one.
std::vector<Vireo::AnswerPool> answers(std::vector<std::pair<int, int>> stateAndId) {
  std::vector<Vireo::AnswerPool> out;
  for (auto [state, id] : stateAndId) out.push_back(Vireo::AnswerPool{state, id});
  return out;
}
// Four right and one wrong, question ids 0..4.
std::vector<Vireo::AnswerPool> mostlyRight() { return answers({{1, 0}, {1, 1}, {1, 2}, {3, 3}, {1, 4}}); }
// One right of five is 0.2, below the LvDownThreshold of 0.5; the four of five above make 0.8,
// over the LvUpThreshold of 0.75. Both pools hold exactly the five answers LvAssessment asks for.
std::vector<Vireo::AnswerPool> mostlyWrong() { return answers({{3, 0}, {3, 1}, {1, 2}, {3, 3}, {3, 4}}); }

std::string globalBookPath() { return ISCore_GetGlobalBookArchivePathWithName(); }

// Reads the shared file as little-endian words, so bytes FF FF FF FF come out as -1. A missing
// file gives an empty list, and a length that is no multiple of four adds -999, which makes a
// comparison with the expected words fail.
std::vector<int> globalBookWords() {
  std::ifstream in(globalBookPath(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> words;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    words.push_back((int)loadLE32(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
  if (bytes.size() % 4) words.push_back(-999);
  return words;
}

class Levels : public BookEngine {
protected:
  std::vector<El> levelling(bool cross, bool gradeJudge = false) {
    return {typed("CrossLeveling", "bool", cross ? "true" : "false"),
            typed("GradeJudge", "bool", gradeJudge ? "true" : "false"), typed("LvAssessment", "int", "5"),
            typed("LvUpThreshold", "float", "0.75"), typed("LvDownThreshold", "float", "0.5"),
            enginetest::prop("BookLvString", "Seed, Sprout Bloom")};
  }
  // The record is filled before start because the engine takes its level from it while starting.
  // The stored grade 1 equals the one start saves in the profile, so no grade change is seen.
  // LvRangeLow 3 makes reading level 1 cross level 3.
  void startAtLevel(int title, bool cross = false) {
    level()->mTitleLevel = title;
    level()->mReadLevel = title;
    level()->mUserGrade = 1;
    start(levelling(cross), {typed("LvRangeLow", "int", "3")});
  }
};

TEST_F(Levels, FirstStartTakesTheGradeLevelOrTheSharedFile) {
  start(levelling(false, true), {}, 255);
  EXPECT_EQ(engine->getTitleLevel(), 2);
  EXPECT_EQ(engine->getReadLevel(), 2);
  EXPECT_EQ(level()->mTitleLevel, 2);

  // A title with cross level 3 for its level 1 reads the shared file: stored
  // k - 1 = 4 is cross level 4, reading level 2; a damaged file reads as none.
  level()->mTitleLevel = -1;
  // The "BOOK" mark is followed by five little-endian words; the level is the last one, at offset
  // 20.
  const unsigned char raised[24] = {'B', 'O', 'O', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  ASSERT_TRUE(enginetest::write(globalBookPath(), std::string((const char*)raised, 24)));
  start(levelling(true, true), {typed("LvRangeLow", "int", "3")}, 255);
  EXPECT_EQ(engine->getTitleLevel(), 2);

  // start replaces the engine but keeps the save record, so -1 must be put back for the next start
  // to count as a first one.
  level()->mTitleLevel = -1;
  // Three bytes are too short even for the mark, so this counts as no file, not as level 0. With
  // GradeJudge off, grade 255 has no say either and the level is 1.
  ASSERT_TRUE(enginetest::write(globalBookPath(), "BOO"));
  start(levelling(true, false), {typed("LvRangeLow", "int", "3")}, 255);
  EXPECT_EQ(engine->getTitleLevel(), 1);  // no file, no grade judging
}

struct LevellingCase {
  const char* name;
  int startLevel;
  bool unplayedActivity;
  int player;
  std::vector<Vireo::AnswerPool> (*answers)();
  int titleAfter, readAfter;
  // An assessment that reaches a decision empties the counters, even at the top or bottom where
  // the level cannot move; a blocked raise keeps its five answers.
  int answeredAfter;  // the counters left
  std::vector<std::string> popups;
  bool writesSharedFile;
};

TEST_F(Levels, AssessmentScenarios) {
  // At either end of the range the level stays and no popup comes, yet the shared file is written.
  // Player 3 does not take the stored level 3: play begins at 1, the raise leads to 2, and the
  // shared file is left alone.
  const LevellingCase cases[] = {
      {"raise", 1, false, 1, mostlyRight, 2, 2, 0, {"Level Up!"}, true},
      {"blocked raise", 1, true, 1, mostlyRight, 1, 1, 5, {}, false},
      {"raise at the top", 3, false, 1, mostlyRight, 3, 3, 0, {}, true},
      {"lowering", 3, false, 1, mostlyWrong, 2, 2, 0, {}, true},
      {"lowering at the bottom", 1, false, 1, mostlyWrong, 1, 1, 0, {}, true},
      {"player 3 starts at 1", 3, false, 3, mostlyRight, 2, 2, 0, {"Level Up!"}, false},
  };
  for (const LevellingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The player is chosen before start, which saves the grade to the profile of the current
    // player.
    host::Session::get().setPlayerId(c.player);
    // With the file of the previous case gone, finding one after the assessment proves that this
    // case wrote it.
    std::remove(globalBookPath().c_str());
    newSave();
    Unplayed unplayed;
    if (c.unplayedActivity) level()->AttachActivityCurriculum(&unplayed);
    level()->mAccessEachActivity = true;  // as "AutoLeveling" configures by default
    startAtLevel(c.startLevel, true);
    popups().clear();

    // The answer is false in every case, a raise included, so the outcome has to be read from the
    // levels and counters.
    EXPECT_FALSE(engine->assessAnswers(c.answers()));
    EXPECT_EQ(engine->getTitleLevel(), c.titleAfter);
    EXPECT_EQ(engine->getReadLevel(), c.readAfter);
    int answered, correct, wrong;
    engine->getLevelingCounters(answered, correct, wrong);
    EXPECT_EQ(answered, c.answeredAfter);
    EXPECT_EQ(popups(), c.popups);
    EXPECT_EQ(std::ifstream(globalBookPath()).good(), c.writesSharedFile);
    WqEngine::shutDown();
    engine = nullptr;
    // The record was given the address of unplayed, which dies at the end of this pass, so its
    // blocks are emptied first.
    level()->mActivityBlocks.fill(_activityBlock{});
  }
  host::Session::get().setPlayerId(1);
}

TEST_F(Levels, TheCrossLevelRangeIsReadWhateverItsType) {
  struct Case {
    const char* type;
    const char* value;
    int expected;
  };
  // A string gives its leading number, "6 and up" being 6, and 0 when it has none. Both keys get
  // the same value because reading level 1 maps to the low end itself, so one expected number
  // serves both checks.
  for (Case c : {Case{"int", "4", 4}, Case{"bool", "true", 1}, Case{"bool", "false", 0}, Case{"string", "6 and up", 6},
                 Case{"string", "none", 0}}) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    start(levelling(false), {typed("LvRangeHigh", c.type, c.value), typed("LvRangeLow", c.type, c.value)});
    EXPECT_EQ(engine->getLvRangeHigh(), c.expected);
    EXPECT_EQ(engine->ReadingLevelToCrossLevel(Vireo::ELEVEL_1), c.expected);
  }
}

TEST_F(Levels, AQuestionCountsOncePerPeriodAndOddIdsAreSkipped) {
  startAtLevel(1);
  // Only the first answer to question 7 counts; its repeat and the ids -1, 1024 and 99999 are
  // passed over. State 2 marks question 8 as seen without adding to the counters. One counted
  // answer is short of the five needed, so no assessment clears them.
  engine->assessAnswers(answers({{1, 7}, {1, 7}, {1, -1}, {1, 1024}, {1, 99999}, {2, 8}}));
  int answered, correct, wrong;
  engine->getLevelingCounters(answered, correct, wrong);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(correct, 1);
  // The skipped ids must not have set a bit in another word.
  for (size_t i = 1; i < level()->mAssessedQuestions.size(); ++i) EXPECT_EQ(level()->mAssessedQuestions[i], 0u);
  EXPECT_EQ(level()->mAssessedQuestions[0], (1u << 7) | (1u << 8));
}

TEST_F(Levels, AGradeChangeResetsALevelNeverChangedByAssessment) {
  level()->mTitleLevel = 3;
  level()->mUserGrade = 0;
  level()->mLevelingAnswered = 4;
  // The stored grade 0 differs from the profile's 255, so level 3 gives way to the grade's level
  // 2, the new grade is stored and the four counted answers are dropped.
  start(levelling(false, true), {}, 255);
  EXPECT_EQ(engine->getTitleLevel(), 2);
  EXPECT_EQ(level()->mUserGrade, 255);
  EXPECT_EQ(level()->mLevelingAnswered, 0);

  // Once levelling changed it, the grade no longer decides.
  level()->mTitleLevel = 3;
  level()->MarkLevelingOccured(true);
  // The grade changes again, from 255 to 0, but the mark set above keeps level 3.
  start(levelling(false, true), {}, 0);
  EXPECT_EQ(engine->getTitleLevel(), 3);
}

TEST_F(Levels, SharedFileBytesAfterARaiseAndAfterALowering) {
  startAtLevel(1, true);  // cross level of reading level 1: 3
  engine->assessAnswers(mostlyRight());
  // k = 3 + 2 - 1 = 4
  EXPECT_EQ(globalBookWords(), (std::vector<int>{0x4B4F4F42, 3, -1, -1, -1, 3}));

  // The same question ids count again here, as the first assessment has ended their period.
  // Lowering from 3 to 2 also gives k = 4, but the last word then holds k itself, where a raise
  // stores k - 1 = 3.
  startAtLevel(3, true);
  engine->assessAnswers(mostlyWrong());
  EXPECT_EQ(engine->getTitleLevel(), 2);
  EXPECT_EQ(globalBookWords(), (std::vector<int>{0x4B4F4F42, -1, 2, -1, -1, 4}));
}

TEST_F(Levels, ReadLevelIsKeptToExistingLevelsAndRereadsTheStory) {
  startAtLevel(2);
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  engine->setGameScene(&scene);
  // Level 9 is cut to 3, the highest. The change interrupts the page and has it read the story
  // again, while setting level 3 once more calls nothing.
  engine->setReadLevel(static_cast<Vireo::ELevelId>(9));
  EXPECT_EQ(engine->getReadLevel(), 3);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"page event OnInterrupt 0", "page ReadStory"}));
  log.clear();
  engine->setReadLevel(Vireo::ELEVEL_3);
  EXPECT_TRUE(log.calls.empty());
  // The scene is local to this test and the engine outlives it until TearDown, so it is detached
  // here.
  engine->setGameScene(nullptr);
  // Names count from 1, and the comma with its space in "Seed, Sprout Bloom" leaves no empty name
  // between; a level past the last name gives an empty string.
  EXPECT_EQ(engine->getLevelName(2), "Sprout");
  EXPECT_EQ(engine->getLevelName(4), "");
}

}  // namespace
