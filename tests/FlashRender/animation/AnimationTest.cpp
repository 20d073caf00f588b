// Timelines, the controller, nested elements, sprites, bounding boxes,
// cameras and sound layers, played from a small scene file of our own.
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sound/SoundLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vec = FlashNode::Vector;

class AnimationTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    flashtest::registerPlainLayer();
    file = new FlashFile();
    const std::string xml = sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/animation/fixtures/animated.xml");
    ASSERT_TRUE(file->LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  }
  static void TearDownTestSuite() {
    delete file;
    file = nullptr;
  }
  void TearDown() override {
    OnFrameChangedFun(nullptr);
    SoundFrameInfos::SetSoundFunctions(nullptr, nullptr, nullptr);
  }

  std::unique_ptr<FlashAnimatedElement> element(const char* name) {
    return std::unique_ptr<FlashAnimatedElement>(file->CreateAnimatedNode(name));
  }
  static float x(FlashAnimatedElement& e, const char* child) { return e.GetChild(child, false)->GetPosition().x; }

  static FlashFile* file;
};
FlashFile* AnimationTest::file = nullptr;

// --- easing

// y on the cubic through P1 and P2 at the x given, found far more precisely
// than the engine's tolerance.
double referenceEase(double p1x, double p1y, double p2x, double p2y, double x) {
  auto bez = [](double a, double b, double t) { return 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (bez(p1x, p2x, mid) < x ? lo : hi) = mid;
  }
  return bez(p1y, p2y, lo);
}

TEST(EasingCurveTest, FollowsTheCubicCurveAndIsLinearForTheDiagonal) {
  struct Case {
    float p1x, p1y, p2x, p2y;
  } cases[] = {{0.6f, 0.05f, 0.9f, 0.3f}, {0.42f, 0.0f, 0.58f, 1.0f}, {0.1f, 0.9f, 0.2f, 1.0f}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    EasingCurve curve;
    curve.SetControlPoints(c.p1x, c.p1y, c.p2x, c.p2y);
    for (float xv = 0.0f; xv <= 1.0f; xv += 0.125f) {
      // An x within the tolerance moves y by at most the curve's slope times it.
      EXPECT_NEAR(curve.GetYFromX(xv), referenceEase(c.p1x, c.p1y, c.p2x, c.p2y, xv), 0.006) << c.p1x << " " << xv;
      EXPECT_NEAR(curve.GetXAt(curve.GetTimeFromX(xv)), xv, curve.tolerance);
    }
  }
  EasingCurve linear;
  linear.SetControlPoints(0, 0, 1, 1);
  EXPECT_NEAR(linear.GetYFromX(0.3f), 0.3f, 0.001f);
  EXPECT_EQ(linear.GetTimeFromX(1.5f), 1.5f);  // outside [0, 1] x is its own answer
  EXPECT_EQ(linear.GetTimeFromX(-0.5f), -0.5f);
}

// --- timelines

std::vector<std::pair<std::string, int>> g_reports;
void recordFrame(const std::string& name, int frame) { g_reports.emplace_back(name, frame); }

TEST_F(AnimationTest, TweenTypesEndOfLayerAndOnFrameReports) {
  g_reports.clear();
  OnFrameChangedFun(&recordFrame);
  auto e = element("mover");
  ASSERT_TRUE(e->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END));
  FlashNode* shortNode = e->GetChild("short", false);
  auto* picture = dynamic_cast<BitmapNode*>(e->GetChild("picture", false));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBitmap(), file->GetBitmapResource("pic"));

  e->Update(0.5f, false);  // linear
  EXPECT_FLOAT_EQ(x(*e, "body"), 5.0f);
  e->Update(1.0f, false);  // custom curve from 10 to 30 at x = 0.5
  EXPECT_NEAR(x(*e, "body"), 10.0 + 20.0 * referenceEase(0.6, 0.05, 0.9, 0.3, 0.5), 0.1);
  EXPECT_LT(x(*e, "body"), 15.0f);  // the curve starts slowly
  e->Update(1.0f, false);  // simple ease plays as linear
  EXPECT_FLOAT_EQ(x(*e, "body"), 35.0f);
  EXPECT_FALSE(shortNode->IsAnimationVisible());  // its layer ended at 2 s
  EXPECT_FALSE(shortNode->IsActive());
  EXPECT_TRUE(e->GetChild("body", false)->IsAnimationVisible());
  EXPECT_EQ(picture->GetBitmap(), nullptr);  // an unknown image name
  EXPECT_TRUE(g_reports.empty());
  e->Update(1.0f, false);  // no tween: the values of the last keyframe
  EXPECT_FLOAT_EQ(x(*e, "body"), 40.0f);
  EXPECT_FLOAT_EQ(e->GetChild("body", false)->GetPosition().y, 8.0f);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], std::make_pair(std::string("body"), 72));  // 3 s at 24 frames a second
  e->Update(1.0f, false);
  EXPECT_FALSE(e->IsPlaying());
  EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), 4.01f);
}

// A node taken out of its element and freed: its layer no longer touches
// it, but goes on reporting its keyframes marked on-frame under its name,
// as it did while it held the node.
TEST_F(AnimationTest, AForgottenNodesLayerStillReportsItsFrames) {
  g_reports.clear();
  OnFrameChangedFun(&recordFrame);
  auto e = element("mover");
  ASSERT_TRUE(e->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END));
  e->Update(0.5f, false);
  for (const char* name : {"body", "short"}) {
    FlashNode* node = e->GetChild(name, false);
    e->GetController().ForgetNode(node);
    e->RemoveChild(node, true);
  }
  for (int i = 0; i < 3; ++i) e->Update(1.0f, false);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], std::make_pair(std::string("body"), 72));
  // Played again from its start, it reports the frame again.
  e->Stop();
  ASSERT_TRUE(e->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END));
  for (int i = 0; i < 4; ++i) e->Update(1.0f, false);
  EXPECT_EQ(g_reports.size(), 2u);
}

TEST_F(AnimationTest, LargeStepAppliesOnlyTheKeyframeAtTheNewTime) {
  g_reports.clear();
  OnFrameChangedFun(&recordFrame);
  auto e = element("mover");
  e->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END);
  e->Update(3.5f, false);
  EXPECT_FLOAT_EQ(x(*e, "body"), 40.0f);
  EXPECT_EQ(g_reports.size(), 1u);
  // A jump into the middle of a single-keyframe layer does not re-apply it;
  // a jump to just after a keyframe's start on a layer with several does.
  e->GetChild("short", false)->SetPosition(99, 99);
  e->GetChild("body", false)->SetPosition(99, 99);
  e->GetController().SetCurrentTime(1.00005f);
  EXPECT_FLOAT_EQ(e->GetChild("short", false)->GetPosition().x, 99.0f);
  EXPECT_NEAR(x(*e, "body"), 10.0f, 0.01f);
}

TEST_F(AnimationTest, PayModesAndStartFrames) {
  auto e = element("mover");
  // Loop: the overshoot past the end is dropped at the loop point.
  e->PlayAnimation("Loop", FLASH_LOOP, FLASH_CHILD_STOP_AT_END, 0);
  EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), 1.0f);
  e->Update(2.0f, false);
  e->Update(1.5f, false);
  EXPECT_TRUE(e->IsPlaying());
  EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), 1.0f);
  EXPECT_FLOAT_EQ(x(*e, "body"), 10.0f);
  // Single frame: shows the start, finished at the first update.
  e->PlayAnimation("Mid", FLASH_SINGLE_FRAME, FLASH_CHILD_STOP_AT_END, 0);
  EXPECT_TRUE(e->IsPlaying());
  e->Update(0.5f, false);
  EXPECT_FALSE(e->IsPlaying());
  EXPECT_FLOAT_EQ(x(*e, "body"), 10.0f);
  // A loop section of no length holds at its end and keeps playing.
  e->PlayAnimation("Intro", "Loop", "End", FLASH_LOOP, FLASH_CHILD_STOP_AT_END, 0);
  e->Update(5.0f, false);
  e->Update(0.5f, false);
  EXPECT_TRUE(e->IsPlaying());
  EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), 4.0f);
  // The start frame counts from the start of the animation, clamped into the label.
  struct Case {
    int frame;
    float time;
  } cases[] = {{0, 1.0f}, {30, 1.25f}, {100, 4.0f}};
  for (const Case& c : cases) {
    e->PlayAnimation("Loop", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, c.frame);
    EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), c.time) << c.frame;
  }
  // A missing label plays the first label's range from 0.
  e->PlayAnimation("NoSuchLabel", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0);
  EXPECT_FLOAT_EQ(e->GetController().GetEndTime(), 1.0f);
  EXPECT_TRUE(e->PlayAnimation(2, FLASH_PLAY_ONCE));
  EXPECT_EQ(e->GetCurrentLabel(), "Loop");
  EXPECT_FALSE(e->PlayAnimation(9, FLASH_PLAY_ONCE));
}

TEST_F(AnimationTest, SetAnimationTimeReducesByLoopLengths) {
  auto e = element("mover");
  struct Case {
    const char *start, *end, *loop;
    float t;
    bool loopOn;
    float expected;
  } cases[] = {
      {"Intro", "Mid", "Mid", 7.0f, true, 3.0f},   // 7 - 3 = 4, then 4 - 2 = 2 from the loop point 1
      {"Intro", "Mid", "Mid", 2.0f, true, 2.0f},   // inside the range
      {"Intro", "Mid", "Mid", 3.5f, true, 1.5f},
      {"Intro", "Mid", "Mid", 9.0f, false, 3.0f},  // capped without loop
      {"Intro", "Loop", "End", 9.0f, true, 4.0f},  // no loop section: held at the loop point
  };
  for (const Case& c : cases) {
    e->PlayAnimation(c.start, c.end, c.loop, FLASH_LOOP, FLASH_CHILD_STOP_AT_END, 0);
    e->SetAnimationTime(c.t, c.loopOn);
    EXPECT_FLOAT_EQ(e->GetController().GetCurrentTime(), c.expected) << c.t << " " << c.loop;
  }
}

// --- nested elements

TEST_F(AnimationTest, ChildModesDecideWhatHappensToNestedElements) {
  struct Case {
    FlashAnimationchildAnimationMode mode;
    bool nestedPlayingAfterPlay, nestedPlayingAtEnd;
  } cases[] = {{FLASH_CHILD_STOP_AT_END, true, false}, {FLASH_CHILD_PLAY_ON, true, true}, {FLASH_CHILD_IGNORE, false, false}};
  for (const Case& c : cases) {
    auto holder = element("holder");
    auto* nested = dynamic_cast<FlashAnimatedElement*>(holder->GetChild("inner", false));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetAnimationName(), "nested");
    holder->GetController().Play(0.0f, 0.5f, 0.0f, FLASH_PLAY_ONCE, c.mode);
    EXPECT_EQ(nested->IsPlaying(), c.nestedPlayingAfterPlay) << c.mode;
    holder->Update(0.6f, false);
    EXPECT_FALSE(holder->IsPlaying());
    EXPECT_EQ(nested->IsPlaying(), c.nestedPlayingAtEnd) << c.mode;
  }
}

TEST_F(AnimationTest, NestedKeyframesPlayLabelsAndMinusOneLeavesTheElementAlone) {
  auto holder = element("holder");
  auto* nested = static_cast<FlashAnimatedElement*>(holder->GetChild("inner", false));
  holder->PlayAnimation(FLASH_LOOP, FLASH_CHILD_PLAY_ON);
  EXPECT_EQ(nested->GetCurrentLabel(), "A");
  EXPECT_EQ(nested->GetController().GetPayMode(), FLASH_LOOP);
  holder->Update(1.2f, false);  // keyframe "-1": nothing restarted
  EXPECT_EQ(nested->GetCurrentLabel(), "A");
  const float nestedTime = nested->GetController().GetCurrentTime();
  holder->GetController().SetCurrentTime(1.5f);  // nor re-timed
  EXPECT_FLOAT_EQ(nested->GetController().GetCurrentTime(), nestedTime);
  holder->GetController().SetCurrentTime(0.25f);  // keyframe "A" re-times it
  EXPECT_FLOAT_EQ(nested->GetController().GetCurrentTime(), 0.25f);
  holder->GetController().SetCurrentTime(2.0f);  // "B", play once, first frame 30 clamped into 1..2
  EXPECT_EQ(nested->GetCurrentLabel(), "B");
  EXPECT_EQ(nested->GetController().GetPayMode(), FLASH_PLAY_ONCE_2);
  EXPECT_FLOAT_EQ(nested->GetController().GetStartTime(), 1.25f);
  // Pause reaches the nested element.
  holder->Pause(true);
  EXPECT_TRUE(nested->GetController().IsPaused());
}

TEST_F(AnimationTest, UnknownNamesAndSelfNestingFailCleanly) {
  auto missing = element("no such element");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetAnimationDatas(), nullptr);
  EXPECT_FALSE(missing->PlayAnimation("Intro", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0));
  EXPECT_FALSE(missing->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END));
  // An element that holds itself is built to a bounded depth only.
  auto selfish = element("selfish");
  selfish->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  selfish->Update(0.5f, false);
  int depth = 0;
  for (FlashGroupNode* n = selfish.get(); n && n->GetChildCount() > 0; n = dynamic_cast<FlashGroupNode*>(n->GetChildAt(0)))
    ++depth;
  EXPECT_GT(depth, 1);
  EXPECT_LE(depth, 17);

  // Nor does a wide one grow without bound: four copies of itself per level.
  const std::string wide =
      R"(<F><AnimatedElements Count="1"><E Name="w" Duration="1"><Layers LayerCount="4">)"
      R"(<AnimatedElementLayer Name="a" AnimatedElement="w" KeyFrameCount="1" Duration="1"><K/></AnimatedElementLayer>)"
      R"(<AnimatedElementLayer Name="b" AnimatedElement="w" KeyFrameCount="1" Duration="1"><K/></AnimatedElementLayer>)"
      R"(<AnimatedElementLayer Name="c" AnimatedElement="w" KeyFrameCount="1" Duration="1"><K/></AnimatedElementLayer>)"
      R"(<AnimatedElementLayer Name="d" AnimatedElement="w" KeyFrameCount="1" Duration="1"><K/></AnimatedElementLayer>)"
      R"(</Layers></E></AnimatedElements></F>)";
  FlashFile wideFile;
  ASSERT_TRUE(wideFile.LoadXmlFromMemory(wide.data(), (unsigned)wide.size(), "Data"));
  std::unique_ptr<FlashAnimatedElement> wideElement(wideFile.CreateAnimatedNode("w"));
  EXPECT_EQ(wideElement->GetChildCount(), 4);

  std::unique_ptr<FlashScene> scene(file->CreateScene("Main"));
  const int children = scene->GetChildCount();
  EXPECT_EQ(scene->InsertSprite(0, "x", "no such sprite"), nullptr);
  EXPECT_EQ(scene->GetChildCount(), children);
  SpriteNode* sprite = scene->InsertSprite(0, "b", "button");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(scene->GetChildAt(0), sprite);
  EXPECT_EQ(sprite->GetScene(), scene.get());
  EXPECT_TRUE(sprite->IsPlaying());
  EXPECT_EQ(sprite->GetController().GetChildMode(), FLASH_CHILD_IGNORE);
  FlashAnimatedElement* anim = scene->CreateFlashAnimNode("n", "mover");
  EXPECT_EQ(anim->GetName(), "n");
  EXPECT_EQ(anim->GetParent(), nullptr);
  delete anim;
  FlashScene plain;
  EXPECT_EQ(plain.CreateFlashAnimNode("n", "mover"), nullptr);
}

// --- sprites and boxes

TEST_F(AnimationTest, SpritePicksInnermostSpriteFirst) {
  std::unique_ptr<SpriteNode> button(file->CreateSprite("button"));
  button->SetPosition(100, 100);
  button->Update(0.0f, true);
  auto* knob = dynamic_cast<SpriteNode*>(button->GetChild("knob", false));
  ASSERT_NE(knob, nullptr);
  auto* knobKey = dynamic_cast<SpriteLayerFrameDatas*>(file->GetspriteInfos("button")->GetLayerInfosAt(0)->GetFrameAt(0));
  ASSERT_NE(knobKey, nullptr);
  EXPECT_EQ(knobKey->GetLoopMode(), FLASH_SINGLE_FRAME);  // "Loop" is not "loop"
  EXPECT_EQ(button->PickNode(Vec{155, 115}), knob);          // inside the knob's box
  EXPECT_EQ(button->PickNode(Vec{105, 105}), button.get());  // the button's own box
  EXPECT_EQ(button->PickNode(Vec{250, 105}), nullptr);
  EXPECT_TRUE(button->HitTest(Vec{155, 115}));

  // A box one level below the sprite's direct children does not count.
  SpriteNode deep;
  auto* group = new FlashGroupNode();
  auto* box = new BoundingBoxNode();
  box->SetSize(10, 10);
  group->AddChild(box, false);
  deep.AddChild(group, false);
  deep.Update(0.0f, true);
  EXPECT_FALSE(deep.HitTest(Vec{5, 5}));
  EXPECT_EQ(deep.GetPhysicsShapeNode(), nullptr);
}

TEST(BoundingBoxTest, HitTestAndSegmentEntry) {
  BoundingBoxNode box;
  box.SetSize(10, 10);
  box.Update(0.0f, true);
  EXPECT_TRUE(box.HitTest(Vec{10, 10}));  // edges included
  EXPECT_TRUE(box.HitTest(Vec{0, 0}));
  EXPECT_FALSE(box.HitTest(Vec{10.01f, 5}));

  struct Case {
    Vec a, b;
    bool hit;
    Vec at;
  } cases[] = {
      {{-5, 5}, {15, 5}, true, {0, 5}},       // left to right: the left edge
      {{15, 5}, {-5, 5}, true, {10, 5}},      // right to left: the right edge
      {{0, 5}, {20, 5}, true, {0, 5}},        // starts on the edge
      {{5, 5}, {20, 5}, true, {5, 5}},        // starts inside: hit at its start
      {{-5, -5}, {5, 5}, true, {0, 0}},       // through the corner
      {{5, -5}, {5, 20}, true, {5, 0}},       // vertical
      {{3, 3}, {3, 3}, true, {3, 3}},         // a point inside
      {{-10, 35}, {35, -10}, false, {}},      // the line passes outside a corner
      {{-20, 5}, {-5, 5}, false, {}},         // ends before the box
      {{-5, 5}, {-20, 5}, false, {}},         // points away
      {{15, -5}, {15, 20}, false, {}},        // vertical, beside the box
      {{20, 20}, {20, 20}, false, {}},        // a point outside
  };
  for (const Case& c : cases) {
    Vec out{-1, -1};
    EXPECT_EQ(box.IntersectWithLine(c.a, c.b, out), c.hit) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    if (c.hit) {
      EXPECT_NEAR(out.x, c.at.x, 1e-4f);
      EXPECT_NEAR(out.y, c.at.y, 1e-4f);
    }
  }
  // The entry point comes back in world space.
  BoundingBoxNode moved;
  moved.SetSize(10, 10);
  moved.SetPosition(100, 50);
  moved.SetScale(2, 2);
  moved.Update(0.0f, true);
  Vec out;
  ASSERT_TRUE(moved.IntersectWithLine(Vec{90, 60}, Vec{150, 60}, out));
  EXPECT_NEAR(out.x, 100.0f, 1e-3f);
  EXPECT_NEAR(out.y, 60.0f, 1e-3f);
  BoundingBoxNode empty;
  empty.Update(0.0f, true);
  EXPECT_TRUE(empty.HitTest(Vec{0, 0}));
  EXPECT_FALSE(empty.HitTest(Vec{0.1f, 0}));
}

// --- camera

TEST_F(AnimationTest, CameraPublishesItsParentsMatrices) {
  std::unique_ptr<FlashScene> scene(file->CreateScene("Main"));
  scene->SetPosition(-30, 12);
  scene->Update(0.0f, true);
  ASSERT_NE(scene->GetCameraWorldMatrix(), nullptr);
  EXPECT_EQ(scene->GetCameraWorldMatrix(), &scene->GetWorldMatrix());
  EXPECT_FLOAT_EQ(scene->GetCameraViewMatrix()->tx, 30.0f);
  EXPECT_FLOAT_EQ(scene->GetCameraViewMatrix()->ty, -12.0f);
  // Rebuilding the children takes the camera, and its matrices, away.
  scene->SetAnimationDatas(nullptr);
  EXPECT_EQ(scene->GetCameraWorldMatrix(), nullptr);
  EXPECT_EQ(scene->GetCameraViewMatrix(), nullptr);
  // Without a parent the camera publishes identity.
  FlashScene other;
  {
    CameraNode lone;
    lone.SetScene(&other);
    ASSERT_NE(other.GetCameraViewMatrix(), nullptr);
    EXPECT_EQ(*other.GetCameraViewMatrix(), FlashMatrix());
  }
  EXPECT_EQ(other.GetCameraViewMatrix(), nullptr);
}

// --- sound layers

std::vector<std::string> g_sound;
unsigned g_nextId = 0;
unsigned playCue(const std::string& name) {
  g_sound.push_back("play:" + name + "=" + std::to_string(++g_nextId));
  return g_nextId;
}
unsigned loopCue(const std::string& name) {
  g_sound.push_back("loop:" + name + "=" + std::to_string(++g_nextId));
  return g_nextId;
}
void stopCue(int id) { g_sound.push_back("stop:" + std::to_string(id)); }

void playThrough(FlashScene& scene, float until) {
  for (float t = 0.0f; t < until; t += 0.25f) scene.Update(0.25f, false);
}

TEST_F(AnimationTest, SoundCommandsReachTheHooksInOrder) {
  g_sound.clear();
  g_nextId = 0;
  std::unique_ptr<FlashScene> scene(file->CreateScene("Main"));
  playThrough(*scene, 4.0f);
  EXPECT_TRUE(g_sound.empty());  // no hooks installed: nothing happens
  SoundFrameInfos::SetSoundFunctions(&playCue, &loopCue, &stopCue);
  scene->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END);
  playThrough(*scene, 4.5f);
  // "Play ignored" is not a command and the invisible keyframe is not applied.
  const std::vector<std::string> expected = {"play:intro=1", "loop:music=2", "stop:2", "play:=3"};
  EXPECT_EQ(g_sound, expected);

  // Started at a later label, the first keyframe stays silent; the stop
  // then ends the cue this element started last.
  g_sound.clear();
  scene->PlayAnimation("Late", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0);
  EXPECT_TRUE(g_sound.empty());
  scene->Update(1.25f, false);
  EXPECT_EQ(g_sound, std::vector<std::string>{"stop:3"});
  // A fresh element has no cue of its own to stop.
  g_sound.clear();
  std::unique_ptr<FlashScene> fresh(file->CreateScene("Main"));
  fresh->PlayAnimation("Late", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0);
  fresh->Update(1.25f, false);
  EXPECT_TRUE(g_sound.empty());
}

TEST_F(AnimationTest, TwoElementsOfOneAnimationStopOnlyTheirOwnCue) {
  g_sound.clear();
  g_nextId = 0;
  SoundFrameInfos::SetSoundFunctions(&playCue, &loopCue, &stopCue);
  std::unique_ptr<FlashScene> first(file->CreateScene("Main"));
  std::unique_ptr<FlashScene> second(file->CreateScene("Main"));
  first->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END);   // intro = 1
  first->Update(0.5f, false);                                       // music = 2
  second->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END);  // intro = 3
  second->Update(0.5f, false);                                      // music = 4
  first->Update(1.5f, false);                                       // the first one's stop
  ASSERT_FALSE(g_sound.empty());
  EXPECT_EQ(g_sound.back(), "stop:2");
  second->Update(1.5f, false);
  EXPECT_EQ(g_sound.back(), "stop:4");
}

// --- scene files with the layer kinds

TEST_F(AnimationTest, BinaryFormKeepsEveryLayerKind) {
  const std::vector<unsigned char> bytes = file->SaveToMemory();
  FlashFile reloaded;
  ASSERT_TRUE(reloaded.LoadFromMemory(bytes.data(), (unsigned)bytes.size()));
  EXPECT_EQ(reloaded.SaveToMemory(), bytes);
  auto* bitmapKey = dynamic_cast<BitmapFrameInfos*>(reloaded.GetAnimationDatas("mover")->GetLayerInfosAt(2)->GetFrameAt(0));
  ASSERT_NE(bitmapKey, nullptr);
  EXPECT_EQ(bitmapKey->GetBitmap(), reloaded.GetBitmapResource("pic"));
  auto* spriteLayer = dynamic_cast<SpriteLayerDatas*>(reloaded.GetspriteInfos("button")->GetLayerInfosAt(0));
  ASSERT_NE(spriteLayer, nullptr);
  EXPECT_EQ(spriteLayer->GetSpriteDescriptor(), reloaded.GetspriteInfos("knob"));
  auto* box = dynamic_cast<BoundingBoxFrameInfos*>(reloaded.GetspriteInfos("button")->GetLayerInfosAt(1)->GetFrameAt(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, 100.0f);
  EXPECT_EQ(box->height, 40.0f);
  auto* nestedKey = dynamic_cast<AnimatedElementLayerFrameDatas*>(
      reloaded.GetAnimationDatas("holder")->GetLayerInfosAt(0)->GetFrameAt(2));
  ASSERT_NE(nestedKey, nullptr);
  EXPECT_EQ(nestedKey->GetNamedFrame(), "B");
  EXPECT_EQ(nestedKey->GetFirstFrame(), 30);
  EXPECT_EQ(nestedKey->GetLoopMode(), FLASH_PLAY_ONCE_2);
  // Every cut of the binary form is refused.
  for (int cut = (int)bytes.size() - 1; cut > 0; cut -= 4) {
    FlashFile damaged;
    EXPECT_FALSE(damaged.LoadFromMemory(bytes.data(), (unsigned)cut)) << cut;
  }
}

}  // namespace
