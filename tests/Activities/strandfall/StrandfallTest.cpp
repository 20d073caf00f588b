// The rope-cutting activity on the activity rig: cuts from swipe segments,
// right, wrong and third-wrong cuts, the score cue, restart and exit, and cue
// failures.
#include "ActivityCurriculumFixtures.h"
#include "ActivityRig.h"
#include "Activities/Strandfall/Strandfall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::El;
using booktest::textEl;

// Rope n hangs at x = 60 + 150 (n - 1); its cut box covers x .. x + 20, y 0 .. 150.
int ropeX(int rope) { return 60 + 150 * rope; }

// Questions "p1".."p3" with answers word (right), word+"x", word+"y" in that order.
std::string book(bool waSfx = true, std::vector<std::string> outro = {"o1", "o2"}, int questions = 3) {
  // Each word is the right answer of one question, so the cue names and expected texts below
  // follow from it: "cat" gives the answers cat, catx and caty. With three entries, questions may
  // not exceed 3.
  const char* words[] = {"cat", "hen", "sun"};
  std::vector<El> qs;
  for (int i = 0; i < questions; ++i) {
    std::vector<El> extra;
    // With waSfx false the element is left out altogether, while the hint stays; the empty wrong
    // sound test relies on that.
    if (waSfx) extra.push_back(textEl("WA_SFX", "buzz"));
    extra.push_back(textEl("WA_Hint", "hint"));
    qs.push_back(booktest::sfQuestion(i + 1, booktest::sfThree(words[i]), std::move(extra)));
  }
  El root("Activity");
  root.a("ScorePrefix", "Score_");
  root.c(textEl("Music", "tune")).c(textEl("Cut_sfx", "snip"));
  root.c(booktest::sfLevel("1", {booktest::sfRound(0, std::move(qs), std::move(outro))}));
  return root.document();
}

// Each test starts with a built scene but no activity, because start() needs the curriculum text
// that the test picks. The helpers from toGamePlay() down act on the fixture's rig; a test that
// makes its own ActivityRig has to repeat those steps on it.
class StrandfallTest : public ::testing::Test {
protected:
  void SetUp() override { build(*rig.scene); }

  // Static and given the scene, so that tests with a rig of their own can build the same tree. It
  // has to run before start(), which hands the scene to the activity's Init.
  static void build(acttest::RigScene& s) {
    FlashAnimatedElement* root = s.Clip(nullptr, "Strandfall");
    s.Clip(root, "Congratulate");
    s.Clip(root, "Curtain");
    for (int k = 0; k < 3; ++k) {
      const std::string n = std::to_string(k + 1);
      s.Clip(root, "Star" + n);
      s.Clip(root, "BarrelFront" + n);
      s.Clip(root, "Barrel" + n);
      s.Clip(root, "Water" + n);
      // Only the hanging clip is moved; the rope and its box sit at 0 inside it. The boxes
      // therefore span x 60 to 80, 210 to 230 and 360 to 380 in the scene.
      FlashAnimatedElement* hang = s.Clip(root, "HangAnswer" + n, (float)ropeX(k), 0.0f);
      FlashAnimatedElement* rope = s.Clip(hang, "Rope");
      s.Box(rope, "Bounding", 0, 0, 20, 150);
      FlashAnimatedElement* answer = s.Clip(hang, "Answer");
      s.Text(s.Clip(answer, "Text"), "TextControl");
    }
  }

  bool start(const std::string& xml, ActivityRig& r) {
    curriculum = acttest::loadCurriculum<Curricular_Strandfall>(r.dir, xml);
    return curriculum && r.Start("eAT_Strandfall", curriculum.get());
  }
  bool start(const std::string& xml) { return start(xml, rig); }
  Strandfall& sf() { return *rig.as<Strandfall>(); }
  // Gives -1 once the activity is destroyed, so a wait on the state fails instead of reading a
  // null pointer.
  int state() { return rig.activity() ? sf().GetState() : -1; }
  std::string prompt() { return sf().GetAnswerWords().empty() ? "" : "p" + std::to_string(promptId()); }
  int promptId() { return curriculum->GetCurrentQuestion()->mId; }
  // Learning and intro over; the first question's prompt ended: the ropes wait.
  void toGamePlay() {
    rig.cues.End("learn1");
    rig.cues.End("intro1");
    endPrompt();
  }
  // An ASSERT in a helper returns from the helper only, so after a failure here the calling test
  // still runs on.
  void endPrompt() {
    ASSERT_EQ(state(), Strandfall::kPrompt);
    rig.cues.End(prompt());
    rig.Frames(2);  // the ropes show their first frame, then the state sees it
    ASSERT_EQ(state(), Strandfall::kGamePlay);
  }
  // A swipe across rope `index` at height y.
  void cut(int index, int y = 60) {
    // For rope 0 the swipe runs from x = 40 to x = 90 and so passes right through the box at 60 to
    // 80. The touch down only sets the first point; the drag supplies the segment that cuts.
    rig.Touch(IMT_TouchDown, ropeX(index) - 20, y);
    rig.Touch(IMT_TouchDrag, ropeX(index) + 30, y);
    rig.Touch(IMT_TouchUp, ropeX(index) + 30, y);
  }
  // The right word hangs on the rope of its written position: rope 1.
  void cutAndSettle(int index) {
    cut(index);
    rig.cues.End("snip");
    // Frames are needed because the drop is an animation: labels last 0.5 s and a frame is 0.05 s,
    // so it takes about ten of the 400 frames allowed.
    ASSERT_TRUE(rig.RunUntil([&] { return state() != Strandfall::kDropAnswer; }));
    rig.cues.EndAllButMusic();
    // A cut leads either to another prompt, for the same or the next question, or to the outro.
    // The comparison also accepts states numbered above kOutro.
    ASSERT_TRUE(rig.RunUntil([&] { return state() == Strandfall::kPrompt || state() >= Strandfall::kOutro; }));
  }
  int exits() const { return rig.Exits(); }

  ActivityRig rig;
  std::unique_ptr<Curricular_Strandfall> curriculum;
};

TEST_F(StrandfallTest, RightCutsWalkTheRoundAndTheOutroSaysTheScore) {
  ASSERT_TRUE(start(book()));
  // Find returns a pointer into the list of started cues, which a later start may reallocate, so
  // music is read before any cue is ended.
  const acttest::FakeCue* music = rig.cues.Find("tune");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->flags, 6u);  // looped and managed
  EXPECT_FALSE(music->delegates.stateChanged);  // started before the callback was bound
  EXPECT_EQ(rig.cues.Find("learn1")->tag, 0u);
  EXPECT_FALSE(rig.button("Restart").visible);
  rig.cues.End("learn1");
  EXPECT_EQ(rig.cues.Find("intro1")->tag, 1u);
  rig.cues.End("intro1");
  EXPECT_EQ(state(), Strandfall::kPrompt);
  // Unshuffled: the ropes show the answers in the order written.
  const auto& words = sf().GetAnswerWords();
  ASSERT_EQ(words.size(), 3u);
  // Compared with words[0] instead of "cat", so the check holds whichever question is asked first.
  EXPECT_EQ(words[1].mText, words[0].mText + "x");
  EXPECT_EQ(words[2].mText, words[0].mText + "y");
  auto* text = dynamic_cast<TextNode*>(sf().GetRope(2).mTextControl);
  EXPECT_EQ(text->GetText(), words[2].mText);
  endPrompt();
  EXPECT_TRUE(rig.button("Restart").visible);
  EXPECT_TRUE(rig.scene->Played("Strandfall/HangAnswer1:DropAnswer"));

  for (int q = 0; q < 3; ++q) {
    cut(0);
    EXPECT_EQ(sf().GetCutIndex(), 0);
    EXPECT_FALSE(rig.button("Restart").visible);
    EXPECT_EQ(rig.cues.Find("snip")->type, 0);
    rig.cues.End("snip");
    EXPECT_EQ(state(), Strandfall::kDropAnswer);
    EXPECT_TRUE(rig.scene->Played("Strandfall/HangAnswer1/Rope:FadeOut"));
    ASSERT_TRUE(rig.RunUntil([&] { return state() == Strandfall::kGoodAnswer; }));
    EXPECT_EQ(sf().GetScore(), q + 1);
    // Playing() lists the active cues in starting order, so the last one is the newest: the sound
    // of the right answer, ended without knowing its name.
    rig.cues.End(rig.cues.Playing().back());
    ASSERT_TRUE(rig.RunUntil([&] { return state() != Strandfall::kGoodAnswer && state() != Strandfall::kGoodAnswer2; }));
    EXPECT_TRUE(rig.scene->Played("Strandfall/HangAnswer1/Answer:ShowCA_1"));
    // After the third question the round is over and no prompt follows that could be ended.
    if (q < 2) endPrompt();
  }
  EXPECT_EQ(state(), Strandfall::kOutro);
  // Each end starts the next cue of the outro, so one call walks the whole chain. The last name is
  // the ScorePrefix "Score_" followed by the score, 3.
  EXPECT_EQ(rig.cues.EndAllButMusic(), (std::vector<std::string>{"o1", "o2", "Score_3"}));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Finished(); }));
  EXPECT_EQ(exits(), 1);
  EXPECT_EQ(rig.curricula.engine.count(7), 3);
  // RunUntil stops as soon as the activity is finished, before the rig has let it go. One more
  // frame takes the rig's finished branch, and the looped music does not hold that up.
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
  EXPECT_TRUE(rig.cues.Playing().empty());  // the music goes with the activity
}

TEST_F(StrandfallTest, WrongCutsHintTwiceThenMoveOnAndOnlyFirstTryRightScores) {
  ASSERT_TRUE(start(book()));
  toGamePlay();
  const int first = promptId();
  for (int i = 0; i < 3; ++i) {
    cut(1);
    rig.cues.End("snip");
    EXPECT_TRUE(rig.scene->Played("Strandfall/HangAnswer2/Rope:Dazzle"));
    ASSERT_TRUE(rig.RunUntil([&] { return state() == Strandfall::kBadAnswer; }));
    const std::vector<std::string> played = rig.cues.EndAllButMusic();
    // Read before running on to the next prompt, because after the third cut another question is
    // current by then.
    const std::string wrong = sf().GetAnswerWords()[1].mText;
    if (i < 2)
      EXPECT_EQ(played, (std::vector<std::string>{"buzz", "s_" + wrong, "hint"})) << i;
    else
      EXPECT_EQ(played, (std::vector<std::string>{"buzz", "s_" + wrong})) << "no hint after the third";
    ASSERT_TRUE(rig.RunUntil([&] { return state() == Strandfall::kPrompt; }));
    // The first two wrong cuts bring the same question back, so the ids match for i = 0 and 1; the
    // third moves on and they must differ.
    EXPECT_EQ(promptId() == first, i < 2) << i;
    if (i < 2) endPrompt();
  }
  EXPECT_EQ(sf().GetWrongCount(), 0);
  EXPECT_EQ(sf().GetScore(), 0);
  // One wrong, then right: no score.
  endPrompt();
  // On the second question rope 1 is wrong once and rope 0 then right, which still leaves the
  // score at 0.
  cutAndSettle(1);
  endPrompt();
  cutAndSettle(0);
  EXPECT_EQ(sf().GetScore(), 0);
  // The last question right at the first try.
  endPrompt();
  cutAndSettle(0);
  EXPECT_EQ(sf().GetScore(), 1);
  EXPECT_EQ(state(), Strandfall::kOutro);
  EXPECT_TRUE(rig.cues.IsPlaying("o1"));
}

TEST_F(StrandfallTest, TheCutEndSnapsToAMultipleOfEightNearTheCut) {
  struct Case {
    int y, ropeY;
  } cases[] = {{100, 40}, {3, -64}, {60, 0}, {149, 88}};
  for (const Case& c : cases) {
    // A new rig for each case, since a cut moves the rope. Its constructor registers its own cues
    // and host and its destructor sets both to null, so the fixture's rig must not be started in
    // this test.
    ActivityRig r;
    build(*r.scene);
    ASSERT_TRUE(start(book(), r));
    r.cues.End("learn1");
    r.cues.End("intro1");
    r.cues.End(r.cues.Playing().back());
    r.Frames(2);
    auto* a = r.as<Strandfall>();
    ASSERT_EQ(a->GetState(), Strandfall::kGamePlay);
    r.Touch(IMT_TouchDown, ropeX(2) - 20, c.y);
    r.Touch(IMT_TouchDrag, ropeX(2) + 30, c.y);
    r.cues.End("snip");
    EXPECT_EQ(a->GetRope(2).mRope->GetPosition().y, (float)c.ropeY) << c.y;
    EXPECT_EQ(a->GetRope(2).mRope->GetPosition().x, 0.0f);
  }
}

TEST_F(StrandfallTest, ASwipeAcrossTwoRopesCutsTheFirstAndTheLastCutIsJudged) {
  ASSERT_TRUE(start(book()));
  toGamePlay();
  rig.Touch(IMT_TouchDrag, 300, 60);  // a drag without a touch down adds nothing
  EXPECT_EQ(sf().GetKnife().Count(), 0u);
  rig.Touch(IMT_TouchDown, ropeX(0) - 20, 60);
  // The segment from x = 40 to x = 240 crosses the boxes of ropes 0 and 1, yet only rope 0 counts
  // as cut. The knife then holds two points, the touch down and the drag.
  rig.Touch(IMT_TouchDrag, ropeX(1) + 30, 60);
  EXPECT_EQ(sf().GetCutIndex(), 0);
  EXPECT_EQ(sf().GetKnife().Count(), 2u);
  // Still cutting while the cut cue plays: the later cut replaces the first.
  rig.Touch(IMT_TouchDrag, ropeX(2) + 30, 70);
  EXPECT_EQ(sf().GetCutIndex(), 2);
  // The cut cue was asked for twice but plays once, so the second cut replaced the first one's
  // sound.
  EXPECT_EQ(rig.cues.Requests("snip"), 2);
  EXPECT_EQ(rig.cues.Playing(), (std::vector<std::string>{"tune", "snip"}));
  rig.Touch(IMT_TouchUp, ropeX(2) + 30, 70);
  EXPECT_EQ(sf().GetKnife().Count(), 0u);
  rig.cues.End("snip");
  EXPECT_EQ(state(), Strandfall::kDropAnswer);
  ASSERT_TRUE(rig.RunUntil([&] { return state() != Strandfall::kDropAnswer; }));
  // Rope 0 held the right word and rope 2 a wrong one, so a bad answer shows that the later cut
  // was judged.
  EXPECT_EQ(state(), Strandfall::kBadAnswer);
}

TEST_F(StrandfallTest, AnEmptyWrongSoundEndsTheWrongAnswerChain) {
  ASSERT_TRUE(start(book(false)));
  toGamePlay();
  cut(2);
  rig.cues.End("snip");
  ASSERT_TRUE(rig.RunUntil([&] { return state() != Strandfall::kDropAnswer; }));
  // No cue is ended by hand here: the prompt has to come back by frames alone.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Strandfall::kPrompt; }));
  for (const std::string& r : rig.cues.requests) {
    EXPECT_EQ(r.find("s_"), std::string::npos) << r;
    EXPECT_EQ(r.find("hint"), std::string::npos) << r;
  }
}

TEST_F(StrandfallTest, ScoreZeroPlaysOnlyTheOutroList) {
  ASSERT_TRUE(start(book(true, {"o1"}, 1)));
  toGamePlay();
  // Two wrong cuts bring the only question back, each time with a prompt to end; the third, after
  // the loop, leads straight to the outro.
  for (int i = 0; i < 2; ++i) {
    cutAndSettle(1);
    endPrompt();
  }
  cutAndSettle(1);
  ASSERT_EQ(state(), Strandfall::kOutro);
  EXPECT_EQ(rig.cues.EndAllButMusic(), std::vector<std::string>{"o1"});
}

TEST_F(StrandfallTest, RunsThroughWhenNoCueStartsOrEveryCueEndsInsideItsStart) {
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "no cue starts" : "every cue ends inside its start");
    ActivityRig r;
    build(*r.scene);
    std::set<std::string>& names = mode == 0 ? r.cues.refuse : r.cues.endInsideStart;
    // The names cover the whole run. "Score_2" is the score cue because one of the three questions
    // is first answered wrong.
    names = {"tune", "learn1", "intro1", "p1", "p2", "p3", "snip", "buzz", "hint", "o1", "o2", "Score_2"};
    for (const char* w : {"cat", "catx", "caty", "hen", "henx", "heny", "sun", "sunx", "suny"})
      names.insert(std::string("s_") + w);
    ASSERT_TRUE(start(book(), r));
    auto* a = r.as<Strandfall>();
    // Finishing also ends the wait, since no cut follows the last question. RunUntil tests before
    // its first frame, so a cut must have left kGamePlay within the drag call for this to wait at
    // all.
    auto waitCut = [&] { return r.RunUntil([&] { return a->GetState() == Strandfall::kGamePlay || r.Finished(); }); };
    ASSERT_TRUE(waitCut());
    r.Touch(IMT_TouchDown, ropeX(1) - 20, 60);  // wrong first: the same question comes back
    r.Touch(IMT_TouchDrag, ropeX(1) + 30, 60);
    ASSERT_TRUE(waitCut());
    for (int q = 0; q < 3; ++q) {
      ASSERT_EQ(a->GetState(), Strandfall::kGamePlay);
      r.Touch(IMT_TouchDown, ropeX(0) - 20, 60);
      r.Touch(IMT_TouchDrag, ropeX(0) + 30, 60);
      ASSERT_TRUE(waitCut());
    }
    EXPECT_TRUE(r.Finished());
    EXPECT_EQ(a->GetScore(), 2);
    // Four cuts but three entries: the log keeps one per question, not one per try.
    EXPECT_EQ(curriculum->GetAnswerLog().size(), 3u);
    // Three questions, one of them asked again after the wrong cut, make four prompt requests.
    EXPECT_EQ(r.cues.Requests("p1") + r.cues.Requests("p2") + r.cues.Requests("p3"), 4);
  }
}

TEST_F(StrandfallTest, RestartAsksTheSameQuestionAgainAndExitStopsEverything) {
  ASSERT_TRUE(start(book()));
  rig.Restart();  // during the learning list: nothing
  EXPECT_EQ(state(), Strandfall::kLearning);
  toGamePlay();
  const std::string asked = prompt();
  rig.Restart();
  EXPECT_EQ(state(), Strandfall::kPrompt);
  EXPECT_EQ(prompt(), asked);
  EXPECT_EQ(rig.cues.Requests(asked), 2);
  // Again while the prompt plays: it is asked once more, and its end lets
  // the child cut.
  rig.Restart();
  EXPECT_EQ(rig.cues.Requests(asked), 3);
  endPrompt();
  rig.Exit();
  EXPECT_TRUE(rig.Finished());
  // Exit has already silenced the music here, although the activity itself is only destroyed by
  // the next frame.
  EXPECT_TRUE(rig.cues.Playing().empty());
  rig.Frame();
  EXPECT_TRUE(rig.Destroyed());
  EXPECT_EQ(exits(), 1);
}

TEST_F(StrandfallTest, ReadsItsRibbonTextureKeyUnderTheBook) {
  EXPECT_EQ(Strandfall::RibbonTextureKey("Demo"), "Book.Demo.Activities.Strandfall.RibbonTexture");
  ASSERT_TRUE(start(book()));
  EXPECT_EQ(sf().GetKnife().GetTexture(), nullptr);  // no key: a plain line strip
}

}  // namespace
