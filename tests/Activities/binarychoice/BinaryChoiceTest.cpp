// The binary choice on the activity rig: its state table walked with right,
// wrong and third-wrong answers, restart and exit, cue failures and cue ends
// inside the starting call.
#include "ActivityRig.h"
#include "Activities/BinaryChoice/BinaryChoice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::BcAnswer;
using booktest::El;

// Answer 1 covers (40, 100)-(140, 180), answer 2 (300, 100)-(400, 180).
constexpr int kAnswer1X = 90, kAnswer2X = 350, kAnswerY = 140;

// Three text questions "q0".."q2" (ids 0..2), each with a right "yes".
std::string book(std::vector<std::string> intro = {"hello"}, std::vector<std::string> outro = {"bye", "bye2"}) {
  std::vector<El> questions;
  for (int i = 0; i < 3; ++i)
    questions.push_back(booktest::bcQuestion(i, "eQT_Text", "q" + std::to_string(i),
                                             {{"yes", "s_yes", true}, {"no", "s_no", false}}));
  // Level 1 holds the three questions in a single round; level 2 has one question of its own, for
  // runs started at that level.
  return booktest::bcCurriculum({booktest::bcLevel(1, {booktest::bcRound(0, std::move(questions))}),
                                 booktest::bcLevel(2, {booktest::bcRound(0, {booktest::bcQuestion(20, "eQT_Text", "q20")})})},
                                "tune", std::move(intro), std::move(outro));
}

// Builds the scene the activity looks up by name, then gives the tests short steps through a run.
// A test calls start, ends the intro and prompt with toFirstQuestion, and moves on by tapping
// answers and ending cues by name.
class BinaryChoiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    acttest::RigScene& s = *rig.scene;
    FlashAnimatedElement* group = s.Clip(nullptr, "BinaryChoice");
    s.Sprite(group, "Mask", 0, 0, 10, 10);
    for (int i = 0; i < 2; ++i) {
      // The sprites' centres are the tap points (90, 140) and (350, 140), so moving a holder means
      // changing the constants as well.
      FlashAnimatedElement* holder = s.Clip(group, "Answer" + std::to_string(i + 1), i == 0 ? 40.0f : 300.0f, 100.0f);
      SpriteNode* answer = s.Sprite(holder, "Answer", 0, 0, 100, 80);
      FlashAnimatedElement* content = s.Clip(answer, "Content");
      texts[i] = s.Text(content, "Text");
      s.Plain(content, "Yes");
      s.Plain(content, "No");
      s.Clip(content, "Image");
    }
    s.Clip(group, "PressEffect");
    s.Clip(group, "Effects");
    s.Clip(nullptr, "Intro");
  }

  // With random left false, the tests can rely on the right answer of book() being the first one.
  bool start(const std::string& xml, bool random = false) {
    curriculum = acttest::loadCurriculum<Curricular_BinaryChoice>(rig.dir, xml, random);
    return curriculum && rig.Start("eAT_BinaryChoice", curriculum.get());
  }
  BinaryChoice& bc() { return *rig.as<BinaryChoice>(); }
  // Gives -1 when the rig holds no activity, so a predicate can poll it after the run is over.
  int state() { return rig.activity() ? bc().GetState() : -1; }
  // Ends the intro (cue and animation) and the prompt: the first question waits.
  void toFirstQuestion() {
    // Ends the cue by its name, so it suits books whose intro for the played level is "hello".
    rig.cues.End("hello");
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(rig.RunUntil([&] { return state() == BinaryChoice::kPrompt; }));
    endPrompt();
  }
  void endPrompt() {
    // The prompt's cue carries the current question's own prompt name, so this works for whichever
    // question is being asked.
    rig.cues.End(bc().GetQuestionItem().mPrompt);
    ASSERT_EQ(state(), BinaryChoice::kWaitAnswer);
  }
  // Taps by position, not by content: "right" means answer 1, which holds only while the right
  // answer is shown first.
  void answer(bool right) { rig.Tap(right ? kAnswer1X : kAnswer2X, kAnswerY); }
  std::vector<Vireo::AnswerPool> answers() const { return curriculum->GetAnswerLog(); }
  int exits() const { return rig.Exits(); }

  ActivityRig rig;
  std::unique_ptr<Curricular_BinaryChoice> curriculum;
  TextNode* texts[2] = {nullptr, nullptr};
};

TEST_F(BinaryChoiceTest, FactoryCreatesItForItsKey) {
  ASSERT_TRUE(start(book()));
  EXPECT_NE(rig.as<BinaryChoice>(), nullptr);
}

TEST_F(BinaryChoiceTest, RightAnswersWalkTheRoundToTheOutroAndFinishOnce) {
  ASSERT_TRUE(start(book()));
  const acttest::FakeCue* music = rig.cues.Find("tune");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->tag, 1u);
  EXPECT_EQ(music->type, 1);
  EXPECT_TRUE(rig.scene->Played("Intro:Level1"));
  EXPECT_EQ(state(), BinaryChoice::kIntro);
  EXPECT_FALSE(rig.button("Restart").visible);

  toFirstQuestion();
  EXPECT_EQ(texts[0]->GetText(), "yes");
  EXPECT_EQ(texts[1]->GetText(), "no");
  EXPECT_TRUE(rig.button("Restart").visible);
  // Three names collected in three passes show that no question was asked twice.
  std::set<std::string> asked;
  for (int q = 0; q < 3; ++q) {
    asked.insert(bc().GetQuestionItem().mPrompt);
    // Down and up are sent separately, unlike in answer(), so that the held state between them can
    // be checked.
    EXPECT_TRUE(rig.Touch(IMT_TouchDown, kAnswer1X, kAnswerY));
    EXPECT_EQ(state(), BinaryChoice::kAnswerHeld);
    EXPECT_TRUE(rig.scene->Played("BinaryChoice/Answer1/Answer:CA"));
    EXPECT_TRUE(rig.scene->Played("BinaryChoice/Effects:CA0"));
    // The touch lifting elsewhere still completes the answer chosen at touch down.
    EXPECT_TRUE(rig.Touch(IMT_TouchUp, 5, 5));
    EXPECT_EQ(state(), BinaryChoice::kRight);
    EXPECT_FALSE(rig.button("Restart").visible);
    EXPECT_EQ(rig.cues.Find("s_yes")->tag, 7u);
    rig.cues.End("s_yes");
    // The third answer leads to the outro, so there is no further prompt to end.
    if (q < 2) endPrompt();
  }
  EXPECT_EQ(asked, (std::set<std::string>{"q0", "q1", "q2"}));  // in the curriculum's order
  EXPECT_EQ(state(), BinaryChoice::kOutro);
  EXPECT_EQ(rig.curricula.engine.count(7), 3);  // a right first answer, per question
  // The outro has two entries, and ending the first must not finish the run.
  rig.cues.End("bye");
  EXPECT_EQ(state(), BinaryChoice::kOutro);
  rig.cues.End("bye2");
  EXPECT_TRUE(rig.Finished());
  EXPECT_TRUE(rig.cues.Playing().empty());  // the music too
  EXPECT_EQ(exits(), 1);
  EXPECT_EQ(rig.curricula.engine.uiEvents, (std::vector<std::pair<std::string, int>>{{"ActivityFinished", 0}}));
  // The activity has finished but is checked for destruction only after one more frame.
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
}

TEST_F(BinaryChoiceTest, AWrongAnswerReplaysThePromptAndTheQuestionStaysWrong) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  const std::string first = bc().GetQuestionItem().mPrompt;
  answer(false);
  EXPECT_EQ(state(), BinaryChoice::kWrong);
  EXPECT_TRUE(rig.scene->Played("BinaryChoice/PressEffect:Wrong"));
  EXPECT_EQ(rig.cues.Find("s_no")->tag, 8u);
  rig.cues.End("s_no");
  EXPECT_EQ(state(), BinaryChoice::kPrompt);
  // One request from the first asking and one from the replay after the wrong answer.
  EXPECT_EQ(rig.cues.Requests(first), 2);
  endPrompt();
  answer(true);
  rig.cues.End("s_yes");
  EXPECT_NE(bc().GetQuestionItem().mPrompt, first);
  ASSERT_EQ(answers().size(), 1u);  // the first answer is the one that counts
  EXPECT_EQ(answers()[0].state, Vireo::EAS_WRONG);
  // book() names the prompt of question id n "q" followed by n, so the logged id can be matched
  // with the prompt seen earlier.
  EXPECT_EQ("q" + std::to_string(answers()[0].questionId), first);
  // The later right answer must not be reported as a right first answer.
  EXPECT_EQ(rig.curricula.engine.count(7), 0);
}

TEST_F(BinaryChoiceTest, ThirdWrongAnswerWaitsHalfASecondThenMovesOn) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  const std::string first = bc().GetQuestionItem().mPrompt;
  // Two wrong answers each play their sound and replay the prompt; only the third takes the other
  // path.
  for (int i = 0; i < 2; ++i) {
    answer(false);
    rig.cues.End("s_no");
    endPrompt();
  }
  answer(false);
  EXPECT_EQ(state(), BinaryChoice::kWait);
  EXPECT_EQ(rig.cues.uiCues, std::vector<std::string>{"UI_HUD_Icon_WA_WA"});
  EXPECT_EQ(rig.cues.Requests("s_no"), 2);  // the third plays no answer sound
  // Nine frames make 0.45 s, just short of the half second, and two more make 0.55 s. Checking on
  // either side avoids depending on float rounding at exactly 0.50.
  rig.Frames(9, 0.05f);
  EXPECT_EQ(state(), BinaryChoice::kWait);
  rig.Frames(2, 0.05f);
  EXPECT_EQ(state(), BinaryChoice::kPrompt);
  EXPECT_NE(bc().GetQuestionItem().mPrompt, first);

  // Three wrong answers on the round's last open question lead to the outro.
  endPrompt();
  // Settles the second question with a right answer, so that the third is the only one still open.
  answer(true);
  rig.cues.End("s_yes");
  endPrompt();
  for (int i = 0; i < 3; ++i) {
    answer(false);
    // The third wrong answer starts no sound and no prompt, so there is nothing to end after it.
    if (i < 2) {
      rig.cues.End("s_no");
      endPrompt();
    }
  }
  ASSERT_TRUE(rig.RunUntil([&] { return state() != BinaryChoice::kWait; }));
  EXPECT_EQ(state(), BinaryChoice::kOutro);
}

// Both modes remove the wait for a cue's end, so the state machine must advance from inside its
// own calls. The request counts then show whether a state was skipped or entered twice.
TEST_F(BinaryChoiceTest, RunsThroughWhenNoCueStartsOrEveryCueEndsInsideItsStart) {
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "no cue starts" : "every cue ends inside its start");
    ActivityRig local;
    rig.cues.refuse.clear();
    // The same names go into one set or the other: refused cues never start, the others are over
    // before the starting call returns.
    std::set<std::string>& names = mode == 0 ? local.cues.refuse : local.cues.endInsideStart;
    // Covers the cues a level 1 run of book() asks for; a name left out would play on and hold the
    // run up.
    names = {"tune", "hello", "q0", "q1", "q2", "s_yes", "s_no", "bye", "bye2"};
    // The same scene layout as the fixture's.
    std::swap(local.scene, rig.scene);
    auto c = acttest::loadCurriculum<Curricular_BinaryChoice>(local.dir, book());
    ASSERT_TRUE(local.Start("eAT_BinaryChoice", c.get()));
    auto* a = local.as<BinaryChoice>();
    // Nothing ends a cue by hand here; running frames alone must bring the activity to the first
    // question.
    ASSERT_TRUE(local.RunUntil([&] { return a->GetState() == BinaryChoice::kWaitAnswer; }));
    const std::string first = a->GetQuestionItem().mPrompt;
    local.Tap(kAnswer2X, kAnswerY);  // wrong: the prompt comes again at once
    EXPECT_EQ(a->GetState(), BinaryChoice::kWaitAnswer);
    EXPECT_EQ(a->GetQuestionItem().mPrompt, first);
    // The first tap answers the replayed question and the other two the remaining ones, so three
    // right taps finish the round.
    for (int q = 0; q < 3; ++q) local.Tap(kAnswer1X, kAnswerY);
    EXPECT_TRUE(local.Finished());
    // Each question asked once, the first replayed once: no state skipped or repeated.
    for (const char* q : {"q0", "q1", "q2"}) EXPECT_EQ(local.cues.Requests(q), q == first ? 2 : 1) << q;
    EXPECT_EQ(local.cues.Requests("bye"), 1);
    EXPECT_EQ(local.cues.Requests("tune"), 1);  // music ending in its start is not restarted over and over
    // Four answers were tapped, but only the first for each question is logged.
    EXPECT_EQ(c->GetAnswerLog().size(), 3u);
    // Hands the scene back to the fixture's rig, because the next pass borrows it again.
    std::swap(local.scene, rig.scene);
    local.Drop();
  }
}

TEST_F(BinaryChoiceTest, RestartReplaysThePromptOfTheSameQuestion) {
  ASSERT_TRUE(start(book()));
  rig.Restart();  // during the intro: nothing
  EXPECT_EQ(state(), BinaryChoice::kIntro);
  toFirstQuestion();
  const std::string first = bc().GetQuestionItem().mPrompt;
  rig.Restart();
  EXPECT_EQ(state(), BinaryChoice::kPrompt);
  // Counts the original prompt and the one replayed by the restart.
  EXPECT_EQ(rig.cues.Requests(first), 2);
  EXPECT_EQ(bc().GetQuestionItem().mPrompt, first);
}

TEST_F(BinaryChoiceTest, ExitStopsEveryCueAndEndsTheRunOnce) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  rig.cues.End("tune");  // the music repeats for the whole activity
  const acttest::FakeCue* again = rig.cues.Find("tune");
  EXPECT_EQ(rig.cues.Requests("tune"), 2);
  // The first start of the music has type 1, as the round test checks; the repeat is expected with
  // type 3.
  EXPECT_EQ(again->type, 3);
  // Leaves the answer sound playing beside the music, so the exit has more than one cue to stop.
  answer(true);
  rig.Exit();
  EXPECT_TRUE(rig.Finished());
  EXPECT_TRUE(rig.cues.Playing().empty());
  // A second exit after the finish must not be counted, which is why exits() is still 1 below.
  rig.Exit();
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
  EXPECT_EQ(exits(), 1);
}

// The curriculum lists "no" first and the right "yes" second. After loading with random set, "yes"
// must be at index 0 and the correct index must have moved with it from 1 to 0.
TEST_F(BinaryChoiceTest, RandomYesNoShowsYesFirstAndKeepsTheRightAnswer) {
  const std::string xml = booktest::bcCurriculum(
      {booktest::bcLevel(1, {booktest::bcRound(0, {booktest::bcQuestion(0, "eQT_YesNo", "q0",
                                                                         {{"no", "s_no", false}, {"yes", "s_yes", true}})})})});
  ASSERT_TRUE(start(xml, true));
  toFirstQuestion();
  EXPECT_EQ(bc().GetQuestionItem().mAnswers[0].mText, "yes");
  EXPECT_EQ(bc().GetQuestionItem().mCorrectIndex, 0);
  answer(true);
  EXPECT_EQ(state(), BinaryChoice::kRight);
}

TEST_F(BinaryChoiceTest, ALevelTwoRunPlaysItsIntroLabelAndIntroEntry) {
  // Set before start, so that the activity begins at level 2.
  rig.curricula.engine.level = 2;
  ASSERT_TRUE(start(book({"hello", "hello2"})));
  EXPECT_TRUE(rig.scene->Played("Intro:Level2"));
  // The intro entry follows the level: level 2 plays the second entry and leaves the first
  // unrequested.
  EXPECT_EQ(rig.cues.Requests("hello2"), 1);
  EXPECT_EQ(rig.cues.Requests("hello"), 0);
  ActivityRig other;
  // Each rig has its own engine, so the level has to be set again for this one.
  other.curricula.engine.level = 2;
  std::swap(other.scene, rig.scene);
  auto c = acttest::loadCurriculum<Curricular_BinaryChoice>(other.dir, book({"only"}));
  ASSERT_TRUE(other.Start("eAT_BinaryChoice", c.get()));
  EXPECT_EQ(other.cues.Requests("only"), 1);  // one entry: the first serves every level
  other.Drop();
  std::swap(other.scene, rig.scene);
}

TEST_F(BinaryChoiceTest, PictureAnswersShowTheirSymbol) {
  // The replacement scene knows a symbol for "cat" but none for "dog", which gives one answer with
  // a picture and one without.
  rig.scene = std::make_unique<acttest::RigScene>(std::vector<std::string>{}, std::vector<std::string>{"Symbols/Images/cat"});
  // Run again by hand because the new scene is empty; it also points texts at the new scene's
  // nodes.
  SetUp();
  const std::string xml = booktest::bcCurriculum({booktest::bcLevel(
      1, {booktest::bcRound(0, {booktest::bcQuestion(0, "eQT_Imge", "q0", {{"cat", "s_cat", true}, {"dog", "s_dog", false}})})})});
  ASSERT_TRUE(start(xml));
  toFirstQuestion();
  FlashGroupNode* group = dynamic_cast<FlashGroupNode*>(rig.scene->scene().GetChild("BinaryChoice", false));
  // Walks BinaryChoice, Answer1 or Answer2, Answer, Content and Image by name, following the
  // layout made in SetUp.
  auto image = [&](int i) {
    auto* holder = dynamic_cast<FlashGroupNode*>(group->GetChild("Answer" + std::to_string(i + 1), false));
    auto* answer = dynamic_cast<FlashGroupNode*>(holder->GetChild("Answer", false));
    auto* c = dynamic_cast<FlashGroupNode*>(answer->GetChild("Content", false));
    return dynamic_cast<FlashAnimatedElement*>(c->GetChild("Image", false));
  };
  EXPECT_TRUE(image(0)->IsVisible());
  EXPECT_EQ(image(0)->GetAnimationDatas(), rig.scene->file().GetAnimationDatas("Symbols/Images/cat"));
  EXPECT_TRUE(image(1)->IsVisible());  // no such picture: the element stays as it was
  EXPECT_NE(image(1)->GetAnimationDatas(), rig.scene->file().GetAnimationDatas("Symbols/Images/cat"));
  // A picture question hides the text element that a text question would fill.
  EXPECT_FALSE(texts[0]->IsVisible());
}

TEST_F(BinaryChoiceTest, WithoutACurriculumRunItEndsAtOnce) {
  // Starting still succeeds without a curriculum; the run is simply finished by the time the call
  // returns.
  ASSERT_TRUE(rig.Start("eAT_BinaryChoice", nullptr));
  EXPECT_TRUE(rig.Finished());
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
}

}  // namespace
