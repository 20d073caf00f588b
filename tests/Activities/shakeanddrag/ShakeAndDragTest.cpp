// Shake and drag on the activity rig: the sentence with its blanks, scripted
// shakes from the accelerometer, words falling along their curve, drags
// into blanks judged right and wrong, the retries and the outro; the
// answer word's own moves; the board's layout and judging.
#include "../../FlashRender/render/FlashRenderFixture.h"

#include "ActivityCurriculumFixtures.h"
#include "ActivityRig.h"
#include "Activities/ShakeAndDrag/ShakeAndDrag.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "IStage/ISMediaText.h"
#include "IStage/StoryTextLayer.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using booktest::sadDocument;
using booktest::sadQuestion;
using booktest::sadSeq;
using booktest::sadWord;
using Strings = std::vector<std::string>;
using Vec2 = tMath::tVector<float, 2>;

const char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The answer symbol: a 50 x 20 box and the word's control, which plays
// the rig record's labels.
const char kSprites[] =
    R"(<Sprites Count="1"><Sprite Name="Answer" Duration="0.5">)"
    R"(<NamedFrames KeyFrameCount="4"><Frame Name="Shake" StartTime="0" Duration="0.5"/>)"
    R"(<Frame Name="Normal" StartTime="0" Duration="0.5"/><Frame Name="Jump" StartTime="0" Duration="0.5"/>)"
    R"(<Frame Name="Hide" StartTime="0" Duration="0.5"/></NamedFrames>)"
    R"(<Layers LayerCount="2">)"
    R"(<AnimatedElementLayer Name="TextControl" AnimatedElement="answerText" KeyFrameCount="1" Duration="0.5">)"
    R"(<Key StartTime="0" Duration="0.5" NamedFrame="" Loop="loop"/></AnimatedElementLayer>)"
    R"(<BoundingBoxLayer Name="Bounding_Shape" KeyFrameCount="1" Duration="0.5">)"
    R"(<Key StartTime="0" Duration="0.5" BoxWidth="50" BoxHeight="20"/></BoundingBoxLayer>)"
    R"(</Layers></Sprite></Sprites>)";

std::vector<booktest::El> headerCues() {
  std::vector<booktest::El> cues;
  for (const char* type : {"SFX", "MUS", "Instruction", "Instruction_shake", "DYK", "Q1_Prompt", "Q1_IAP", "Q2",
                           "Q2_IAP", "Confirm", "WA_SFX", "SCA", "WA", "Outro_close"})
    cues.push_back(sadSeq(type, std::string("h_") + type));
  return cues;
}

class ShakeAndDragTest : public flashtest::FlashRenderTest {
protected:
  void SetUp() override {
    flashtest::FlashRenderTest::SetUp();
    // The questions are shuffled with the process's random numbers: each
    // test starts from the sequence a fresh process has.
    std::srand(1);
    GScreenWidth = 480;
    GScreenHeight = 272;
    rig.scene = std::make_unique<acttest::RigScene>(
        Strings{"TransBack", "Popup", "Popdown", "Pressed", "Shake", "Dropped", "Jump", "Correct", "Hide"},
        Strings{"answerText"}, kSprites);
    acttest::RigScene& s = *rig.scene;
    root = s.Clip(nullptr, "ShakeAndDrag");
    s.Sprite(root, "Mask", 0, 0, 1, 1);
    s.Clip(root, "ShakeNotify");
    check = s.Sprite(root, "Check", 420, 10, 50, 30);
    FlashAnimatedElement* place = s.Clip(root, "MediaText", 20, 30);
    // The story font is looked for under the title folder.
    ASSERT_TRUE(sbtest::installDefaultFont(fonts.path(), kMono));
    ASSERT_EQ(chdir(fonts.path().c_str()), 0);
    text = new ISMediaText();
    text->SetName("Text");
    place->AddChild(text, true);
    StoryTextFrameInfos key;
    key.Size = 16;
    key.Width = 440;
    key.Height = 60;
    key.ApplyDataToNode(nullptr, text);
    ASSERT_NE(text->GetFont(), nullptr);
    InputManager::instance().accelerometer().setAccelData({0, 0, 1000, 0, 0});
  }
  void TearDown() override {
    rig.Drop();
    flashtest::FlashRenderTest::TearDown();
  }
  void start(const std::string& xml) {
    curriculum = acttest::loadCurriculum<Curricular_ShakeAndDrag>(rig.dir, xml);
    ASSERT_NE(curriculum, nullptr);
    ASSERT_TRUE(rig.Start("eAT_ShakeAndDrag", curriculum.get()));
    sad = rig.as<ShakeAndDrag>();
  }
  // Two questions (in either order) of "the cat saw the dog": cat and dog
  // go back into their blanks.
  void startCatAndDog() {
    std::vector<booktest::El> questions;
    for (int id = 1; id <= 2; ++id)
      questions.push_back(sadQuestion(id, "1", "1", "the cat saw the dog", {sadWord("cat", "1"), sadWord("dog", "1")},
                                      {}, {sadSeq("CA", "ca" + std::to_string(id)), sadSeq("Word_Cat", "w_cat")}));
    start(sadDocument(std::move(questions), headerCues()));
  }
  // The current question's prompt ("p1" or "p2") and right-answer cue.
  std::string prompt() const { return sad->Question().mPrompt; }
  std::string rightCue() const { return "ca" + prompt().substr(1); }
  int state() const { return sad->GetState(); }
  // Eight accelerometer samples (four frames), the newer half swinging by
  // `degrees` to either side.
  void shake(double degrees) {
    const double r = degrees * 3.14159265358979 / 180.0;
    const int side = (int)std::lround(1000 * std::sin(r)), up = (int)std::lround(1000 * std::cos(r));
    GameAccelerometer& acc = InputManager::instance().accelerometer();
    for (int i = 0; i < 4; ++i) {
      const bool still = i < 2;
      acc.setAccelData({still ? 0 : (i % 2 ? side : -side), 0, still ? 1000 : up, 0, 0});
      rig.Frame(0.02f);  // one sample
      acc.setAccelData({still ? 0 : (i % 2 ? -side : side), 0, still ? 1000 : up, 0, 0});
      rig.Frame(0.02f);
    }
    acc.setAccelData({0, 0, 1000, 0, 0});
  }
  // From the start to the drag state, the words on the ground.
  void toDragState() {
    ASSERT_TRUE(rig.cues.End("h_SFX"));
    EXPECT_EQ(state(), ShakeAndDrag::kLearning);
    rig.cues.End("h_Instruction");
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kShakeDevice; }));
    shake(90);
    rig.cues.End("h_Instruction_shake");
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));
  }
  SADAnswerWordInfo* word(const std::string& text) const {
    for (SADAnswerWordInfo* w : sad->AnswerWords())
      if (w->GetWord() == text) return w;
    return nullptr;
  }
  // Drags the word from its place into the blank of `blankOf`.
  void dragInto(const std::string& wordText, const std::string& blankOf) {
    const Vec2 from = word(wordText)->GetNode()->GetWorldPostion();
    const Vec2 to = word(blankOf)->GetTargetNode()->GetWorldPostion();
    const int fx = (int)from.x + 5, fy = (int)from.y + 5;
    rig.Touch(IMT_TouchDown, fx, fy);
    rig.Touch(IMT_TouchDrag, (fx + (int)to.x) / 2, (fy + (int)to.y) / 2);
    rig.Touch(IMT_TouchDrag, (int)to.x + 2, (int)to.y + 2);
    rig.Touch(IMT_TouchUp, (int)to.x + 2, (int)to.y + 2);
    rig.Frame();
  }
  void pressCheck() {
    rig.Touch(IMT_TouchDown, 430, 20);
    rig.Touch(IMT_TouchUp, 430, 20);
  }
  // After the prompt, cat and dog each in the other's blank, checked: the
  // wrong state.
  void checkSwappedWords() {
    rig.cues.End(prompt());
    dragInto("cat", "dog");
    dragInto("dog", "cat");
    rig.Frame();
    pressCheck();
    rig.cues.End("h_Confirm");
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kWrong; }));
  }
  std::vector<int> answers() const {
    std::vector<int> out;
    for (const std::string& r : rig.curricula.log.records)
      if (r.rfind("question ", 0) == 0) out.push_back(std::stoi(r.substr(9)));
    return out;
  }

  sbtest::TempDir fonts;
  acttest::ActivityRig rig;
  std::unique_ptr<Curricular_ShakeAndDrag> curriculum;
  ShakeAndDrag* sad = nullptr;
  FlashAnimatedElement* root = nullptr;
  SpriteNode* check = nullptr;
  ISMediaText* text = nullptr;
};

TEST_F(ShakeAndDragTest, TheSentenceShowsBlanksOfTheLongestWordCentredWordsOnThem) {
  start(sadDocument({sadQuestion(1, "1", "1", "the cat saw the elephant", {sadWord("cat", "1"), sadWord("elephant", "1")}),
                     sadQuestion(2, "1", "1", "the cat saw the dog", {sadWord("the", "2")}),
                     sadQuestion(3, "1", "1", "the cat saw the dog", {sadWord("the", "0"), sadWord("cow", "1")})},
                    headerCues()));
  const StoryText& story = sad->GetStoryText();
  const std::string blank(8, '_');
  int blanks = 0;
  for (const Word& w : story.m_words) blanks += w.m_text == blank;
  EXPECT_EQ(blanks, 2);
  const int width = FTF_GetStringWidth(text->GetFont(), L"________");
  EXPECT_EQ(sad->BlankWidth(), width);
  ASSERT_EQ(sad->AnswerWords().size(), 2u);
  EXPECT_EQ(sad->Blanks(), (std::vector<SADAnswerWordInfo*>{nullptr, nullptr}));
  EXPECT_EQ(sad->MediaText()->GetContentKind(), ISMediaText::CONTENT_ACTIVITY);

  // The learning state sets the words on their blanks, centred.
  rig.cues.End("h_SFX");
  rig.Frame();
  rig.Frame();
  SADAnswerWordInfo* cat = word("cat");
  const int catWidth = FTF_GetStringWidth(text->GetFont(), L"cat");
  EXPECT_EQ(cat->GetFollowOffset().x, (float)((width - catWidth) / 2));
  const Vec2 blankAt = cat->GetTargetNode()->GetWorldPostion();
  EXPECT_FLOAT_EQ(cat->GetNode()->GetPosition().x, blankAt.x + cat->GetFollowOffset().x);
  EXPECT_FLOAT_EQ(cat->GetNode()->GetPosition().y, blankAt.y);

  // Drop places: slots of the widest sprite (at least 60), starting at
  // (screen width + 30 - pitch x n) / 2, in a shuffled order.
  std::vector<float> xs;
  for (SADAnswerWordInfo* w : sad->AnswerWords()) {
    EXPECT_FLOAT_EQ(w->GetDropPos().y, 250.0f);
    xs.push_back(w->GetDropPos().x);
  }
  std::sort(xs.begin(), xs.end());
  const float x0 = (float)((GScreenWidth + 30 - 90 * 2) / 2);
  EXPECT_EQ(xs, (std::vector<float>{x0, x0 + 60}));
}

TEST_F(ShakeAndDragTest, OccurrencesPickWhichWordIsBlanked) {
  StoryText plain;
  initStoryText("the cat saw the dog", plain);
  std::vector<int> the;
  for (size_t k = 0; k < plain.m_words.size(); ++k)
    if (plain.m_words[k].m_text == "the") the.push_back((int)k);
  ASSERT_EQ(the.size(), 2u);
  struct Case {
    const char* index;
    int blanked;  // story word index of the blank
  } cases[] = {{"2", the[1]}, {"1", the[0]}, {"0", the[0]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    rig.Drop();
    start(sadDocument({sadQuestion(1, "1", "1", "the cat saw the dog", {sadWord("the", c.index)})}, headerCues()));
    ASSERT_EQ(sad->AnswerWords().size(), 1u);
    EXPECT_EQ(sad->AnswerWords()[0]->GetWordIndex(), c.blanked);
    EXPECT_EQ(sad->GetStoryText().m_words[(size_t)c.blanked].m_text, "___");
  }
  // A word that does not occur often enough gets no blank.
  rig.Drop();
  start(sadDocument({sadQuestion(1, "1", "1", "the cat", {sadWord("cat", "2"), sadWord("cow", "1")})}, headerCues()));
  EXPECT_TRUE(sad->AnswerWords().empty());
  EXPECT_TRUE(sad->IsAllBlankFilled() == false);
}

TEST_F(ShakeAndDragTest, ShakeFallDragAndARightAnswer) {
  startCatAndDog();
  EXPECT_EQ(rig.cues.StartedNames(), Strings{"h_SFX"});
  EXPECT_EQ(state(), ShakeAndDrag::kIntro);
  ASSERT_TRUE(rig.cues.End("h_SFX"));
  // Music (looping) and learning follow at once.
  const acttest::FakeCue* music = rig.cues.Find("h_MUS");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->type, 1);
  EXPECT_EQ(music->flags, 2u);
  EXPECT_EQ(state(), ShakeAndDrag::kLearning);
  EXPECT_TRUE(rig.scene->Played("ShakeAndDrag:TransTo"));
  rig.cues.End("h_Instruction");
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kShakeDevice; }));
  EXPECT_TRUE(rig.scene->Played("ShakeAndDrag/ShakeNotify:Popup"));
  EXPECT_EQ(InputManager::instance().accelerometer().getMode(), 1);

  // A weak swing is no shake; a strong one during the cue is remembered,
  // and the words fall only once the cue has ended.
  shake(20);
  shake(90);
  rig.Frames(3);
  EXPECT_EQ(state(), ShakeAndDrag::kShakeDevice);
  rig.cues.End("h_Instruction_shake");
  EXPECT_EQ(state(), ShakeAndDrag::kPostShakeDevice);
  EXPECT_EQ(InputManager::instance().accelerometer().getMode(), 0);
  EXPECT_TRUE(rig.cues.IsPlaying("h_DYK"));
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDropWords; }));
  EXPECT_TRUE(rig.cues.IsPlaying(prompt())) << "the question's own prompt";
  const std::string first = prompt();

  // The words shake, then fall along the curve: first away from the ground,
  // then down onto their places.
  SADAnswerWordInfo* cat = word("cat");
  ASSERT_TRUE(rig.RunUntil([&] { return cat->GetStatus() == SADAnswerWordInfo::kDropping; }));
  const float startY = cat->GetNode()->GetPosition().y;
  float highest = startY;
  while (cat->GetStatus() == SADAnswerWordInfo::kDropping) {
    rig.Frame();
    highest = std::min(highest, cat->GetNode()->GetPosition().y);
  }
  EXPECT_LT(highest, startY - 100) << "the curve swings away first";
  EXPECT_FLOAT_EQ(cat->GetNode()->GetPosition().y, cat->GetDropPos().y + cat->GetFollowOffset().y);
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));

  // One word placed: no check button yet; both: it pops up with "Q2".
  dragInto("cat", "cat");
  EXPECT_EQ(sad->Blanks()[0], cat);
  EXPECT_EQ(cat->GetStatus(), SADAnswerWordInfo::kInBlank);
  EXPECT_TRUE(rig.cues.IsPlaying("w_cat")) << "the question's Word_ cue, case ignored";
  EXPECT_FALSE(rig.scene->Played("ShakeAndDrag/Check:Popup"));
  rig.cues.End("w_cat");
  dragInto("dog", "dog");
  rig.Frame();
  EXPECT_TRUE(rig.scene->Played("ShakeAndDrag/Check:Popup"));
  EXPECT_TRUE(rig.cues.IsPlaying("h_Q2"));
  rig.cues.End("h_Q2");

  // Pressing the check judges: right.
  pressCheck();
  EXPECT_EQ(state(), ShakeAndDrag::kCheckAnswer);
  EXPECT_EQ(answers(), std::vector<int>{0});
  EXPECT_EQ(cat->GetStatus(), SADAnswerWordInfo::kCorrect);
  rig.cues.End("h_Confirm");
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kRight; }));
  EXPECT_TRUE(rig.cues.IsPlaying(rightCue()));
  rig.cues.End(rightCue());
  // The next question starts again at the learning state.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kLearning; }));
  EXPECT_NE(prompt(), first);
  ASSERT_EQ(sad->AnswerWords().size(), 2u);
  EXPECT_EQ(sad->AnswerWords()[0]->GetStatus(), SADAnswerWordInfo::kFollowing);
  EXPECT_EQ(root->GetChildCount(), 6) << "the old answer sprites are gone";
}

TEST_F(ShakeAndDragTest, WrongChecksReplayTheRightCueAndBlanksChangeHands) {
  // Three words fall; two of them go back.
  start(sadDocument({sadQuestion(1, "1", "1", "the cat saw the dog", {sadWord("cat", "1"), sadWord("dog", "1")},
                                 {sadWord("cat", "1"), sadWord("saw", "1"), sadWord("dog", "1")})},
                    headerCues()));
  toDragState();
  // Both placed words in the other's blank: wrong, none right, "WA".
  dragInto("cat", "dog");
  dragInto("dog", "cat");
  pressCheck();
  EXPECT_EQ(answers(), std::vector<int>{2});
  EXPECT_TRUE(rig.scene->Played("ShakeAndDrag/Check:Normal"));
  rig.cues.End("h_Confirm");
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kWrong; }));
  ASSERT_TRUE(rig.cues.End("h_WA_SFX"));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("h_WA"); }));
  EXPECT_EQ(rig.cues.Requests("h_SCA"), 0);
  rig.cues.End("h_WA");
  // The words fall again out of their blanks.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));
  EXPECT_EQ(sad->GetFilledBlankNumber(), 0);

  // A word dropped on a held blank takes it; the other goes back.
  dragInto("cat", "cat");
  dragInto("dog", "cat");
  EXPECT_EQ(word("cat")->GetStatus(), SADAnswerWordInfo::kOnGround);
  EXPECT_FLOAT_EQ(word("cat")->GetNode()->GetPosition().x, word("cat")->GetDropPos().x);
  EXPECT_EQ(sad->GetAnswerOnBlank(0), word("dog"));
  dragInto("cat", "cat");
  EXPECT_EQ(word("dog")->GetStatus(), SADAnswerWordInfo::kOnGround);
  // One right, and a falling word that is no answer in the other blank.
  dragInto("saw", "dog");
  ASSERT_TRUE(sad->IsAllBlankFilled());
  EXPECT_TRUE(sad->IsHaveCorrectAnswer());
  EXPECT_FALSE(sad->IsAllAnswerCorrect());
  pressCheck();
  EXPECT_EQ(answers(), (std::vector<int>{2, 2}));
  EXPECT_EQ(word("cat")->GetStatus(), SADAnswerWordInfo::kCorrect);
  rig.cues.End("h_Confirm");
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kWrong; }));
  rig.cues.End("h_WA_SFX");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("h_SCA"); }));
  rig.cues.End("h_SCA");
  // The word judged right stays in its blank; a word dropped on it goes back.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));
  EXPECT_EQ(sad->GetAnswerOnBlank(0), word("cat"));
  dragInto("dog", "cat");
  EXPECT_EQ(sad->GetAnswerOnBlank(0), word("cat"));
  EXPECT_EQ(word("dog")->GetStatus(), SADAnswerWordInfo::kOnGround);

  // Released over the check button while dragging: the check starts and
  // the word stays where it was released.
  const Vec2 from = word("dog")->GetNode()->GetWorldPostion();
  rig.Touch(IMT_TouchDown, (int)from.x + 5, (int)from.y + 5);
  rig.Touch(IMT_TouchDrag, 430, 20);
  rig.Touch(IMT_TouchUp, 430, 20);
  EXPECT_EQ(state(), ShakeAndDrag::kCheckAnswer);
  EXPECT_EQ(word("dog")->GetStatus(), SADAnswerWordInfo::kDragging);
}

TEST_F(ShakeAndDragTest, ThirdWrongCheckPlaysOnlyTheWrongSoundAndMovesOn) {
  startCatAndDog();
  toDragState();
  std::string first;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));
    if (attempt == 1) first = prompt();
    ASSERT_NO_FATAL_FAILURE(checkSwappedWords());
    const int before = rig.cues.Requests("h_WA");
    rig.cues.End("h_WA_SFX");
    if (attempt < 3) {
      ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("h_WA"); }));
      rig.cues.End("h_WA");
      continue;
    }
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kLearning; }));
    EXPECT_EQ(rig.cues.Requests("h_WA"), before);
    EXPECT_NE(prompt(), first) << "the next question";
  }
}

TEST_F(ShakeAndDragTest, APageLeftDuringTheWrongCueLeavesTheNextRunItsOwnWrongCue) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    startCatAndDog();
    toDragState();
    ASSERT_NO_FATAL_FAILURE(checkSwappedWords());
    rig.cues.End("h_WA_SFX");
    ASSERT_TRUE(rig.RunUntil([&] { return rig.cues.IsPlaying("h_WA"); }));
    rig.Drop();  // the page is left while "WA" plays
  }
}

TEST_F(ShakeAndDragTest, IdlePromptsShakeThresholdsMissingCuesAndTheExit) {
  // No header cues at all: every state still moves on.
  start(sadDocument({sadQuestion(1, "1", "1", "a cat", {sadWord("cat", "1")})}, {sadSeq("MUS", "tune")}));
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kShakeDevice; }));
  sad->onShakeDeviceNotify(2, 1.8f);
  rig.Frame();
  EXPECT_EQ(state(), ShakeAndDrag::kShakeDevice) << "1.8 is not enough";
  sad->onShakeDeviceNotify(2, 1.81f);
  rig.Frame();
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ShakeAndDrag::kDragWords; }));
  rig.cues.End("p1");

  // Fifteen seconds without input: the idle prompt (empty name: refused).
  const int before = rig.cues.Requests("");
  rig.Frames(290, 0.05f);
  EXPECT_EQ(rig.cues.Requests(""), before);
  // A touch restarts the wait.
  rig.Touch(IMT_TouchDown, 1, 1);
  rig.Frames(290, 0.05f);
  EXPECT_EQ(rig.cues.Requests(""), before);
  rig.Frames(20, 0.05f);
  EXPECT_EQ(rig.cues.Requests(""), before + 1);

  // The exit: the outro ends the run and the activity finishes.
  rig.Exit();
  EXPECT_EQ(state(), ShakeAndDrag::kOutro);
  EXPECT_FALSE(rig.button("Restart").visible);
  EXPECT_FALSE(rig.button("Exit").visible);
  EXPECT_EQ(rig.curricula.log.records.back(), "exit");
  EXPECT_FALSE(rig.cues.IsPlaying("tune"));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
}

TEST_F(ShakeAndDragTest, AnAnswerWordFallsFollowsAndDrags) {
  acttest::RigScene& s = *rig.scene;
  FlashAnimatedElement* sprite = s.Clip(root, "word", 100, 50);
  FlashAnimatedElement* dropped = s.Clip(sprite, "Dropped", 5, 5);
  FlashNode* blank = s.Plain(root, "blank");
  blank->SetPosition(200, 40);
  SADAnswerWordInfo w(3, "cat");
  w.SetNode(sprite);

  // Dragging moves the sprite; the ground marker stays on the screen.
  s.Refresh();
  const Vec2 markerAt = dropped->GetWorldPostion();
  w.StartDrag(Vec2{0, 0});
  EXPECT_EQ(w.GetStatus(), SADAnswerWordInfo::kDragging);
  w.Draging(Vec2{10, 5});
  s.Refresh();
  EXPECT_FLOAT_EQ(sprite->GetPosition().x, 110);
  EXPECT_FLOAT_EQ(sprite->GetPosition().y, 55);
  EXPECT_FLOAT_EQ(dropped->GetWorldPostion().x, markerAt.x);
  EXPECT_FLOAT_EQ(dropped->GetWorldPostion().y, markerAt.y);

  // Following: centred on the blank by the offset.
  w.FollowOffset(Vec2{4, 0});
  w.FollowNode(blank);
  w.Update(0.1f);
  EXPECT_FLOAT_EQ(sprite->GetPosition().x, 204);
  EXPECT_FLOAT_EQ(sprite->GetPosition().y, 40);

  // The fall: four frames of 0.25 s end exactly on the place (plus the
  // offset); asking for the fall again does not restart it.
  s.Refresh();
  w.SetDropPos(Vec2{150, 250});
  w.SetStatus(SADAnswerWordInfo::kDropping);
  w.Update(0.25f);
  w.Update(0.25f);
  w.SetStatus(SADAnswerWordInfo::kDropping);
  EXPECT_LT(sprite->GetPosition().y, 40) << "half way it is far above its start";
  w.Update(0.25f);
  EXPECT_EQ(w.GetStatus(), SADAnswerWordInfo::kDropping);
  w.Update(0.25f);
  EXPECT_EQ(w.GetStatus(), SADAnswerWordInfo::kOnGround);
  EXPECT_FLOAT_EQ(sprite->GetPosition().x, 154);
  EXPECT_FLOAT_EQ(sprite->GetPosition().y, 250);
  EXPECT_NEAR(SADAnswerWordInfo::Ease(0.5f), -3.3f, 0.1f);
  EXPECT_FLOAT_EQ(SADAnswerWordInfo::Ease(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(SADAnswerWordInfo::Ease(1.0f), 1.0f);

  // A root moved and scaled: positions given in screen terms still land
  // there.
  root->SetPosition(10, 20);
  root->SetScale(2, 2);
  s.Refresh();
  w.FollowOffset(Vec2{0, 0});
  w.SetControlPosition(110, 220);
  s.Refresh();
  EXPECT_FLOAT_EQ(sprite->GetWorldPostion().x, 110);
  EXPECT_FLOAT_EQ(sprite->GetWorldPostion().y, 220);
}

}  // namespace
