// The word builder on the activity rig: tiles dragged into blanks and judged,
// the feedback lists with their animations, three wrong words per question,
// the round's end, restart and exit; and the letter tile it is built from.
#include "ActivityRig.h"
#include "ActivityCurriculumFixtures.h"
#include "Activities/WordBuilder/WordBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::El;
using booktest::WbAnswer;
using Vec = tMath::tVector<float, 2>;

// Tiles 60 x 60 from x = 20 every 80 at y = 200 (their hit box from the
// origin); slots every 80 from x = 60 at y = 80, where a drop lands within
// 24.5 x 32 of the origin.
constexpr int kTiles = 4, kSlots = 5;
float tileX(int k) { return 20.0f + 80.0f * k; }
constexpr float kTileY = 200.0f;
float slotX(int p) { return 60.0f + 80.0f * p; }
constexpr float kSlotY = 80.0f;
constexpr int kCheckX = 420, kCheckY = 30;
// Two-letter tiles 80 x 40 from x = 20 every 100 at y = 280; the first pair
// blank between slots 2 and 3, where a drop lands within 49 x 32 of it.
constexpr int kPairTiles = 3;
float pairTileX(int k) { return 20.0f + 100.0f * k; }
constexpr float kPairTileY = 280.0f;
const float kPairSlotX[] = {(slotX(2) + slotX(3)) / 2, slotX(4) + 80.0f};

std::vector<std::string> wbLabels() {
  return {"Learning1", "Intro1", "Question1", "Learning2", "InstanceFrame", "WiredlessFrame", "Pressed",
          "TumbrikHappy", "TumbrikSad", "OnFire"};
}
std::vector<std::string> letterSymbols() {
  return {"Letters/a", "Letters/o", "Letters/u", "Letters/c", "Letters/t", "Letters/d", "Letters/g",
          "Letters/S1", "Letters/m", "Letters/A1", "Letters/f", "Letters/i", "Letters/sh1", "Letters/ch1"};
}

El wbOneLevel(std::vector<El> questions, const std::string& fill = "plop") {
  El root("Activity");
  if (!fill.empty()) root.c(booktest::textEl("FillBlank", fill));
  root.c(booktest::wbLevel("Level", 1, {booktest::wbRound(0, std::move(questions))}));
  return root;
}

// "c#t" with tiles a and o: cat is right, cot an anticipated wrong word.
El catQuestion(int id) {
  return booktest::wbQuestion(id, "c#t", {"a", "o"}, {{"eAT_CA", "cat", "s_cat"}, {"eAT_WA", "cot", "s_cot"}});
}

class WordBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    rig.scene = std::make_unique<acttest::RigScene>(wbLabels(), letterSymbols());
    acttest::RigScene& s = *rig.scene;
    // The scene plays labels of its own, so its animation paces the states.
    s.scene().SetAnimationDatas(s.file().GetAnimationDatas("RigClip"));
    for (int k = 0; k < kTiles; ++k) {
      SpriteNode* tile = s.Sprite(nullptr, "AnswerFrame" + std::to_string(k), tileX(k), kTileY, 60, 60);
      s.Clip(tile, "LetterAnim");
    }
    for (int p = 0; p < kSlots; ++p) {
      SpriteNode* slot = s.Sprite(nullptr, "QuestionFrame" + std::to_string(p), slotX(p), kSlotY, 10, 10);
      s.Clip(slot, "LetterAnim");
      s.Clip(nullptr, "FireWorks" + std::to_string(p));
    }
    s.Sprite(nullptr, "CheckComeOut", 400, 10, 40, 40);
    s.Clip(nullptr, "Tumbrik");
    for (int k = 0; k < kPairTiles; ++k)
      s.Clip(s.Sprite(nullptr, "AnswerDoubleFrame" + std::to_string(k), pairTileX(k), kPairTileY, 80, 40), "LetterAnim");
    for (int i = 0; i < 2; ++i)
      s.Clip(s.Sprite(nullptr, "QuestionDoubleFrame" + std::to_string(i), kPairSlotX[i], kSlotY, 10, 10), "LetterAnim");
  }

  bool start(const std::string& xml) {
    curriculum = acttest::loadCurriculum<Curricular_WordBuilder>(rig.dir, xml);
    return curriculum && rig.Start("eAT_WordBuild", curriculum.get());
  }
  WordBuilder& wb() { return *rig.as<WordBuilder>(); }
  int state() { return rig.activity() ? wb().GetState() : -2; }
  // Plays the learning part and the intro through, then the first prompt.
  void toWaitAnswer() {
    ASSERT_TRUE(rig.RunUntil([&] {
      rig.cues.EndAllButMusic();
      return state() == WordBuilder::eWBS_WaitAnswer;
    }));
  }
  WordBuildItem& tile(int k) { return *wb().GetLetters()[k]; }
  WordBuildItem& slot(int p) { return *wb().GetSlots()[p]; }
  WordBuildItem& pairTile(int k) { return *wb().GetPairLetters()[k]; }
  WordBuildItem& pairSlot(int i) { return *wb().GetPairSlots()[i]; }
  // Drags the tile from its home by its middle to a point.
  void drag(int k, float x, float y) { dragItem(tile(k), x, y); }
  void dragItem(WordBuildItem& item, float x, float y) {
    const Vec from = item.GetPosition();
    const int fx = (int)from.x + 30, fy = (int)from.y + 20;
    rig.Touch(IMT_TouchDown, fx, fy);
    rig.Touch(IMT_TouchDrag, (fx + (int)x) / 2, (fy + (int)y) / 2);
    rig.Touch(IMT_TouchDrag, (int)x, (int)y);
    rig.scene->Refresh();
    rig.Touch(IMT_TouchUp, (int)x, (int)y);
    rig.scene->Refresh();
  }
  // The tile showing that letter.
  int tileOf(const std::string& letter) {
    for (int k = 0; k < kTiles; ++k)
      if (tile(k).GetLetter() == letter && tile(k).IsVisible()) return k;
    ADD_FAILURE() << "no tile " << letter;
    return 0;
  }
  // Drops the tile on the blank; the fill cue it starts is ended, since the
  // check button ignores presses while an activity cue plays.
  void place(const std::string& letter, int slotIndex) {
    drag(tileOf(letter), slotX(slotIndex), kSlotY);
    rig.cues.End("plop");
  }
  void pressCheck() { rig.Tap(kCheckX, kCheckY); }
  bool checkShown() { return rig.scene->scene().GetChild("CheckComeOut", false)->IsVisible(); }
  int exits() const { return rig.Exits(); }
  std::vector<int> answerStates() const { return acttest::answerStates(*curriculum); }

  ActivityRig rig;
  std::unique_ptr<Curricular_WordBuilder> curriculum;
};

TEST_F(WordBuilderTest, LearningAndIntroPlayTheirListsThenTheFirstQuestionIsLaidOutCentred) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1)}).document()));
  EXPECT_EQ(state(), WordBuilder::eWBS_Learning);
  // The book's music and ambience give way to the activity's looping music.
  EXPECT_EQ(rig.host.musicPauses, 1);
  EXPECT_EQ(rig.host.ambientPauses, 1);
  const acttest::FakeCue* music = rig.cues.Find("m1");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->type, 1);
  EXPECT_EQ(music->flags, 6u);
  EXPECT_EQ(music->package, 4);
  EXPECT_FALSE(rig.button("Restart").visible);
  EXPECT_FALSE(checkShown());
  rig.Frame();
  ASSERT_TRUE(rig.cues.IsPlaying("l"));
  EXPECT_EQ(rig.cues.Find("l")->tag, WordBuilder::kTagLearning);

  // The learning label ends; the last learning cue still plays, so the intro
  // waits for it before its own cues.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == WordBuilder::eWBS_Intro; }));
  rig.Frames(3);
  EXPECT_FALSE(rig.cues.IsPlaying("i1"));
  rig.cues.End("l");
  rig.Frame();
  EXPECT_TRUE(rig.cues.IsPlaying("i1"));
  rig.cues.End("i1");
  rig.Frame();
  rig.cues.End("j");
  // The intro label starts after four seconds; then a second's pause before
  // the prompt.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == WordBuilder::eWBS_Question; }));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("p1"); }));
  EXPECT_EQ(rig.cues.Find("p1")->tag, WordBuilder::kTagPrompt);
  EXPECT_EQ(rig.cues.Find("p1")->flags, 4u);
  EXPECT_FALSE(rig.button("Restart").visible);
  rig.cues.End("p1");
  EXPECT_EQ(state(), WordBuilder::eWBS_WaitAnswer);
  EXPECT_TRUE(rig.button("Restart").visible);

  // 4 tiles, 2 choices: tiles 1 and 2; 5 slots, a pattern of 3: slots 1..3.
  EXPECT_EQ(wb().GetLetterStart(), 1u);
  EXPECT_EQ(wb().GetBlankStart(), 1u);
  EXPECT_FALSE(tile(0).IsVisible());
  EXPECT_TRUE(tile(1).IsVisible() && tile(2).IsVisible());
  EXPECT_FALSE(tile(3).IsVisible());
  EXPECT_EQ(tile(1).GetLetter(), "a");
  EXPECT_EQ(tile(1).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/a");
  EXPECT_EQ(rig.scene->ModesOf("AnswerFrame1:InstanceFrame"), 30);
  EXPECT_EQ(slot(1).GetLetter(), "c");
  EXPECT_TRUE(slot(2).IsBlank());
  EXPECT_FALSE(slot(2).IsVisible());
  EXPECT_TRUE(rig.scene->Played("QuestionFrame2:WiredlessFrame"));
  EXPECT_FALSE(slot(0).IsVisible() || slot(4).IsVisible());
}

TEST_F(WordBuilderTest, TilesDroppedIntoBlanksFillTheWordAndARightWordMovesOn) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1), catQuestion(2)}).document()));
  toWaitAnswer();
  const Vec home = tile(tileOf("o")).GetPosition();

  // The area of a blank: 24.5 either side, 32 above and below its origin.
  EXPECT_EQ(wb().GetBlankIndexByPos(Vec{slotX(2) + 24.5f, kSlotY + 32.0f}), 2);
  EXPECT_EQ(wb().GetBlankIndexByPos(Vec{slotX(2) - 24.5f, kSlotY - 32.0f}), 2);
  EXPECT_EQ(wb().GetBlankIndexByPos(Vec{slotX(2) + 24.6f, kSlotY}), -1);
  EXPECT_EQ(wb().GetBlankIndexByPos(Vec{slotX(1), kSlotY}), -1);  // a fixed letter takes nothing

  // A drop beside every blank sends the tile home.
  drag(tileOf("o"), slotX(2) + 25.0f, kSlotY);
  EXPECT_EQ(tile(tileOf("o")).GetPosition().x, home.x);
  EXPECT_EQ(slot(2).GetIndex(), -1);
  EXPECT_FALSE(checkShown());

  // On the blank it lands; the blank is filled, and the check comes out
  // once the fill cue has played (a tap on it is ignored while that plays).
  const int o = tileOf("o");
  drag(o, slotX(2) + 24.0f, kSlotY + 32.0f);
  EXPECT_EQ(slot(2).GetIndex(), o);
  EXPECT_EQ(slot(2).GetLetter(), "o");
  EXPECT_EQ(tile(o).GetPosition().x, slotX(2));
  EXPECT_EQ(rig.cues.Find("plop")->tag, WordBuilder::kTagFillBlank);
  EXPECT_FALSE(checkShown());
  EXPECT_FALSE(rig.button("Restart").visible);
  EXPECT_EQ(wb().getAnswer(), "cot");
  rig.Frames(3);
  EXPECT_FALSE(checkShown()) << "out while the fill cue plays";
  rig.cues.End("plop");
  EXPECT_TRUE(checkShown()) << "in as the fill cue ends";
  rig.Frame();
  EXPECT_TRUE(checkShown());

  // Another tile on the same blank sends the first one home.
  const int a = tileOf("a");
  place("a", 2);
  EXPECT_EQ(slot(2).GetIndex(), a);
  EXPECT_EQ(tile(o).GetPosition().x, home.x);
  EXPECT_EQ(wb().getAnswer(), "cat");

  // The right word: the hint, then the answer's cue with the happy animation
  // and fireworks over the three letters, then the (absent) effect.
  pressCheck();
  EXPECT_FALSE(checkShown());
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
  EXPECT_TRUE(rig.cues.IsPlaying("cah"));
  EXPECT_FALSE(rig.scene->Played("Tumbrik:TumbrikHappy"));
  rig.cues.End("cah");
  EXPECT_TRUE(rig.cues.IsPlaying("s_cat"));
  EXPECT_TRUE(rig.scene->Played("Tumbrik:TumbrikHappy"));
  for (int p = 1; p <= 3; ++p) {
    EXPECT_TRUE(rig.scene->Played("FireWorks" + std::to_string(p) + ":OnFire")) << p;
    EXPECT_TRUE(rig.scene->scene().GetChild("FireWorks" + std::to_string(p), false)->IsVisible()) << p;
  }
  EXPECT_FALSE(rig.scene->Played("FireWorks0:OnFire") || rig.scene->Played("FireWorks4:OnFire"));
  rig.cues.End("s_cat");
  // The next question: fireworks and tiles cleared, then laid out again.
  EXPECT_EQ(state(), WordBuilder::eWBS_Question);
  EXPECT_FALSE(rig.scene->scene().GetChild("FireWorks2", false)->IsVisible());
  EXPECT_EQ(slot(2).GetIndex(), -1);
  // The round's other question is asked (the round's order is the curriculum's).
  ASSERT_TRUE(rig.RunUntil([&] { return state() == WordBuilder::eWBS_Question && rig.cues.Requests("p1") + rig.cues.Requests("p2") == 2; }));
  EXPECT_EQ(rig.cues.Requests("p1"), 1);
  EXPECT_EQ(exits(), 0);
}

TEST_F(WordBuilderTest, MovingATileFromOneBlankToAnotherEmptiesTheFirst) {
  ASSERT_TRUE(start(wbOneLevel({booktest::wbQuestion(1, "##t", {"a", "o"}, {{"eAT_CA", "oat", "s"}})}).document()));
  toWaitAnswer();
  place("a", 1);
  place("o", 2);
  EXPECT_TRUE(checkShown());
  const int a = tileOf("a");
  drag(a, slotX(2), kSlotY);  // a onto o's blank: o goes home, a's old blank empties
  EXPECT_EQ(slot(1).GetIndex(), -1);
  EXPECT_EQ(slot(2).GetIndex(), a);
  EXPECT_FALSE(checkShown());
  EXPECT_TRUE(rig.button("Restart").visible);
}

TEST_F(WordBuilderTest, CapitalLettersKeepTheirSymbolSuffixInTheSlotButNotOnTheTile) {
  // S, a blank, m: filled with a it spells "S1am"; a capital tile A shows
  // Letters/A1 and puts A into the word.
  ASSERT_TRUE(start(wbOneLevel({booktest::wbQuestion(1, "S#m", {"a", "A"}, {{"eAT_CA", "S1am", "s"}})}).document()));
  toWaitAnswer();
  EXPECT_EQ(slot(1).GetLetter(), "S1");
  EXPECT_EQ(slot(1).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/S1");
  EXPECT_EQ(tile(tileOf("A")).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/A1");
  place("A", 2);
  EXPECT_EQ(wb().getAnswer(), "S1Am");
  place("a", 2);
  EXPECT_EQ(wb().getAnswer(), "S1am");
  pressCheck();
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
}

TEST_F(WordBuilderTest, WrongWordsPlayTheirFeedbackAndTheThirdMovesOnToTheOutroEndingTheRunOnce) {
  El root("Activity");
  root.c(booktest::wbLevel(
      "Level", 1,
      {booktest::wbRound(0, {booktest::wbQuestion(1, "c#t", {"a", "o", "u"},
                                                  {{"eAT_CA", "cat", "s_cat"}, {"eAT_WA", "cot", "s_cot"}})
                                 .a("WAHint", "wah")
                                 .a("WASFX", "buzz")})}));
  ASSERT_TRUE(start(root.document()));
  toWaitAnswer();

  // First miss with an anticipated word: hint, the word's cue with the sad
  // animation, then the effect.
  place("o", 2);
  pressCheck();
  EXPECT_EQ(wb().GetWrongTries(), 1);
  EXPECT_TRUE(rig.cues.IsPlaying("wah"));
  rig.cues.End("wah");
  EXPECT_TRUE(rig.cues.IsPlaying("s_cot"));
  EXPECT_EQ(rig.scene->plays.back(), "Tumbrik:TumbrikSad");
  rig.cues.End("s_cot");
  rig.cues.End("buzz");
  // The tiles go home and the same question is laid out again; after the
  // pause only the prompt replays.
  EXPECT_EQ(state(), WordBuilder::eWBS_Question);
  EXPECT_EQ(slot(2).GetIndex(), -1);
  EXPECT_TRUE(tile(tileOf("o")).IsVisible());
  const std::size_t mark = rig.scene->plays.size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("p1"); }));
  for (const std::string& p : rig.scene->PlaysSince(mark)) EXPECT_NE(p, "AnswerFrame1:InstanceFrame");
  rig.cues.End("p1");

  // Second miss, no anticipated word: hint, then the effect with the sad animation.
  place("u", 2);
  pressCheck();
  rig.cues.End("wah");
  EXPECT_TRUE(rig.cues.IsPlaying("buzz"));
  EXPECT_EQ(rig.scene->plays.back(), "Tumbrik:TumbrikSad");
  rig.cues.End("buzz");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("p1"); }));
  rig.cues.End("p1");

  // Third miss on the round's only question: the hint alone, no sad animation,
  // then the outro; the run ends once.
  place("o", 2);
  const std::size_t sad = rig.scene->plays.size();
  pressCheck();
  EXPECT_EQ(exits(), 0);
  rig.cues.End("wah");
  for (const std::string& p : rig.scene->PlaysSince(sad)) EXPECT_NE(p, "Tumbrik:TumbrikSad");
  EXPECT_EQ(state(), WordBuilder::eWBS_Outro);
  EXPECT_EQ(exits(), 1);
  EXPECT_EQ(rig.curricula.engine.assessed.size(), 1u);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_WRONG});
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("o"); }));
  rig.cues.End("o");
  rig.Frame();
  rig.cues.End("o2");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
  EXPECT_EQ(exits(), 1);
  // The music, looping and managed, did not hold the page up; it went with
  // the activity, and the book's music and ambience came back.
  EXPECT_FALSE(rig.cues.IsPlaying("m1"));
  EXPECT_EQ(rig.host.musicResumes, 1);
  EXPECT_EQ(rig.host.ambientResumes, 1);
}

TEST_F(WordBuilderTest, ARightAnswerOnTheLastQuestionEndsTheRunAndPlaysTheOutro) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1)}).document()));
  toWaitAnswer();
  place("a", 2);
  pressCheck();
  rig.cues.End("cah");
  rig.cues.End("s_cat");
  EXPECT_EQ(state(), WordBuilder::eWBS_Outro);
  EXPECT_EQ(exits(), 1);
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.EndAllButMusic();
    return rig.Destroyed();
  }));
  EXPECT_EQ(rig.cues.Requests("o"), 1);
  EXPECT_EQ(rig.cues.Requests("o2"), 1);
  EXPECT_EQ(exits(), 1);
}

TEST_F(WordBuilderTest, ThePromptWaitsMoreThanASecondAndRepeatsAfterTenThousandIdleSeconds) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1)}).document()));
  rig.Exit();  // during the learning part: straight to the first question
  EXPECT_EQ(state(), WordBuilder::eWBS_Question);
  EXPECT_EQ(rig.host.uiInput, std::vector<bool>{true});
  rig.Frames(4, 0.25f);  // exactly one second
  EXPECT_FALSE(rig.cues.IsPlaying("p1"));
  rig.Frame(0.01f);
  EXPECT_TRUE(rig.cues.IsPlaying("p1"));
  rig.cues.End("p1");
  ASSERT_EQ(state(), WordBuilder::eWBS_WaitAnswer);
  // The frame time is not clamped: forty long frames make exactly ten
  // thousand seconds.
  rig.Frames(40, 250.0f);
  EXPECT_FALSE(rig.cues.IsPlaying("p1"));
  rig.Frame(0.01f);
  ASSERT_TRUE(rig.cues.IsPlaying("p1"));
  EXPECT_EQ(rig.cues.Find("p1")->tag, WordBuilder::kTagReminder);
  rig.cues.End("p1");
  EXPECT_EQ(state(), WordBuilder::eWBS_WaitAnswer);
}

TEST_F(WordBuilderTest, TheCheckIsInSightExactlyWhileATapOnItIsTaken) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1)}).document()));
  toWaitAnswer();
  place("o", 2);
  rig.Frame();
  ASSERT_TRUE(checkShown());
  // The prompt comes again after ten thousand idle seconds (long frames
  // here): the check goes while it plays, since a tap on it would be
  // ignored, and comes back with its end.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("p1"); }, 400, 250.0f));
  EXPECT_FALSE(checkShown());
  rig.Frames(2);
  EXPECT_FALSE(checkShown());
  rig.cues.End("p1");
  EXPECT_TRUE(checkShown());
  EXPECT_TRUE(answerStates().empty());

  // A finger on the check holds the reminder back until it lifts, so the
  // check stays in sight and the tap is taken, however late it lifts.
  rig.Frames(39, 250.0f);  // nearly ten thousand seconds since the reminder ended
  ASSERT_TRUE(rig.Touch(IMT_TouchDown, kCheckX, kCheckY));
  rig.Frames(8, 250.0f);
  EXPECT_FALSE(rig.cues.IsPlaying("p1"));
  EXPECT_TRUE(checkShown());
  rig.Touch(IMT_TouchUp, kCheckX, kCheckY);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_WRONG});
  EXPECT_FALSE(checkShown());

  // While the wrong word's feedback plays and the question is asked again,
  // no check: the word is not waiting for its answer.
  for (int i = 0; i < 40 && state() != WordBuilder::eWBS_WaitAnswer; ++i) {
    EXPECT_FALSE(checkShown());
    rig.cues.EndAllButMusic();
    rig.Frame();
  }
  EXPECT_EQ(state(), WordBuilder::eWBS_WaitAnswer);
  EXPECT_FALSE(checkShown()) << "the tiles went home: nothing to check";
}

TEST_F(WordBuilderTest, RestartReplaysThePromptKeepingPlacedTilesAndExitEndsTheRun) {
  ASSERT_TRUE(start(wbOneLevel({catQuestion(1)}).document()));
  toWaitAnswer();
  place("a", 2);
  rig.Restart();
  EXPECT_EQ(state(), WordBuilder::eWBS_Question);
  EXPECT_TRUE(rig.cues.IsPlaying("p1"));
  rig.cues.End("p1");
  EXPECT_EQ(slot(2).GetIndex(), tileOf("a"));
  EXPECT_EQ(tile(tileOf("a")).GetPosition().x, slotX(2));
  // The word the blank holds is still whole.
  EXPECT_EQ(wb().getAnswer(), "cat");

  rig.Exit();
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(rig.host.exitReasons, std::vector<int>{3});
  EXPECT_EQ(rig.cues.stopAllCount, 1);
  EXPECT_EQ(exits(), 1);
}

TEST_F(WordBuilderTest, CuesThatCannotStartCountAsPlayedSoNothingWaits) {
  // No intro, learning or outro cues, no prompt, no feedback names.
  El root("Activity");
  El level("Level");
  level.a("Level", "1").c(booktest::withChildren(
      El("RoundList"), {booktest::wbRound(0, {booktest::wbQuestion(1, "c#t", {"a"}, {{"eAT_CA", "cat", ""}})
                                                  .a("Prompt", "")
                                                  .a("CAHint", "")})}));
  root.c(std::move(level));
  ASSERT_TRUE(start(root.document()));
  ASSERT_TRUE(rig.RunUntil([&] { return state() == WordBuilder::eWBS_WaitAnswer; }));
  place("a", 2);
  pressCheck();
  EXPECT_EQ(state(), WordBuilder::eWBS_Outro);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
}

TEST_F(WordBuilderTest, ACurriculumWithoutARunEndsTheActivityAtOnce) {
  Curricular_WordBuilder unloaded;
  ASSERT_TRUE(rig.Start("eAT_WordBuild", &unloaded));
  EXPECT_TRUE(rig.Finished());
  rig.Frame();
  ASSERT_TRUE(rig.Destroyed());
  ASSERT_TRUE(rig.Start("eAT_WordBuild", nullptr));
  EXPECT_TRUE(rig.Finished());
}

// ---- word pairs

// "fi##" with the pairs sh, ch and th: fish is right ("fish1", the pair's
// letter carrying its "1"), fith an anticipated wrong word.
El fishQuestion(int id, std::vector<std::string> choices = {"sh", "ch", "th"}) {
  return booktest::wbQuestion(id, "fi##", std::move(choices), {{"eAT_CA", "fish1", "s_fish"}, {"eAT_WA", "fith1", "s_fith"}});
}

TEST_F(WordBuilderTest, AWordPairIsLaidOutWithItsPairTilesAndOnePairBlankThatTheyFill) {
  ASSERT_TRUE(start(wbOneLevel({fishQuestion(1)}).document()));
  toWaitAnswer();
  // Three choices use the pair tiles from 0; the word starts at slot 0.
  EXPECT_EQ(wb().GetLetterStart(), 0u);
  EXPECT_EQ(wb().GetBlankStart(), 0u);
  for (int k = 0; k < kTiles; ++k) EXPECT_FALSE(tile(k).IsVisible()) << k;
  const char* pairs[] = {"sh1", "ch1", "th1"};
  for (int k = 0; k < kPairTiles; ++k) {
    EXPECT_TRUE(pairTile(k).IsVisible()) << k;
    EXPECT_EQ(pairTile(k).GetLetter(), pairs[k]);
    EXPECT_EQ(rig.scene->ModesOf("AnswerDoubleFrame" + std::to_string(k) + ":InstanceFrame"), 30) << k;
  }
  EXPECT_EQ(pairTile(0).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/sh1");
  // The fixed letters show their own symbols; the "##" is one pair blank.
  EXPECT_EQ(slot(0).GetLetter(), "f");
  EXPECT_EQ(slot(0).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/f");
  EXPECT_EQ(slot(1).GetLetterAnim()->GetAnimationDatas()->GetName(), "Letters/i");
  EXPECT_TRUE(slot(0).IsVisible() && slot(1).IsVisible());
  for (int p = 2; p < kSlots; ++p) EXPECT_FALSE(slot(p).IsVisible() || slot(p).IsBlank()) << p;
  EXPECT_TRUE(pairSlot(0).IsVisible() && pairSlot(0).IsBlank());
  EXPECT_FALSE(pairSlot(1).IsVisible() || pairSlot(1).IsBlank());
  EXPECT_FALSE(checkShown());

  // The pair blank takes a two-letter tile within 49 of its origin either
  // side; beyond, the tile goes home. No letter blank takes anything.
  EXPECT_EQ(wb().GetPairBlankIndexByPos(Vec{kPairSlotX[0] - 49.0f, kSlotY + 32.0f}), 0);
  EXPECT_EQ(wb().GetPairBlankIndexByPos(Vec{kPairSlotX[0] + 49.0f, kSlotY - 32.0f}), 0);
  EXPECT_EQ(wb().GetPairBlankIndexByPos(Vec{kPairSlotX[0] + 49.5f, kSlotY}), -1);
  EXPECT_EQ(wb().GetBlankIndexByPos(Vec{slotX(2), kSlotY}), -1);
  const Vec home = pairTile(1).GetPosition();
  dragItem(pairTile(1), kPairSlotX[0] + 50.0f, kSlotY);
  EXPECT_EQ(pairTile(1).GetPosition().x, home.x);
  EXPECT_EQ(pairSlot(0).GetIndex(), -1);
  dragItem(pairTile(1), kPairSlotX[0] + 48.0f, kSlotY);
  EXPECT_EQ(pairSlot(0).GetIndex(), 1);
  EXPECT_EQ(pairTile(1).GetPosition().x, kPairSlotX[0]);
  EXPECT_EQ(rig.cues.Find("plop")->tag, WordBuilder::kTagFillBlank);
  EXPECT_EQ(wb().getDoubleWordAnswer(), "fich1");
  rig.cues.End("plop");
  EXPECT_TRUE(checkShown());
  // Another pair on the same blank sends the first home.
  dragItem(pairTile(0), kPairSlotX[0], kSlotY);
  rig.cues.End("plop");
  EXPECT_EQ(pairTile(1).GetPosition().x, home.x);
  EXPECT_EQ(wb().getDoubleWordAnswer(), "fish1");

  // Restart keeps the placed pair and its letter.
  rig.Restart();
  rig.cues.End("p1");
  ASSERT_EQ(state(), WordBuilder::eWBS_WaitAnswer);
  EXPECT_EQ(pairSlot(0).GetIndex(), 0);
  EXPECT_EQ(wb().getDoubleWordAnswer(), "fish1");
  pressCheck();
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
  rig.cues.End("cah");
  EXPECT_TRUE(rig.cues.IsPlaying("s_fish"));
  rig.cues.End("s_fish");
  EXPECT_EQ(state(), WordBuilder::eWBS_Outro);
  EXPECT_FALSE(pairTile(0).IsVisible() || pairSlot(0).IsVisible());
}

TEST_F(WordBuilderTest, WordsWithTwoPairsAndSingleWordsTakeTurnsEachFilledByItsOwnTiles) {
  // "##a##" with two choices (pair tiles 1 and 2) takes two pair blanks: the
  // trace says the pairs are more than one, and both are laid out all the
  // same. Whichever word comes first, the other's blanks take no part.
  ASSERT_TRUE(start(wbOneLevel({booktest::wbQuestion(1, "##a##", {"sh", "ch"}, {{"eAT_CA", "sh1ach1", "s"}}),
                                catQuestion(2)})
                        .document()));
  testing::internal::CaptureStdout();
  for (int asked = 0; asked < 2; ++asked) {
    toWaitAnswer();
    if (wb().isDoubleWord()) {
      const std::string traced = testing::internal::GetCapturedStdout();
      EXPECT_NE(traced.find("Not support mulit word pair!"), std::string::npos) << traced;
      EXPECT_EQ(wb().GetLetterStart(), 1u);
      EXPECT_FALSE(pairTile(0).IsVisible());
      EXPECT_TRUE(pairSlot(0).IsBlank() && pairSlot(1).IsBlank());
      EXPECT_EQ(slot(2).GetLetter(), "a");
      for (int k = 0; k < kTiles; ++k) EXPECT_FALSE(tile(k).IsVisible()) << k;
      dragItem(pairTile(1), kPairSlotX[0], kSlotY);
      rig.cues.End("plop");
      EXPECT_FALSE(checkShown());
      dragItem(pairTile(2), kPairSlotX[1], kSlotY);
      EXPECT_EQ(wb().getDoubleWordAnswer(), "sh1ach1");
    } else {
      testing::internal::GetCapturedStdout();
      EXPECT_FALSE(pairSlot(0).IsVisible() || pairSlot(0).IsBlank());
      EXPECT_TRUE(tile(tileOf("a")).IsVisible());
      place("a", 2);
      EXPECT_EQ(wb().getAnswer(), "cat");
    }
    rig.cues.End("plop");
    ASSERT_TRUE(checkShown()) << asked;
    pressCheck();
    EXPECT_EQ(answerStates().back(), Vireo::EAS_CORRECT);
    if (asked == 0) testing::internal::CaptureStdout();
  }
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.EndAllButMusic();
    return state() == WordBuilder::eWBS_Outro;
  }));
  EXPECT_EQ(answerStates(), (std::vector<int>{Vireo::EAS_CORRECT, Vireo::EAS_CORRECT}));
}

// ---- the letter tile

TEST_F(WordBuilderTest, ALetterTileFollowsTheFingerByDeltasAndDocksOnlyKnownSymbols) {
  acttest::RigScene& s = *rig.scene;
  SpriteNode* node = s.Sprite(nullptr, "Loose", 100, 50, 10, 10);
  FlashAnimatedElement* anim = s.Clip(node, "LetterAnim");
  WordBuildItem item(node, 4);
  EXPECT_EQ(item.GetIndex(), 4);
  EXPECT_TRUE(item.GetLetter().empty());
  EXPECT_FALSE(item.IsBlank());
  EXPECT_EQ(item.GetLetterAnim(), anim);

  item.StartDrag(Vec{10, 10});
  item.OnDraging(Vec{10, 10});
  EXPECT_EQ(node->GetPosition().x, 100.0f);
  item.OnDraging(Vec{15, 12});
  EXPECT_EQ(node->GetPosition().x, 105.0f);
  EXPECT_EQ(node->GetPosition().y, 52.0f);
  item.ResetToDefaultPostion();
  EXPECT_EQ(node->GetPosition().x, 100.0f);

  item.SetZorder(5.7f);
  EXPECT_EQ(node->GetZOrder(), 5);

  EXPECT_TRUE(item.Dock("Letters/a"));
  EXPECT_EQ(anim->GetAnimationDatas()->GetName(), "Letters/a");
  EXPECT_FALSE(item.Dock("Letters/zz"));
  EXPECT_EQ(anim->GetAnimationDatas()->GetName(), "Letters/a");

  // Without a letter animation nothing is docked or played.
  WordBuildItem bare(s.Sprite(nullptr, "Bare", 0, 0, 1, 1), 0);
  EXPECT_EQ(bare.GetLetterAnim(), nullptr);
  EXPECT_FALSE(bare.Dock("Letters/a"));
  bare.PlayLetterAnim();
  WordBuildItem none;
  EXPECT_EQ(none.GetIndex(), -1);
  none.SetVisible(false);
  none.UpdatePosition(1, 1);
}

}  // namespace
