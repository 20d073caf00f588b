// The end-of-book quiz on the activity rig: right, wrong and third-wrong
// taps, the blank slot, the prompt replay, the timed quiz at 50 seconds,
// restart and exit, and cue failures.
#include "ActivityCurriculumFixtures.h"
#include "ActivityRig.h"
#include "Activities/EndOfBook/EndOfBook.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::El;
using booktest::textEl;
using Answers = std::vector<std::pair<std::string, std::string>>;

// Answer k covers (20 + 160k, 150)-(140 + 160k, 230).
int answerX(int k) { return 80 + 160 * k; }
// 190 is the middle of the 150 to 230 height, as 80 + 160k is the middle of the width: answerX(1)
// = 240 lies halfway between 180 and 300.
constexpr int kAnswerY = 190;

// Round 0 holds `perRound` questions (ids 1..), round 1 one more.
std::string book(int perRound = 2, std::vector<Answers> custom = {}) {
  El root("Activity");
  root.c(El("Intro").c(textEl("Sequence", "i1")).c(textEl("Sequence", "i2")));
  root.c(El("Outro").c(textEl("Sequence", "o1")));
  root.c(textEl("Music", "tune")).c(textEl("WASFX", "third"));
  El level("Level");
  level.a("Level", "1");
  const char* words[] = {"sun", "hat", "pig", "cup"};
  // One counter numbers the whole level, custom questions first: book() gives sun 1, hat 2 and cup
  // 3, while book(0, {c}) gives the custom question 1 and cup 2. With no custom questions, prompts
  // p1 and p2 therefore belong to round 0.
  int id = 1;
  for (const Answers& a : custom) level.c(booktest::eobQuestion(id++, 0, a));
  // `words` has four entries and the last one serves round 1, so `perRound` must stay at 3 or
  // below to keep the words distinct; above 4 the index would leave the array.
  for (int i = 0; i < perRound; ++i) level.c(booktest::eobQuestion(id++, 0, booktest::eobThree(words[i])));
  level.c(booktest::eobQuestion(id++, 1, booktest::eobThree(words[3])));
  root.c(std::move(level));
  return root.document();
}

class EndOfBookTest : public ::testing::Test {
protected:
  void SetUp() override { build(*rig.scene, false); }

  // Fills a scene with the nodes the quiz looks up and keeps plain pointers to its text nodes. The
  // scene owns those nodes, so a replaced scene has to be built again before a test reads `texts`,
  // `questionText` or `timer`.
  void build(acttest::RigScene& s, bool timed) {
    FlashAnimatedElement* root = s.Clip(nullptr, "EndOfBook");
    s.Clip(root, "Effects");
    for (int k = 0; k < 3; ++k) {
      SpriteNode* control = s.Sprite(root, "AnswerControl" + std::to_string(k + 1), 20.0f + 160 * k, 150.0f, 120, 80);
      texts[k] = s.Text(s.Clip(control, "TextControl"), "Text");
      s.Clip(control, "PicControl");
    }
    FlashAnimatedElement* question = s.Clip(root, "QuestionControl");
    questionText = s.Text(s.Clip(question, "TextControl"), "Text");
    s.Clip(question, "PicControl");
    // The Timer text is all that sets the two scenes apart: with it the quiz runs against the
    // clock, without it the pointer stays null.
    timer = timed ? s.Text(root, "Timer") : nullptr;
  }
  // Must come before start(), because it throws away the scene that SetUp built and points the
  // members at the new one.
  void timed() {
    rig.scene = std::make_unique<acttest::RigScene>();
    build(*rig.scene, true);
  }

  bool start(const std::string& xml) {
    curriculum = acttest::loadCurriculum<Curricular_EOB>(rig.dir, xml);
    return curriculum && rig.Start("eAT_EOB", curriculum.get());
  }
  EndOfBook& eob() { return *rig.as<EndOfBook>(); }
  // Gives -1 once the activity is gone, so a condition polled past the end of a run does not reach
  // through a null pointer.
  int state() { return rig.activity() ? eob().GetState() : -1; }
  // The question text is "w" plus the id and the prompt cue "p" plus the same id, so tests turn
  // "w2" into "p2" with substr(1).
  std::string word() { return curriculum->GetCurrentQuestion() ? "w" + std::to_string(curriculum->GetCurrentQuestion()->mId) : ""; }
  // i2 is requested only when i1 ends, so the order of the two calls matters. A failed ASSERT here
  // leaves this helper, not the test that called it.
  void toFirstQuestion() {
    rig.cues.End("i1");
    rig.cues.End("i2");
    ASSERT_EQ(state(), EndOfBook::kWaitAnswer);
  }
  void tap(int k) { rig.Touch(IMT_TouchDown, answerX(k), kAnswerY); }
  // The tapped answer's cue ends and its animations run out.
  void settle() {
    rig.cues.EndAllButMusic();
    ASSERT_TRUE(rig.RunUntil([&] { return state() != EndOfBook::kCheckAnswer; }));
  }
  int count(const std::vector<std::string>& records, const std::string& what) const {
    int n = 0;
    for (const std::string& r : records) n += r == what;
    return n;
  }

  ActivityRig rig;
  std::unique_ptr<Curricular_EOB> curriculum;
  TextNode* texts[3] = {};
  TextNode* questionText = nullptr;
  TextNode* timer = nullptr;
};

TEST_F(EndOfBookTest, RightTapsWalkOneRoundToTheOutroWithoutATimer) {
  ASSERT_TRUE(rig.Start("eAT_EOB", nullptr));  // the factory's key
  EXPECT_NE(rig.as<EndOfBook>(), nullptr);
  rig.Drop();
  ASSERT_TRUE(start(book()));
  const acttest::FakeCue* music = rig.cues.Find("tune");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->flags, 6u);
  EXPECT_EQ(state(), EndOfBook::kIntro);
  EXPECT_TRUE(rig.scene->Played("EndOfBook:Normal"));
  rig.cues.End("i1");
  EXPECT_EQ(rig.cues.Find("i2")->tag, 1u);
  rig.cues.End("i2");
  // The question's prompt plays while the child may already answer.
  EXPECT_EQ(state(), EndOfBook::kWaitAnswer);
  std::set<std::string> asked;
  for (int q = 0; q < 2; ++q) {
    // Read before the tap, since word() follows the current question and changes once the answer
    // is settled.
    const std::string w = word();
    asked.insert(w);
    EXPECT_TRUE(rig.cues.IsPlaying("p" + w.substr(1)));
    EXPECT_EQ(questionText->GetText(), w);
    EXPECT_TRUE(questionText->IsVisible());
    // The word is the activity's: the keys of its text layer do not write it.
    EXPECT_NE(questionText->GetAnimationIgnoreFlag() & FLASH_IGNORE_TEXT, 0);
    // Tiles keep the written order, right answer first: for the first question slot 0 shows "sun"
    // and slot 1 "sunx".
    const std::string right = texts[0]->GetText();
    EXPECT_EQ(texts[1]->GetText(), right + "x");  // the written order
    tap(0);
    EXPECT_EQ(state(), EndOfBook::kCheckAnswer);
    // The number sent with the event is the tapped slot, 0 here and 1 for the wrong taps on the
    // second answer.
    EXPECT_EQ(rig.host.spreadEvents.back(), (std::pair<std::string, int>{"OnActivityCA", 0}));
    EXPECT_TRUE(rig.cues.IsPlaying("s_" + right));
    EXPECT_TRUE(rig.scene->Played("EndOfBook/AnswerControl1:CA"));
    EXPECT_TRUE(rig.scene->Played("EndOfBook/Effects:CA0"));
    rig.Frames(20);
    EXPECT_EQ(state(), EndOfBook::kCheckAnswer);  // waits for the answer's cue
    settle();
  }
  // The order of the questions is left open; two different words show that each was asked once.
  // Round 1 is never entered, because an untimed run ends with its round.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(state(), EndOfBook::kOutro);
  EXPECT_FALSE(rig.cues.IsPlaying("tune"));  // the outro stops the music
  EXPECT_FALSE(rig.button("Restart").visible);
  EXPECT_FALSE(rig.button("Exit").visible);
  EXPECT_TRUE(rig.scene->Played("EndOfBook:Outro"));
  rig.cues.End("o1");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
  EXPECT_EQ(count(rig.curricula.log.records, "exit"), 1);
  EXPECT_EQ(rig.curricula.engine.uiEvents, (std::vector<std::pair<std::string, int>>{{"ActivityFinished", 0}}));
}

TEST_F(EndOfBookTest, WrongTapsRetryAndTheThirdPlaysTheExtraSequence) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  const std::string first = word();
  const std::string wrong = texts[1]->GetText();
  for (int i = 0; i < 2; ++i) {
    tap(1);
    EXPECT_EQ(rig.host.spreadEvents.back(), (std::pair<std::string, int>{"OnActivityWA", 1}));
    EXPECT_TRUE(rig.cues.IsPlaying("s_" + wrong));
    EXPECT_TRUE(rig.scene->Played("EndOfBook/Effects:WA1"));
    settle();
    EXPECT_EQ(state(), EndOfBook::kWaitAnswer);
    EXPECT_EQ(word(), first);
  }
  // The third miss plays "third" in place of the tapped answer's own cue, so that cue's request
  // count stays at 0.
  tap(2);
  EXPECT_TRUE(rig.cues.IsPlaying("third"));
  EXPECT_EQ(rig.cues.Requests("s_" + texts[2]->GetText()), 0);
  settle();
  EXPECT_NE(word(), first);
  ASSERT_FALSE(curriculum->GetAnswerLog().empty());
  EXPECT_EQ(curriculum->GetAnswerLog()[0].state, Vireo::EAS_WRONG);
}

TEST_F(EndOfBookTest, ABlankAnswerSitsInTheMiddleAndIsNeverAccepted) {
  struct Case {
    Answers written;
    std::vector<std::string> shown;
  } cases[] = {
      {{{"eAT_CA", "sun"}, {"eAT_WA", ""}, {"eAT_WA", "moon"}}, {"sun", "", "moon"}},
      {{{"eAT_WA", ""}, {"eAT_CA", "sun"}, {"eAT_WA", "moon"}}, {"sun", "", "moon"}},
      {{{"eAT_CA", "sun"}, {"eAT_WA", "moon"}, {"eAT_WA", ""}}, {"sun", "", "moon"}},
  };
  for (const Case& c : cases) {
    ActivityRig r;
    // Each case runs on its own rig but borrows the fixture's scene. It is handed back after
    // Drop() has ended the activity; otherwise it would die with `r` and the next case would have
    // none.
    std::swap(r.scene, rig.scene);
    auto bank = acttest::loadCurriculum<Curricular_EOB>(r.dir, book(0, {c.written}));
    ASSERT_TRUE(bank);
    ASSERT_TRUE(r.Start("eAT_EOB", bank.get()));
    r.cues.End("i1");
    r.cues.End("i2");
    auto* a = r.as<EndOfBook>();
    std::vector<std::string> shown;
    for (const WordWrapper& w : a->GetAnswerWords()) shown.push_back(w.mText);
    EXPECT_EQ(shown, c.shown);
    // The blank now fills the middle slot, so this tap hits it and must leave the quiz waiting.
    r.Touch(IMT_TouchDown, answerX(1), kAnswerY);
    EXPECT_EQ(a->GetState(), EndOfBook::kWaitAnswer);
    r.Drop();
    std::swap(r.scene, rig.scene);
  }
}

TEST_F(EndOfBookTest, PromptReplaysAfterTenIdleSecondsAndOnRestart) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  const std::string prompt = "p" + word().substr(1);
  rig.cues.End(prompt);
  // 99 frames of 0.1 s make 9.9 s, just short of the ten; two more reach 10.1 s and bring the
  // replay.
  rig.Frames(99, 0.1f);
  EXPECT_EQ(rig.cues.Requests(prompt), 1);
  rig.Frames(2, 0.1f);
  EXPECT_EQ(rig.cues.Requests(prompt), 2);
  EXPECT_EQ(rig.cues.Find(prompt)->tag, 3u);
  // The replayed prompt is not ended this time, yet another 10.1 s still brings the next request:
  // the idle time does not wait for the cue.
  rig.Frames(101, 0.1f);
  EXPECT_EQ(rig.cues.Requests(prompt), 3);
  rig.Restart();
  rig.Frame();
  EXPECT_EQ(rig.cues.Requests(prompt), 4);

  // A tap after a wrong tap first silences the cue that plays.
  tap(1);
  settle();
  rig.Restart();
  rig.Frame();
  EXPECT_TRUE(rig.cues.IsPlaying(prompt));
  tap(0);
  EXPECT_FALSE(rig.cues.IsPlaying(prompt));
}

TEST_F(EndOfBookTest, TheTimedQuizGivesFiftySecondsAndCyclesThroughTheRounds) {
  timed();
  ASSERT_TRUE(start(book(1)));
  EXPECT_EQ(timer->GetText(), "50");
  rig.Frames(30, 0.1f);  // the intro uses no answering time
  EXPECT_EQ(eob().GetRemainTime(), 50.0f);
  toFirstQuestion();
  // The round's only question right: the next round follows, not the outro.
  tap(0);
  settle();
  EXPECT_EQ(state(), EndOfBook::kWaitAnswer);
  EXPECT_EQ(curriculum->GetCurrentRound(), 1);
  const float left = eob().GetRemainTime();
  // 600 frames allow 60 s, more than the whole quiz. The clock stops just under 7.4, where "07"
  // shows that the text is padded to two digits and not rounded up.
  ASSERT_TRUE(rig.RunUntil([&] { return eob().GetRemainTime() <= 7.4f; }, 600, 0.1f));
  EXPECT_EQ(timer->GetText(), "07");
  EXPECT_GT(left, 45.0f);
  ASSERT_TRUE(rig.RunUntil([&] { return state() == EndOfBook::kOutro; }, 100, 0.1f));
  EXPECT_EQ(timer->GetText(), "00");
  // Time running out in the middle of a round gives the finish notice once.
  rig.cues.EndAllButMusic();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
  EXPECT_EQ(rig.curricula.engine.uiEvents, (std::vector<std::pair<std::string, int>>{{"ActivityFinished", 0}}));
  EXPECT_EQ(count(rig.curricula.log.records, "exit"), 1);
}

TEST_F(EndOfBookTest, RunsThroughWhenNoCueStartsOrEveryCueEndsInsideItsStart) {
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "no cue starts" : "every cue ends inside its start");
    ActivityRig r;
    std::swap(r.scene, rig.scene);
    // A reference, so the assignment below fills the rig's own set. It has to happen before Start,
    // which already requests the music and the intro.
    std::set<std::string>& names = mode == 0 ? r.cues.refuse : r.cues.endInsideStart;
    names = {"tune", "i1", "i2", "o1", "third", "p1", "p2", "s_sun", "s_sunx", "s_hat", "s_hatx"};
    auto bank = acttest::loadCurriculum<Curricular_EOB>(r.dir, book());
    ASSERT_TRUE(r.Start("eAT_EOB", bank.get()));
    auto* a = r.as<EndOfBook>();
    // No frame has run yet: the whole intro is passed inside Start.
    ASSERT_EQ(a->GetState(), EndOfBook::kWaitAnswer);
    auto waitAnswer = [&] { return r.RunUntil([&] { return a->GetState() != EndOfBook::kCheckAnswer; }); };
    r.Touch(IMT_TouchDown, answerX(1), kAnswerY);
    ASSERT_TRUE(waitAnswer());
    EXPECT_EQ(a->GetState(), EndOfBook::kWaitAnswer);
    for (int q = 0; q < 2; ++q) {
      r.Touch(IMT_TouchDown, answerX(0), kAnswerY);
      ASSERT_TRUE(waitAnswer());
    }
    ASSERT_TRUE(r.RunUntil([&] { return r.Destroyed(); }));
    // One entry per question: the wrong tap before the first right one adds none. Nor does the
    // retry request the prompt again, hence two requests in all.
    EXPECT_EQ(bank->GetAnswerLog().size(), 2u);
    EXPECT_EQ(r.cues.Requests("p1") + r.cues.Requests("p2"), 2);
    std::swap(r.scene, rig.scene);
  }
}

TEST_F(EndOfBookTest, ExitStopsEveryCueAndEndsTheRunOnce) {
  ASSERT_TRUE(start(book()));
  toFirstQuestion();
  tap(0);
  // Exit comes while the answer's cue and the music both play. The run counts as finished at once,
  // the activity is gone after the next frame, and the second Exit adds no further "exit" record.
  rig.Exit();
  EXPECT_TRUE(rig.Finished());
  EXPECT_TRUE(rig.cues.Playing().empty());
  rig.Exit();
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
  EXPECT_EQ(count(rig.curricula.log.records, "exit"), 1);
}

}  // namespace
