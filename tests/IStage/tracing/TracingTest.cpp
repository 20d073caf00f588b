// Tracing a letter with scripted touches: the signals and their order,
// strokes finishing, touches off the stroke, ink only inside the mask, the
// visual's animations, the tutorial, and letters that do not load.
#include "TracingFixture.h"

#include "GEBase/Trace.h"

#include <utility>

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

namespace {

using tracingtest::TracingTest;
using Strings = std::vector<std::string>;

const sbtest::Rgba kBlack{0, 0, 0, 255};
const sbtest::Rgba kRed{255, 0, 0, 255};

TEST_F(TracingTest, TracingALetterStrokeByStroke) {
  ASSERT_EQ(stage->OnInitResources(scene), 0);
  stage->ChangeLetter("CAPA");
  ASSERT_TRUE(stage->GetLetter() && stage->GetLetter()->HasStrokes());
  EXPECT_EQ(owner.restart, std::vector<bool>{false});
  // The dots sit on the first stroke's ends.
  ASSERT_EQ(stage->GetGuideDots().size(), 2u);
  EXPECT_NEAR(stage->GetGuideDots()[0]->GetPosition().x, tracingtest::kLetterX + 10, 1);
  EXPECT_GT(stage->GetGuideDots()[1]->GetPosition().x, tracingtest::kLetterX + 80);
  EXPECT_LE(stage->GetGuideDots()[1]->GetPosition().x, tracingtest::kLetterX + 90);

  // Input disabled: nothing happens.
  touch(10, 50, true);
  touch(10, 50, false);
  EXPECT_TRUE(log.empty());
  stage->m_inputEnabled = true;

  // A touch off the stroke starts nothing; sliding onto its start does.
  touch(10, 80, true);
  EXPECT_TRUE(log.empty());
  drag(10, 80, 10, 50);
  EXPECT_EQ(log, Strings{"begin"});
  EXPECT_TRUE(stage->IsDrawing());
  drag(10, 50, 70, 50);
  EXPECT_TRUE(log.size() == 1u) << "not finished before the end";
  drag(70, 50, 92, 50);
  EXPECT_EQ(log, (Strings{"begin", "stroke1"}));
  EXPECT_FALSE(stage->IsDrawing());
  EXPECT_EQ(stage->GetLetter()->CurrentStroke(), 1);
  touch(92, 50, false);
  stage->m_inputEnabled = true;

  // Stroke 2: a lift, a slip off the stroke, then to the end.
  drag(50, 10, 50, 30);
  touch(50, 30, false);
  drag(50, 30, 50, 50);
  touch(50, 120, true);
  EXPECT_FALSE(stage->IsDrawing());
  drag(50, 120, 50, 52);  // back on the point reached: tracing again
  drag(50, 52, 50, 92);
  touch(50, 92, false);
  EXPECT_EQ(log, (Strings{"begin", "stroke1", "begin", "lift", "begin", "outside", "begin", "stroke2"}));
  EXPECT_TRUE(stage->GetLetter()->IsDone());
  EXPECT_EQ(owner.restart.back(), false);

  stage->NextLetter();
  EXPECT_EQ(log.back(), "letter");
  EXPECT_FALSE(stage->m_inputEnabled);
}

TEST_F(TracingTest, InkShowsOnlyInsideTheLettersMask) {
  brushAcrossTheMaskedLetter();
  if (HasFatalFailure()) return;
  EXPECT_EQ(inkAt(30, 50), kRed);    // under the mask
  EXPECT_EQ(inkAt(30, 45), kBlack);  // brushed, but above the mask's band
  EXPECT_EQ(inkAt(55, 50), kBlack);  // brushed, but right of the mask
  EXPECT_EQ(inkAt(80, 50), kBlack);  // not reached

  // Without a mask the ink goes wherever the brush does. A mask that is not
  // there, or not a picture, is said in the stage's words, then named.
  touch(60, 50, false);
  ASSERT_TRUE(sbtest::writeFile(dir.file("lessons/A/bad.png"), "not a picture"));
  const unsigned level = getTraceLevel();
  setTraceLevel(0xFFFFFFFFu);
  for (const auto& c : {std::make_pair(dir.file("lessons/A/bad"), "ISTracing: mask " + dir.file("lessons/A/bad.png") +
                                                                     " refused: it is damaged or not a picture"),
                        std::make_pair(dir.file("lessons/A/none"), "ISTracing: no mask at " + dir.file("lessons/A/none"))}) {
    testing::internal::CaptureStdout();
    stage->LoadMask(c.first.c_str());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(stage->HasMask()) << c.first;
    const std::size_t part = said.find("ISTracing: load mask failed!\n");
    EXPECT_NE(part, std::string::npos) << said;
    EXPECT_NE(said.find(c.second, part), std::string::npos) << said;
  }
  setTraceLevel(level);
  stage->PostActAfterRepeat();
  drag(10, 50, 60, 50);
  render();
  EXPECT_EQ(inkAt(30, 45), kRed);
  EXPECT_EQ(inkAt(55, 50), kRed);
}

TEST_F(TracingTest, ASmallerMaskIsStretchedOverTheLettersBox) {
  // Half the box's size: the band of columns 0..19 and rows 24..26 covers
  // columns 0..39 and rows 48..53 of the box, each source row twice.
  ASSERT_TRUE(tracingtest::writePicture(dir.file("lessons/A/A.png"), 160, 120, 0, 24, 20, 27, {255, 255, 255, 255}));
  brushAcrossTheMaskedLetter();
  if (HasFatalFailure()) return;
  EXPECT_EQ(inkAt(30, 50), kRed);
  EXPECT_EQ(inkAt(38, 53), kRed);    // the source's last row and column, stretched
  EXPECT_EQ(inkAt(30, 46), kBlack);  // above the stretched band
  EXPECT_EQ(inkAt(42, 50), kBlack);  // right of it
}

TEST_F(TracingTest, TheInkFadesOutWithTheFrames) {
  ASSERT_EQ(stage->OnInitResources(scene), 0);
  stage->ChangeLetter("CAPA");
  stage->m_inputEnabled = true;
  drag(10, 50, 30, 50);
  stage->GetBrush()->FadeOutWithDuration(300);
  frames(1, 0.1f);
  render();
  const sbtest::Rgba faded = inkAt(20, 50);
  EXPECT_GT(faded.r, 100);
  EXPECT_LT(faded.r, 255);
  frames(1, 0.1f);
  render();
  frames(1, 0.1f);
  render();  // 300 ms: gone
  EXPECT_EQ(inkAt(20, 50), kBlack);
  EXPECT_FALSE(stage->GetBrush()->IsFading());
}

TEST_F(TracingTest, AnimationsAreReportedOnceAndAStrokeFinishChainsIntoTheNextStroke) {
  ASSERT_EQ(stage->OnInitResources(scene), 0);
  stage->ChangeLetter("CAPA");
  auto* visual = stage->GetVisual()->GetVisual();
  ASSERT_NE(visual, nullptr);

  stage->ShowIntro();
  EXPECT_TRUE(visual->IsPlaying());
  stage->ShowIntro();  // pending: nothing
  EXPECT_EQ(stage->GetAnimFlag(), IStage::ISTracing::ANIM_INTRO);
  frames(15);
  EXPECT_EQ(log, Strings{"anim0"});
  frames(5);
  EXPECT_EQ(log, Strings{"anim0"});

  // After the first stroke: "Finish1", then "OutSide2" for the second,
  // whose end alone is reported.
  stage->m_inputEnabled = true;
  drag(10, 50, 92, 50);
  ASSERT_EQ(stage->GetLetter()->CurrentStroke(), 1);
  log.clear();
  stage->ShowStrokeFinish();
  frames(15);
  EXPECT_EQ(stage->GetAnimFlag(), IStage::ISTracing::ANIM_STROKE_PRESENT);
  frames(15);
  EXPECT_EQ(log, Strings{"anim6"});

  stage->ShowLetterFinish();
  EXPECT_EQ(owner.restart.back(), false);
}

TEST_F(TracingTest, TheTutorialTracesTheStrokeThenShowsTheRepeatButton) {
  ASSERT_EQ(stage->OnInitResources(scene), 0);
  stage->ChangeLetter("CAPA");
  stage->ShowTutorial(10);
  EXPECT_TRUE(stage->IsTutorialRunning());
  EXPECT_EQ(owner.restart.back(), false);
  frames(3);  // three points in
  EXPECT_TRUE(stage->GetBrush()->IsDirty());
  EXPECT_NEAR(stage->GetBrush()->GetLastPoint().x, tracingtest::kLetterX + 40, 5);  // point 3
  frames(20);
  EXPECT_FALSE(stage->IsTutorialRunning());
  EXPECT_EQ(owner.restart.back(), true);
}

TEST_F(TracingTest, LettersThatDoNotLoadLeaveTheLetterBeingTraced) {
  ASSERT_EQ(stage->OnInitResources(scene), 0);
  stage->ChangeLetter("CAPA");
  IStage::ISTracingLetter* letter = stage->GetLetter();
  FlashGroupNode* group = stage->GetVisual()->GetGroup();
  stage->ChangeLetter("CAPB");  // no such file
  EXPECT_EQ(stage->GetLetter(), letter);
  EXPECT_TRUE(stage->HasMask());
  // Changing to the same letter again replaces the visual, leaving one.
  stage->ChangeLetter("CAPA");
  stage->ChangeLetter("CAPA");
  EXPECT_EQ(group->GetChildCount(), 1);
  EXPECT_EQ(group->GetChildAt(0), stage->GetVisual()->GetVisual());
  // A damaged task file.
  ASSERT_TRUE(sbtest::writeFile(dir.file("lessons/A/upper_A.task"), "{lines: [{radii: 10, segments: ["));
  letter = stage->GetLetter();
  stage->ChangeLetter("CAPA");
  EXPECT_EQ(stage->GetLetter(), letter);

  stage->Close();
  EXPECT_EQ(stage->GetLetter(), nullptr);
  EXPECT_EQ(stage->GetBrush(), nullptr);
  EXPECT_FALSE(group->IsVisible());
  stage->UpdateInput();  // closed: nothing to trace
  stage->OnRender();
}

TEST_F(TracingTest, ResourcesTheSceneOrBookLacksFailTheStart) {
  // No brush picture.
  ASSERT_TRUE(sbtest::writeFile(dir.file("ink.png"), "not a picture"));
  EXPECT_EQ((unsigned)stage->OnInitResources(scene), 0x80004005u);
  // No letter box.
  tracingtest::writePicture(dir.file("ink.png"), 8, 8, 0, 0, 8, 8, {255, 0, 0, 255});
  scene->RemoveChild(std::string("Bounding_Shape"), true);
  EXPECT_EQ((unsigned)stage->OnInitResources(scene), 0x80004005u);
  // No letter group.
  scene->RemoveChild(std::string("Letter"), true);
  EXPECT_EQ((unsigned)stage->OnInitResources(scene), 0x80004005u);
}

TEST(TracingNames, TaskMaskAndSymbolNamesFromTheLetterId) {
  struct Case {
    const char *id, *task, *folder, *mask;
  } cases[] = {
      {"CAPA", "upper_A", "L/A/", "L/A/A"},
      {"LCB", "lower_B", "L/B/", "L/B/lower_b"},
      {"HL", "HL", "L/HL/", "L/HL/HL"},
      {"CL", "CL", "L/CL/", "L/CL/CL"},
      {"XYZ", "XYZ", "L/Z/", "L/Z/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IStage::ISTracing::ConstructTaskFileNameFromLetterId(c.id), c.task) << c.id;
    const std::string folder = IStage::ISTracing::LetterFolder("L/", c.id);
    EXPECT_EQ(folder, c.folder) << c.id;
    EXPECT_EQ(IStage::ISTracing::MaskPath(folder, c.id), c.mask) << c.id;
  }
}

}  // namespace
