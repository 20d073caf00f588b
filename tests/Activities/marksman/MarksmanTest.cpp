// The marksman on the activity rig: aiming at the three targets, drawing and
// releasing the bow, hits, misses and void shots, three shots per question,
// the outro, restart and exit, and cues or nodes that are missing.
#include "ActivityRig.h"
#include "ActivityCurriculumFixtures.h"
#include "Activities/Marksman/Marksman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::El;

// The bow's grab area covers (10, 120)-(70, 180); the anchors of targets 0, 1
// and 2 stand at x = 300 and y = 220, 150 and 80.
constexpr int kBowX = 40, kBowY = 150;
constexpr float kAnchorX = 300.0f;
const float kAnchorY[3] = {220.0f, 150.0f, 80.0f};
// Finger rows that select targets 0, 1 and 2: 200 lies beyond 180, 150 lies between 120 and 180,
// and 100 lies below 120. They are not the anchors' own y values.
const int kAimY[3] = {200, 150, 100};
constexpr float kLetterWidth = 10.0f;

std::vector<std::string> msLabels() {
  // The labels number the targets from 1 while the code counts them from 0, hence the target + 1
  // in the checks below.
  return {"Learning", "Prompt", "Dragging", "Shoot_1", "Shoot_2", "Shoot_3", "Right_1", "Right_2", "Right_3",
          "Wrong_1", "Wrong_2", "Wrong_3"};
}

// A scene file of letter sprites, each 10 wide through its "Bounding_Shape"
// box, and a bow record without the "Dragging" label.
std::string lettersFile() {
  // One sprite per lower-case letter, named by that letter, so the words used in these tests must
  // stay within a to z.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\">"
      << "<AnimatedElements Count=\"1\"><Element Name=\"PlainBow\" Duration=\"0.5\"><NamedFrames KeyFrameCount=\"2\">"
      << "<Frame Name=\"Normal\" StartTime=\"0\" Duration=\"0.5\"/><Frame Name=\"Shoot_1\" StartTime=\"0\" Duration=\"0.5\"/>"
      << "</NamedFrames></Element></AnimatedElements><Sprites Count=\"" << letters.size() << "\">";
  for (char c : letters)
    xml << "<Sprite Name=\"" << c << "\" Duration=\"1\"><Layers LayerCount=\"1\">"
        << "<BoundingBoxLayer Name=\"Bounding_Shape\" KeyFrameCount=\"1\" Duration=\"1\">"
        << "<Key StartTime=\"0\" Duration=\"1\" BoxWidth=\"" << kLetterWidth << "\" BoxHeight=\"20\"/>"
        << "</BoundingBoxLayer></Layers></Sprite>";
  xml << "</Sprites></FlashFile>";
  return xml.str();
}

std::string book(int questions, const std::string& music = "m1") {
  std::vector<El> qs;
  // Three words are available, so at most three questions can be asked for.
  const char* words[] = {"cat", "dog", "sun"};
  for (int i = 0; i < questions; ++i) qs.push_back(booktest::typedQuestion(std::to_string(i + 1), booktest::msThree(words[i])));
  El level = booktest::typedLevel("Level", 1, {booktest::typedRound(0, std::move(qs))});
  // Any music name other than "m1" builds the level by hand, with the same intro and outro cues
  // but a single "cat" question, so the question count is ignored in that case.
  if (music != "m1") {
    level = El("Level").a("Level", "1")
                .c(El("Intro").c(booktest::textEl("Sequence", "i1")).c(booktest::textEl("Sequence", "i2")))
                .c(El("Outro").c(booktest::textEl("Sequence", "o1")))
                .c(booktest::textEl("Music", music))
                .c(booktest::withChildren(El("RoundList"), {booktest::typedRound(0, {booktest::typedQuestion("1", booktest::msThree("cat"))})}));
  }
  return booktest::typedDocument({std::move(level)});
}

// Fixture with a scene of one bow, three text clips and three target boxes. A test calls start,
// then toWaitInput, and then uses shoot and settle for each shot. Changes to the scene, such as
// removing a node, belong before start.
class MarksmanTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string xml = lettersFile();
    // The letters are loaded before the scene is given a pointer to their file, so the words can
    // be built from them once a question is asked.
    ASSERT_TRUE(letters.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
    rig.scene = std::make_unique<acttest::RigScene>(msLabels());
    acttest::RigScene& s = *rig.scene;
    s.scene().SetFlashFile(&letters);
    root = s.Clip(nullptr, "Marksman");
    bow = s.Clip(root, "Bow");
    s.Sprite(bow, "Idle", 10, 120, 60, 60);
    // The drawn bow is a separate clip beside "Idle"; the aiming test reads the tilt of both.
    s.Clip(bow, "Dragging");
    texts = s.Clip(root, "Texts");
    for (int i = 0; i < 3; ++i) s.Clip(texts, "Text_" + std::to_string(i));
    s.Clip(root, "Effect");
    // The boxes hang on the scene itself and not under "Marksman", and their names run from 1 to 3
    // for targets 0 to 2.
    for (int i = 0; i < 3; ++i) s.Box(nullptr, "Bounding_Shape" + std::to_string(i + 1), kAnchorX, kAnchorY[i], 40, 20);
  }

  bool start(const std::string& xml) {
    // The fixture keeps the curriculum because the activity gets a raw pointer to it. A second
    // start replaces it, so the earlier activity must be gone by then.
    curriculum = acttest::loadCurriculum<Curricular_Marksman>(rig.dir, xml);
    return curriculum && rig.Start("eAT_Marksman", curriculum.get());
  }
  Marksman& ms() { return *rig.as<Marksman>(); }
  // Gives -1 once the activity no longer exists, so waiting predicates can still be evaluated
  // after the run is over.
  int state() { return rig.activity() ? ms().GetState() : -1; }
  // Through the learning part, the intro and the prompt until the words show.
  void toWaitInput() {
    // Cues are ended on each turn so that no prompt holds the run up. The state alone is not
    // enough, since WaitInput begins while the words are still hidden. Target 0 stands for all
    // three, so this suits a question from which no word has been removed.
    ASSERT_TRUE(rig.RunUntil([&] {
      rig.cues.EndAllButMusic();
      return state() == Marksman::WaitInput && visibleLetters(0) > 0;
    }));
  }
  int visibleLetters(int target) {
    int n = 0;
    for (SpriteNode* l : ms().GetLetters(target)) n += l->IsVisible();
    return n;
  }
  // Finds the first target whose text does, or does not, equal the correct text, and gives -1 if
  // there is none. The place is looked up from the question, so tests need not know where the
  // right word stands.
  int targetOf(bool right) {
    const QuestionItem_Marksman& q = ms().GetQuestionItem();
    for (int i = 0; i < 3; ++i)
      if ((q.mAnswers[i].mText == q.mCorrectText) == right) return i;
    return -1;
  }
  // Grabs the bow, aims at the target, draws and lets go.
  void shoot(int target) {
    // The order matters: the touch must land on the bow, the drag at x = 60 aims, the drag to x =
    // 30 draws the bow, and the release there shoots.
    rig.Touch(IMT_TouchDown, kBowX, kBowY);
    rig.Touch(IMT_TouchDrag, 60, kAimY[target]);
    rig.Touch(IMT_TouchDrag, 30, kAimY[target]);
    rig.Touch(IMT_TouchUp, 30, kAimY[target]);
  }
  // Lets the shot fly and its feedback end, up to the next wait for the bow.
  void settle() {
    // Any visible word will do here, because a missed word stays hidden. A finished run also ends
    // the wait, since no further question comes after the last one.
    ASSERT_TRUE(rig.RunUntil([&] {
      rig.cues.EndAllButMusic();
      return (state() == Marksman::WaitInput && visibleLetters(0) + visibleLetters(1) + visibleLetters(2) > 0) ||
             rig.Finished();
    }));
  }
  std::vector<int> answerStates() const { return acttest::answerStates(*curriculum); }
  int exits() const { return rig.Exits(); }

  // Declared before the rig so that it is destroyed after it; the rig's scene holds a pointer to
  // this file.
  FlashFile letters;
  ActivityRig rig;
  std::unique_ptr<Curricular_Marksman> curriculum;
  FlashAnimatedElement* root = nullptr;
  FlashAnimatedElement* bow = nullptr;
  FlashAnimatedElement* texts = nullptr;
};

TEST_F(MarksmanTest, StartsWithMusicAndIntroThenWritesTheThreeWordsCentredOnTheirTargets) {
  ASSERT_TRUE(start(book(2)));
  EXPECT_EQ(state(), Marksman::Learning);
  const acttest::FakeCue* music = rig.cues.Find("m1");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->type, 1);
  EXPECT_EQ(music->flags, 0u);
  EXPECT_EQ(rig.host.musicPauses, 1);
  EXPECT_EQ(rig.host.uiPageEvents.front(), (std::pair<std::string, int>{"ShowRestart", 0}));
  // No learning cues: the intro's play in turn.
  rig.Frame();
  // One frame is enough to leave Learning when it has no cues to wait for.
  EXPECT_EQ(state(), Marksman::Intro);
  ASSERT_TRUE(rig.cues.IsPlaying("i1"));
  EXPECT_EQ(rig.cues.Find("i1")->tag, (HSEQID)Marksman::Intro);
  EXPECT_EQ(rig.cues.Find("i1")->flags, 4u);
  rig.cues.End("i1");
  // The second cue starts inside the first one's end, with no frame between them.
  EXPECT_TRUE(rig.cues.IsPlaying("i2"));
  rig.cues.End("i2");
  rig.Frame();
  // A single frame passes through Prompt to WaitInput, so the prompt state is seen just in the
  // cue's tag and the cue is still playing while the bow waits.
  EXPECT_EQ(state(), Marksman::WaitInput);
  EXPECT_TRUE(rig.cues.IsPlaying(ms().GetQuestionItem().mPrompt));
  EXPECT_EQ(rig.cues.Find(ms().GetQuestionItem().mPrompt)->tag, (HSEQID)Marksman::Prompt);
  EXPECT_EQ(rig.host.uiPageEvents.back(), (std::pair<std::string, int>{"ShowRestart", 1}));
  // The words stay hidden until the prompt animations are over.
  EXPECT_EQ(visibleLetters(0), 0);
  toWaitInput();
  for (int t = 0; t < 3; ++t) {
    const std::string& word = ms().GetQuestionItem().mAnswers[t].mText;
    ASSERT_EQ(ms().GetLetters(t).size(), word.size());
    // Half the word's width is taken off the anchor. For a three-letter word that is 300 - 10 * 3
    // / 2 = 285, so its letters stand at 285, 295 and 305 and end at 315.
    float x = kAnchorX - kLetterWidth * word.size() / 2;
    for (SpriteNode* l : ms().GetLetters(t)) {
      EXPECT_EQ(l->GetParent(), root);
      EXPECT_EQ(l->GetPosition().x, x);
      EXPECT_EQ(l->GetPosition().y, kAnchorY[t]);
      EXPECT_TRUE(l->IsVisible());
      x += kLetterWidth;
    }
  }
}

TEST_F(MarksmanTest, TheFingerRowPicksTheTargetAndTiltsTheBow) {
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  FlashNode* drawings[] = {bow->GetChild("Idle", false), bow->GetChild("Dragging", false)};
  rig.Touch(IMT_TouchDown, kBowX, kBowY);
  // The rows sit on both sides of each limit: 180 and 120 still belong to the middle target, while
  // 181 selects target 0 and 119 selects target 2.
  const struct {
    int y, aim;
    float skew;
  } rows[] = {{181, 0, -Marksman::SKEW_DEGREE}, {180, 1, 0.0f}, {120, 1, 0.0f}, {119, 2, Marksman::SKEW_DEGREE}};
  for (const auto& r : rows) {
    rig.Touch(IMT_TouchDrag, 100, r.y);
    EXPECT_EQ(ms().GetAim(), r.aim) << r.y;
    // Both of the bow's drawings, at rest and drawn, tilt to the aim.
    for (FlashNode* drawing : drawings) {
      EXPECT_EQ(drawing->GetSkew().x, r.skew) << drawing->GetName() << " " << r.y;
      EXPECT_EQ(drawing->GetSkew().y, r.skew) << drawing->GetName() << " " << r.y;
    }
  }
  // The value is in radians in spite of the name: 16 degrees is 16 * pi / 180 = 0.27925.
  EXPECT_NEAR(Marksman::SKEW_DEGREE, 0.27925f, 1e-5f);
  // Never pulled to the left edge: the bow is not drawn and the release does nothing.
  EXPECT_FALSE(ms().IsReadyToFire());
  // The drag stayed at x = 100, too far right to draw the bow.
  rig.Touch(IMT_TouchUp, 100, 150);
  EXPECT_EQ(state(), Marksman::WaitInput);
  // A drag that did not start on the bow aims at nothing.
  rig.Touch(IMT_TouchDown, 300, 20);
  // On a grabbed bow this point would choose target 0 and draw. The aim stays at 2, left from the
  // last row above, because the touch began at (300, 20), outside the grab area.
  rig.Touch(IMT_TouchDrag, 30, 200);
  EXPECT_EQ(ms().GetAim(), 2);
  EXPECT_EQ(rig.cues.Requests(Marksman::kDrawCue), 0);
}

TEST_F(MarksmanTest, ABowDrawnAsAClipHoldingItsGrabBoxIsGrabbedThroughTheBox) {
  // Replaces the sprite with a clip whose child box covers the same area, so the touches in shoot
  // need no change.
  bow->RemoveChild(std::string("Idle"), true);
  rig.scene->Box(rig.scene->Clip(bow, "Idle"), "Bounding_Shape", 10, 120, 60, 60);
  rig.scene->Refresh();
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  shoot(targetOf(true));
  // The state changes on the release itself, without a frame, which shows that the grab and the
  // draw both took effect.
  EXPECT_EQ(state(), Marksman::Drag);
}

TEST_F(MarksmanTest, AHitIsRightAndMovesToTheNextQuestion) {
  ASSERT_TRUE(start(book(2)));
  toWaitInput();
  const std::string first = ms().GetQuestionItem().mCorrectText;
  const int target = targetOf(true);
  rig.Touch(IMT_TouchDown, kBowX, kBowY);
  // One drag can aim and draw at once; the earlier stop at x = 60 in shoot is not required.
  rig.Touch(IMT_TouchDrag, 30, kAimY[target]);
  EXPECT_TRUE(ms().IsReadyToFire());
  EXPECT_TRUE(rig.cues.IsPlaying(Marksman::kDrawCue));
  EXPECT_TRUE(rig.scene->Played("Marksman/Bow:Dragging"));
  rig.Touch(IMT_TouchUp, 30, kAimY[target]);
  EXPECT_EQ(state(), Marksman::Drag);
  // Waits without ending any cue, so the feedback cue checked below is still playing when Right is
  // reached.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Marksman::Right; }));
  EXPECT_TRUE(rig.scene->Played("Marksman/Bow:Shoot_" + std::to_string(target + 1)));
  EXPECT_EQ(rig.cues.Requests(Marksman::kShotCue), 1);
  EXPECT_TRUE(rig.scene->Played("Marksman/Texts:Right_" + std::to_string(target + 1)));
  EXPECT_TRUE(rig.scene->Played("Marksman/Effect:Right_" + std::to_string(target + 1)));
  EXPECT_TRUE(rig.cues.IsPlaying("s_" + first));
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
  settle();
  // The questions have different words, so a changed correct text shows that the activity moved
  // on.
  EXPECT_NE(ms().GetQuestionItem().mCorrectText, first);
  EXPECT_EQ(rig.cues.Requests("p2"), 1);
}

TEST_F(MarksmanTest, AMissRemovesTheWordAShotAtItIsVoidAndALaterHitCountsAsTheFirstWrongAnswer) {
  ASSERT_TRUE(start(book(2)));
  toWaitInput();
  const std::string first = ms().GetQuestionItem().mCorrectText;
  const int wrong = targetOf(false);
  shoot(wrong);
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Marksman::Wrong; }));
  EXPECT_TRUE(rig.scene->Played("Marksman/Texts:Wrong_" + std::to_string(wrong + 1)));
  // Visible letters are not part of this wait, unlike in settle, because the next lines check
  // which words are left.
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.EndAllButMusic();
    return state() == Marksman::WaitInput;
  }));
  EXPECT_TRUE(ms().IsTextDisappear(wrong));
  EXPECT_EQ(visibleLetters(wrong), 0);
  EXPECT_GT(visibleLetters(targetOf(true)), 0);

  // The removed word cannot be hit: the bow resets and nothing is recorded.
  const int shots = rig.cues.Requests(Marksman::kShotCue);
  shoot(wrong);
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Marksman::WaitInput; }));
  EXPECT_EQ(rig.cues.Requests(Marksman::kShotCue), shots);
  // The log still holds just the first miss, so the void shot was not recorded as an answer.
  EXPECT_EQ(curriculum->GetAnswerLog().size(), 1u);

  // A second miss keeps the question; a hit afterwards moves on, and the
  // curriculum keeps the first answer, the miss.
  int otherWrong = -1;
  // Picks the remaining wrong word by leaving out the one already removed and the right one.
  for (int t = 0; t < 3; ++t)
    if (t != wrong && t != targetOf(true)) otherWrong = t;
  shoot(otherWrong);
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.EndAllButMusic();
    return state() == Marksman::WaitInput;
  }));
  EXPECT_EQ(ms().GetQuestionItem().mCorrectText, first);
  shoot(targetOf(true));
  settle();
  EXPECT_NE(ms().GetQuestionItem().mCorrectText, first);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_WRONG});
}

TEST_F(MarksmanTest, ThreeMissesOnTheLastQuestionPlayTheOutroAndEndTheRunOnce) {
  // No word is right, so every target can be missed.
  ASSERT_TRUE(start(booktest::typedDocument({booktest::typedLevel(
      "Level", 1, {booktest::typedRound(0, {booktest::typedQuestion("1", {{"eAT_WA", "ab"}, {"eAT_WA", "bc"}, {"", "cd"}})})})})));
  toWaitInput();
  // The first two misses return to the wait for the bow and the third does not, since the question
  // allows three shots.
  for (int t = 0; t < 2; ++t) {
    shoot(t);
    ASSERT_TRUE(rig.RunUntil([&] {
      rig.cues.EndAllButMusic();
      return state() == Marksman::WaitInput;
    }));
    EXPECT_TRUE(ms().IsTextDisappear(t));
  }
  EXPECT_EQ(exits(), 0);
  shoot(2);
  ASSERT_TRUE(rig.RunUntil([&] {
    // Stops ending cues once the outro is reached, so that its own cue is not cut off before the
    // checks.
    if (state() != Marksman::Outro) rig.cues.EndAllButMusic();
    return state() == Marksman::Outro;
  }));
  // The exit is recorded when the outro begins, not when it ends; the count must still be 1 after
  // the activity is destroyed.
  EXPECT_EQ(exits(), 1);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_WRONG});
  EXPECT_EQ(rig.host.uiPageEvents.back(), (std::pair<std::string, int>{"ShowRestart", 0}));
  EXPECT_EQ(rig.scene->ModesOf("Marksman:Outro"), 20);
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.EndAllButMusic();
    return rig.Destroyed();
  }));
  EXPECT_EQ(rig.cues.Requests("o1"), 1);
  EXPECT_EQ(exits(), 1);
  EXPECT_FALSE(rig.cues.IsPlaying("m1"));
  EXPECT_EQ(rig.host.ambientResumes, 1);
}

TEST_F(MarksmanTest, ABowWithoutADrawingLabelShootsOnAnyRelease) {
  // The replacement record has no "Dragging" label, so the bow cannot show that it is drawn and a
  // release no longer depends on a draw.
  bow->SetAnimationDatas(letters.GetAnimationDatas("PlainBow"));
  rig.scene->Sprite(bow, "Idle", 10, 120, 60, 60);
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  // No touch came down first and the point is far from the bow, yet the release starts a shot.
  rig.Touch(IMT_TouchUp, 200, 20);
  EXPECT_EQ(state(), Marksman::Drag);
  EXPECT_EQ(rig.cues.Requests(Marksman::kDrawCue), 0);
}

TEST_F(MarksmanTest, RestartWhileTheBowWaitsAsksAgainAndDuringAShotDoesNothing) {
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  ASSERT_EQ(rig.cues.Requests("p1"), 1);
  rig.Restart();
  // The prompt is requested inside the restart call, before any frame runs.
  EXPECT_EQ(rig.cues.Requests("p1"), 2);
  EXPECT_EQ(state(), Marksman::WaitInput);
  EXPECT_EQ(visibleLetters(0), 0);  // new words, shown once the prompt animations end
  toWaitInput();
  shoot(targetOf(false));
  // Once the arrow flies the bow no longer waits.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Marksman::HitTarget; }));
  rig.Restart();
  // The count remains at 2, so a restart during the shot does not ask the question again.
  EXPECT_EQ(rig.cues.Requests("p1"), 2);
}

TEST_F(MarksmanTest, ExitEndsTheRunStopsTheMusicAndGivesTheAmbienceBack) {
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  rig.Exit();
  // The run is finished as soon as the exit is pressed, but the activity itself is destroyed on
  // the next frame.
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(exits(), 1);
  EXPECT_FALSE(rig.cues.IsPlaying("m1"));
  EXPECT_EQ(rig.host.ambientResumes, 1);
  EXPECT_EQ(rig.host.musicResumes, 1);
  rig.Frame();
  ASSERT_TRUE(rig.Destroyed());
  EXPECT_EQ(rig.host.musicResumes, 1);  // given back once
}

TEST_F(MarksmanTest, APageLeftMidQuestionLeavesNoCueToCallBackNorItsBowDrawn) {
  ASSERT_TRUE(start(book(1)));
  // Ends the two intro cues by name instead of using EndAllButMusic, which would also end the
  // prompt that has to be playing below.
  ASSERT_TRUE(rig.RunUntil([&] {
    rig.cues.End("i1");
    rig.cues.End("i2");
    return state() == Marksman::WaitInput;
  }));
  rig.Frames(20);
  // The prompt still plays when the bow is drawn: two activity cues at once.
  rig.Touch(IMT_TouchDown, kBowX, kBowY);
  // A single drag at y = 150 aims at the middle target and draws the bow, and there is no release,
  // so the bow is still drawn when the page is dropped.
  rig.Touch(IMT_TouchDrag, 30, kBowY);
  ASSERT_TRUE(rig.cues.IsPlaying(ms().GetQuestionItem().mPrompt));
  ASSERT_TRUE(rig.cues.IsPlaying(Marksman::kDrawCue));
  rig.Drop();
  EXPECT_TRUE(rig.cues.Playing().empty());
  EXPECT_EQ(rig.host.musicResumes, 1);
  EXPECT_EQ(rig.host.ambientResumes, 1);
  // The bow left drawn is not the next activity's: its first release,
  // without a draw, shoots nothing.
  ASSERT_TRUE(start(book(1)));
  toWaitInput();
  // Released without a grab or a draw. A shot here would mean that the drawn state had carried
  // over from the dropped activity.
  rig.Touch(IMT_TouchUp, 100, kBowY);
  EXPECT_EQ(state(), Marksman::WaitInput);
  EXPECT_EQ(rig.cues.Requests(Marksman::kShotCue), 0);
}

TEST_F(MarksmanTest, MusicStartsAgainWhenItEndsAndAnEmptyNamePlaysNone) {
  ASSERT_TRUE(start(book(1)));
  rig.cues.End("m1");
  // The music starts again inside the end of the cue, without waiting for an update.
  EXPECT_TRUE(rig.cues.IsPlaying("m1"));
  EXPECT_EQ(rig.cues.Requests("m1"), 2);
  rig.Exit();
  rig.Frame();
  ASSERT_TRUE(rig.Destroyed());

  ASSERT_TRUE(start(book(1, "")));
  // The first start, the restarted music and this second start make three, so the pause is
  // requested even when there is no music to play.
  EXPECT_EQ(rig.host.musicPauses, 3);  // once more for the music started again
  EXPECT_EQ(rig.cues.Requests(""), 0);
}

TEST_F(MarksmanTest, CuesThatCannotStartNeverBlock) {
  // Lists the speech cue of each of the three words, so the refusal holds whichever word is hit.
  // The music "m1" is not refused.
  rig.cues.refuse = {"i1", "i2", "p1", "s_cat", "s_catx", "s_caty", Marksman::kShotCue, Marksman::kDrawCue, "o1"};
  ASSERT_TRUE(start(book(1)));
  // No cue is ended in this loop or the next. A refused cue must count as over by itself, or the
  // run would wait for an end that does not come.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == Marksman::WaitInput && visibleLetters(0) > 0; }));
  shoot(targetOf(true));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
}

TEST_F(MarksmanTest, ASceneWithoutTheTargetsEndsTheActivityInsteadOfStopping) {
  // Removed after SetUp and before start, so the activity finds two of its three target boxes.
  rig.scene->scene().RemoveChild(std::string("Bounding_Shape2"), true);
  ASSERT_TRUE(start(book(1)));
  // Finished without a single frame, so the lack of a target is noticed during the start, which
  // itself still succeeds.
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(exits(), 1);
}

}  // namespace
