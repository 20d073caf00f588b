// The zero-gravity game on a scene of our own: objects sent down one after
// another, their speed, catches of each kind with their counters and
// effects, the hand and its keys, the clock, close and replay.
#include "GameSceneFixture.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "MiniGames/ZeroGravityGame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using mgtest::Events;
using mgtest::label;
using mgtest::Scene;
using zgg::FloatObject;
using zgg::ZeroGravityGame;

// The order matters: the tests compare it index by index with the game's own list. Entries 0 to 6
// are counted, 7 to 9 are wrong catches and 10 is the bonus.
const char* const kNames[11] = {"Beverage", "Chocolate_Beans", "Fork", "Peanuts", "Sandwich", "Spoon",
                                "Straw", "Bearing", "Flashlight", "Screwdriver", "Star"};

// Builds the whole scene by hand and creates the game on it without entering, so each test decides
// when play begins. The helpers then place objects directly, which spares the tests from waiting
// for a random fall to reach the hand.
struct ZeroGravityTest : testing::Test {
  ZeroGravityTest() {
    // The objects seed the random falls with the game clock: start it at
    // zero, so each test sees the same falls whatever ran before it.
    sys::resetTime();
    FlashGroupNode* root = scene.root.get();
    // Tests press this button at (455, 15) and replay at (405, 15), 15 units in from the positions
    // given here.
    close = scene.sprite(root, "Close", 440, 0);
    replay = scene.sprite(root, "replay", 390, 0);
    for (const char* n : kNames) {
      scene.sprite(root, n);
      scene.sprite(root, (std::string(n) + "_Count").c_str(), 600, 0);
    }
    hand = scene.sprite(root, "Hand", 0, 0);
    bg = scene.node(root, "BG", 0, 10);
    scene.sprite(root, "R_SFX", 600, 0);
    scene.sprite(root, "S_SFX", 600, 0);
    FlashGroupNode* time = scene.group(root, "Time", 200, 0);
    scene.node(time, "Time_bg");
    for (const char* d : {"Time_sec_unit", "Time_sec_decade", "Time_min_unit", "Time_min_decade"})
      scene.sprite(time, d, 400, 0);
    for (int g = 1; g <= 4; ++g) scene.sprite(root, ("UI_SFX_" + std::to_string(g)).c_str(), 600, 0);
    for (int g = 1; g <= 3; ++g) {
      FlashAnimatedElement* marks = scene.sprite(root, ("The_diagram_marks_" + std::to_string(g)).c_str(), 100.0f * g, 0);
      scene.node(marks, "Count_BG");
      scene.sprite(root, ("Required" + std::to_string(g) + "_sn_1").c_str(), 600, 0);
      scene.sprite(root, ("Required" + std::to_string(g) + "_sn_10").c_str(), 600, 0);
    }
    intro = scene.sprite(root, "321go", 600, 0);
    countdown = scene.text(root, "CountDown", "5");
    // The game comes last, when every node it may look up by name is already under the root.
    game.reset(new ZeroGravityGame({}, root));
  }

  // Looks the object up afresh on each call, because a replay rebuilds the list and pointers kept
  // from before it would be stale. ADD_FAILURE marks the test as failed without stopping it, and
  // the caller gets null.
  FloatObject* object(const char* name) {
    for (FloatObject* o : game->objects())
      if (o->node && o->node->GetName() == name) return o;
    ADD_FAILURE() << name;
    return nullptr;
  }
  FlashNode* node(const char* name) { return scene.root->GetChild(name, true); }
  // State 2 is the hand in play, the state in which catches count and keys move it. The loop is
  // capped so that a hand that never arrives fails the assertion instead of hanging the test.
  // ASSERT_EQ returns from this helper alone, not from the test that called it.
  void enterAndBringTheHandIn() {
    game->enter();
    for (int i = 0; i < 100 && game->handState() != 2; ++i) mgtest::frame(*game, scene);
    mgtest::frame(*game, scene);
    ASSERT_EQ(game->handState(), 2);
  }
  // Nothing on its way down, so that only what a test drops moves.
  void clearFalling() {
    for (FloatObject* o : game->objects()) {
      o->shown = o->caught = false;
      o->node->Stop();  // the "Normal" it played when it was sent has long ended
      o->InitPos();
    }
    // The count is shared by all objects and has to equal the number of shown flags, so it is
    // cleared together with them.
    FloatObject::ShowCount = 0;
  }
  FloatObject* fallingAt(const char* name, float x, float y) {
    FloatObject* o = object(name);
    // An object already on its way is in the count; adding it again would put ShowCount out of
    // step with the flags. The speed is left as it was, so a test that depends on it sets it
    // afterwards.
    if (!o->shown) ++FloatObject::ShowCount;
    o->shown = true;
    o->node->SetPosition(x, y);
    return o;
  }
  // Just inside the catch zone above the hand.
  FloatObject* dropOnHand(const char* name) { return fallingAt(name, hand->GetPosition().x + 20, 250 - 73 + 2); }

  sbtest::HostSandbox sandbox;
  Events events;
  Scene scene;
  FlashAnimatedElement* close;
  FlashAnimatedElement* replay;
  FlashAnimatedElement* hand;
  FlashAnimatedElement* intro;
  FlashNode* bg;
  TextNode* countdown;
  // Declared last and so destroyed first, while the scene nodes it points to still exist.
  std::unique_ptr<ZeroGravityGame> game;
};

TEST_F(ZeroGravityTest, EnterSetsUpElevenObjectsAndReplayBuildsThemAgain) {
  game->enter();
  EXPECT_EQ(events.values("InGame"), std::vector<int>{0});
  ASSERT_EQ(game->objects().size(), 11u);
  // Group numbers from 1, in the order of kNames: Beverage is in group 2, Chocolate_Beans in 1,
  // Fork in 3. The object's counterIndex starts from 0, hence the minus one below; objects outside
  // the groups carry -1.
  const int groups[7] = {2, 1, 3, 1, 1, 3, 3};
  for (int i = 0; i < 11; ++i) {
    const FloatObject* o = game->objects()[i];
    EXPECT_EQ(o->node->GetName(), kNames[i]);
    EXPECT_EQ(o->kind, i < 7 ? zgg::FLOAT_COUNTED : i < 10 ? zgg::FLOAT_WRONG : zgg::FLOAT_BONUS);
    EXPECT_EQ(o->counted, i < 7);
    EXPECT_EQ(o->counterIndex, i < 7 ? groups[i] - 1 : -1);
    EXPECT_EQ(o->y(), -73.0f);
    // Objects start in columns 90 apart, the first at x = 6: 6, 96, 186 and so on. Which column is
    // random, so the test checks just the spacing.
    EXPECT_EQ(((int)o->x() - 6) % 90, 0);
    EXPECT_FALSE(o->shown);
  }
  EXPECT_TRUE(mgtest::anim(node("Fork_Count"))->IsPlaying());
  EXPECT_EQ(hand->GetPosition().x, 293.0f);
  EXPECT_EQ(hand->GetPosition().y, 342.0f);
  EXPECT_FALSE(node("R_SFX")->IsVisible());
  EXPECT_EQ(label(node("Time_min_decade")), "0");
  EXPECT_EQ(label(node("The_diagram_marks_2")), "Normal");
  EXPECT_EQ(node("Count_BG")->GetBlendColor().g, 0.25f);
  EXPECT_EQ(game->secondsLeft(), 60);
  mgtest::frame(*game, scene, 0.02f);
  EXPECT_EQ(countdown->GetText(), "4.98");

  // Two rounds show that a replay can itself be replayed. The touch has to go down and up again,
  // after which the button is back at "Normal".
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(game->ProcessInputs(InputMessage::touch(IMT_TouchDown, 0, 405, 15)));
    EXPECT_TRUE(game->ProcessInputs(InputMessage::touch(IMT_TouchUp, 0, 405, 15)));
    EXPECT_EQ(label(replay), "Normal");
    EXPECT_TRUE(intro->IsPlaying());
    // Nothing moves while "321go" plays.
    const float y = game->objects()[0]->y();
    mgtest::frame(*game, scene);
    EXPECT_EQ(game->objects()[0]->y(), y);
    // Runs "321go" out by moving the scene alone, leaving the game still, so that the next round
    // starts with the intro over.
    for (int i = 0; i < 600 && intro->IsPlaying(); ++i) scene.update(0.1f);
  }
  EXPECT_EQ(events.values("Replay"), (std::vector<int>{0, 0}));
  // Still eleven after two replays: the old objects are replaced, not added to. The shared count
  // is back at zero as well.
  EXPECT_EQ(game->objects().size(), 11u);
  EXPECT_EQ(FloatObject::ShowCount, 0);
}

TEST_F(ZeroGravityTest, HandRisesIntoPlayAndKeysMoveItWithinItsBounds) {
  game->enter();
  // Button bit 2 moves the hand left and bit 1 moves it right.
  const InputMessage left = InputMessage::make(IMT_KeyHeld, 2, 0), right = InputMessage::make(IMT_KeyHeld, 1, 0);
  EXPECT_TRUE(game->ProcessInputs(left));
  // The key message is accepted but has no effect yet; 83 is the x at which the hand comes up.
  EXPECT_EQ(game->handTargetX(), 83.0f);  // not while rising
  mgtest::frame(*game, scene);
  EXPECT_EQ(hand->GetPosition().x, 83.0f);
  EXPECT_EQ(hand->GetPosition().y, 340.0f);
  // The first frame lifted the hand from 342 to 340. At 2 units a frame the 140 units up to 202
  // take 70 frames, inside the limit of 100.
  for (int i = 0; i < 100 && game->handState() != 2; ++i) mgtest::frame(*game, scene);
  mgtest::frame(*game, scene);
  ASSERT_EQ(game->handState(), 2);
  EXPECT_EQ(hand->GetPosition().y, 202.0f);
  game->ProcessInputs(left);
  // One key message moves the target by 4, from 83 to 79.
  EXPECT_EQ(game->handTargetX(), 79.0f);
  // A hundred steps of 4 would go 400 units, but the left bound at -80 is only 159 away. Back to
  // the right, 325 units need 82 steps, so the second loop also ends against its bound.
  for (int i = 0; i < 100; ++i) game->ProcessInputs(left);
  EXPECT_EQ(game->handTargetX(), -80.0f);
  for (int i = 0; i < 100; ++i) game->ProcessInputs(right);
  EXPECT_EQ(game->handTargetX(), 245.0f);
  // Keys change just the target; the node itself follows in the next frame.
  mgtest::frame(*game, scene);
  EXPECT_EQ(hand->GetPosition().x, 245.0f);
}

TEST_F(ZeroGravityTest, OnlyTheGamesTwoKeysMoveTheHand) {
  game->enter();
  for (int i = 0; i < 100 && game->handState() != 2; ++i) mgtest::frame(*game, scene);
  ASSERT_EQ(game->handState(), 2);
  // Other buttons, two held at once, a key pressed rather than held, and a
  // finger on the page (off Close and replay) leave it where it is.
  const InputMessage others[] = {InputMessage::make(IMT_KeyHeld, 0x4, 0), InputMessage::make(IMT_KeyHeld, 0x8, 0),
                                 InputMessage::make(IMT_KeyHeld, 0x3, 0), InputMessage::make(IMT_KeyPressed, 1, 0),
                                 InputMessage::touch(IMT_TouchDown, 0, 300, 150),
                                 InputMessage::touch(IMT_TouchDrag, 0, 20, 150),
                                 InputMessage::touch(IMT_TouchUp, 0, 20, 150)};
  // Each message is reported as handled even though the target stays at 83, so the return value
  // does not tell whether the hand moved. The value 0x3 holds both game keys at once and matches
  // neither.
  for (const InputMessage& m : others) {
    EXPECT_TRUE(game->ProcessInputs(m));
    EXPECT_EQ(game->handTargetX(), 83.0f) << "type " << m.type << " keys " << m.keys;
  }
  EXPECT_FALSE(game->isMiniGameOver());
}

TEST_F(ZeroGravityTest, AtMostFiveFallAndEachStartsFiftyUnitsAfterThePrevious) {
  game->enter();
  int most = 0, sent = 0;
  for (int i = 0; i < 1500; ++i) {
    // The last object sent and its height are read before the frame, because the frame may send
    // the next one. At that moment the previous object must be at -73 + 50 = -23 or lower on the
    // screen.
    const FloatObject* last = game->lastSent();
    const float lastY = last ? last->y() : 0;
    mgtest::frame(*game, scene);
    int shown = 0;
    for (const FloatObject* o : game->objects()) shown += o->shown;
    // The shared count is checked against the flags on every frame, so a missed increment or
    // decrement shows up where it happens.
    ASSERT_EQ(shown, FloatObject::ShowCount);
    ASSERT_LE(shown, 5);
    most = std::max(most, shown);
    if (last && game->lastSent() != last) {
      ++sent;
      EXPECT_GE(lastY, -73.0f + 50.0f);
    }
  }
  EXPECT_EQ(most, 5);
  EXPECT_GT(sent, 10);
}

TEST_F(ZeroGravityTest, StarWaitsForItsCooldown) {
  game->enter();
  // Without this frame the one second advanced below could not be told apart from the clock's
  // first reading, and the step from 20 to 19 would not be exact.
  mgtest::frame(*game, scene);  // the clock's first second is taken
  game->setStarCooldown(20);
  mgtest::advanceSeconds(1.0);
  mgtest::frame(*game, scene);
  EXPECT_EQ(game->starCooldown(), 19);
  // Far more seconds than the 1200 frames last, so a star seen in the loop was sent despite its
  // cooldown.
  game->setStarCooldown(1000);
  FloatObject* star = object("Star");
  for (int i = 0; i < 1200; ++i) {
    mgtest::frame(*game, scene);
    ASSERT_FALSE(star->shown);
  }
  game->setStarCooldown(-1);
  // With the cooldown over, the star still has to be picked among the others, so the wait is long
  // but bounded. Sending it sets a new cooldown, expected between 14 and 34 seconds.
  for (int i = 0; i < 6000 && !star->shown; ++i) mgtest::frame(*game, scene);
  ASSERT_TRUE(star->shown);
  EXPECT_GE(game->starCooldown(), 14);
  EXPECT_LE(game->starCooldown(), 34);
}

// The limit rises by 0.01 for each second gone: 2.9 - 0.01 * 60 = 2.3, 2.9 - 0.01 * 30 = 2.6, and
// 2.9 at zero.
TEST_F(ZeroGravityTest, SpeedGrowsToALimitSetByTheSecondsLeft) {
  game->enter();
  const struct {
    int seconds;
    float limit;
  } cases[] = {{60, 2.3f}, {30, 2.6f}, {0, 2.9f}};
  for (const auto& c : cases) {
    clearFalling();
    game->setSecondsLeft(c.seconds);
    // Starts so high that 400 updates at under 3 units each cannot bring it to the hand or the
    // bottom, where it would be reset to its starting speed.
    FloatObject* o = fallingAt("Sandwich", 100, -100000);
    o->speed = 0.5f;
    float most = 0;
    for (int i = 0; i < 400; ++i) {
      game->FloatObjectsUpdate();
      most = std::max(most, o->speed);
    }
    EXPECT_FLOAT_EQ(o->speed, c.limit) << c.seconds;
    // A single step may pass the limit by a two-hundredth: 2.3 * 1.005 = 2.3115. The next update
    // brings the speed back to the limit itself.
    EXPECT_LE(most, c.limit * (1.0f + 1.0f / 200.0f) + 1e-5f) << c.seconds;  // one step past, then held
  }
}

TEST_F(ZeroGravityTest, CatchingAllThreeGroupsCountsThemAndCollectsAll) {
  enterAndBringTheHandIn();
  clearFalling();
  events.clear();
  // One object from each group: Fork from 3, Beverage from 2, Peanuts from 1. The third catch
  // completes the set.
  for (const char* name : {"Fork", "Beverage", "Peanuts"}) {
    FloatObject* o = dropOnHand(name);
    game->FloatObjectsUpdate();
    EXPECT_FALSE(o->shown) << name;  // taken back at once
    EXPECT_EQ(o->y(), -73.0f) << name;
  }
  // The value sent is neither the group (3, 2, 1) nor the counterIndex (2, 1, 0) of these objects,
  // so it cannot be worked out from either.
  EXPECT_EQ(events.values("Correct"), (std::vector<int>{3, 1, 0}));
  EXPECT_EQ(events.values("CollectAll"), std::vector<int>{0});
  EXPECT_TRUE(game->allCollected());
  EXPECT_EQ(game->score(3).count, 1);
  EXPECT_EQ(label(node("Required3_sn_1")), "1");
  // Each of the three marks has a child named "Count_BG", so it is looked up under its own mark.
  // Its green channel goes from 0.25 to 1 once the group has a catch.
  EXPECT_EQ(mgtest::anim(node("The_diagram_marks_3"))->GetChild("Count_BG", false)->GetBlendColor().g, 1.0f);
  EXPECT_EQ(FloatObject::ShowCount, 0);

  // The fly-to-counter effect of the last catch rises to its counter.
  EXPECT_TRUE(game->effects().rightActive);
  EXPECT_TRUE(node("R_SFX")->IsVisible());
  for (int i = 0; i < 120 && game->effects().rightActive; ++i) mgtest::frame(*game, scene);
  EXPECT_FALSE(game->effects().rightActive);
  EXPECT_FALSE(node("R_SFX")->IsVisible());
  // Peanuts was the last catch and belongs to group 1, so the effect ends by starting that group's
  // animation.
  EXPECT_TRUE(mgtest::anim(node("UI_SFX_1"))->IsPlaying());

  // Another catch of a group does not collect all again.
  clearFalling();
  dropOnHand("Straw");
  game->FloatObjectsUpdate();
  EXPECT_EQ(events.values("CollectAll").size(), 1u);
  game->exit();
  // The value is 1 here, where everything was collected before exit; the time-up test closes
  // without a collection and gets 0.
  EXPECT_EQ(events.values("OutGame"), std::vector<int>{1});
  EXPECT_TRUE(game->isMiniGameOver());
}

TEST_F(ZeroGravityTest, TenthCatchColoursTheMarksAndFillsTheTens) {
  enterAndBringTheHandIn();
  for (int i = 0; i < 10; ++i) {
    // Takes back whatever the previous update may have sent, so each pass makes exactly one catch.
    clearFalling();
    dropOnHand("Sandwich");
    game->FloatObjectsUpdate();
  }
  EXPECT_EQ(game->score(1).count, 10);
  EXPECT_EQ(label(node("The_diagram_marks_1")), "Colored");
  // The "_sn_10" node shows the tens and "_sn_1" the units: a count of 10 reads as 1 and 0.
  EXPECT_EQ(label(node("Required1_sn_10")), "1");
  EXPECT_EQ(label(node("Required1_sn_1")), "0");
}

TEST_F(ZeroGravityTest, WrongCatchSlowsEverythingAndStaysUntilItsAnimationEnds) {
  enterAndBringTheHandIn();
  clearFalling();
  // Far above the catch zone, so it can only be affected by the other object's catch. Its speed
  // drops from 2 to 0.5, the speed at which objects start.
  FloatObject* other = fallingAt("Beverage", 300, 0);
  other->speed = 2.0f;
  FloatObject* wrong = dropOnHand("Bearing");
  const float y = wrong->y();
  game->FloatObjectsUpdate();
  EXPECT_EQ(events.values("Wrong"), std::vector<int>{0});
  EXPECT_EQ(label(wrong->node), "Catch");
  EXPECT_EQ(other->speed, 0.5f);
  EXPECT_TRUE(wrong->caught);
  // The scene moves the animation and the update then looks at it. After 0.4 s "Catch" is still
  // playing and holds the object in place; the further 0.2 s takes it past its end.
  for (int i = 0; i < 4; ++i) {
    scene.update(0.1f);
    game->FloatObjectsUpdate();
    EXPECT_TRUE(wrong->shown);
    EXPECT_EQ(wrong->y(), y);
  }
  // The object lay in the catch zone throughout, yet it was counted once.
  EXPECT_EQ(events.count("Wrong"), 1);
  scene.update(0.2f);
  game->FloatObjectsUpdate();
  EXPECT_FALSE(wrong->shown);
  EXPECT_FALSE(wrong->caught);
  EXPECT_EQ(wrong->y(), -73.0f);
  // The beverage is still falling; only the wrong object gave up its place in the count.
  EXPECT_EQ(FloatObject::ShowCount, 1);
}

TEST_F(ZeroGravityTest, UncaughtObjectStartsOverFromTheTop) {
  game->enter();  // the hand is still rising: no catches
  clearFalling();
  FloatObject* o = fallingAt("Spoon", 100, 272);
  game->FloatObjectsUpdate();
  EXPECT_FALSE(o->shown);
  EXPECT_EQ(o->y(), -73.0f);
  EXPECT_EQ(o->speed, 0.5f);
  EXPECT_EQ(FloatObject::ShowCount, 0);
}

TEST_F(ZeroGravityTest, StarAddsElevenSecondsAndItsEffectFliesToTheClock) {
  enterAndBringTheHandIn();
  clearFalling();
  // Read here and not assumed to be 60, because seconds may have passed while the hand was rising.
  const int before = game->secondsLeft();
  dropOnHand("Star");
  game->FloatObjectsUpdate();
  EXPECT_EQ(events.values("Bonus"), std::vector<int>{0});
  EXPECT_EQ(game->secondsLeft(), before + 11);
  EXPECT_TRUE(game->effects().starActive);
  for (int i = 0; i < 120 && game->effects().starActive; ++i) mgtest::frame(*game, scene);
  EXPECT_FALSE(game->effects().starActive);
  EXPECT_FALSE(node("S_SFX")->IsVisible());
  EXPECT_TRUE(mgtest::anim(node("UI_SFX_4"))->IsPlaying());
}

TEST_F(ZeroGravityTest, TimeUpIsSentOnceAndTheGameWaitsForExit) {
  game->enter();
  // Lets the clock take its first reading, so that the one second advanced below takes the
  // remaining second from 1 to 0.
  mgtest::frame(*game, scene);
  game->setSecondsLeft(1);
  mgtest::advanceSeconds(1.0);
  mgtest::frame(*game, scene);
  EXPECT_EQ(events.values("TimeUp"), std::vector<int>{0});
  EXPECT_EQ(label(node("Time_sec_unit")) + label(node("Time_sec_decade")) + label(node("Time_min_unit")), "000");
  std::vector<float> ys;
  for (const FloatObject* o : game->objects()) ys.push_back(o->y());
  // After time is up the frames go on but the objects must hang where they were, and the event
  // must not be repeated.
  for (int i = 0; i < 120; ++i) mgtest::frame(*game, scene);
  EXPECT_TRUE(game->timeUp());
  EXPECT_EQ(events.count("TimeUp"), 1);
  for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(game->objects()[i]->y(), ys[i]);
  EXPECT_FALSE(game->isMiniGameOver());

  // Close ends it.
  EXPECT_TRUE(game->ProcessInputs(InputMessage::touch(IMT_TouchDown, 0, 455, 15)));
  // The touch down alone closes the game; no touch up follows.
  EXPECT_EQ(label(close), "Pressed");
  EXPECT_EQ(events.values("OutGame"), std::vector<int>{0});
  EXPECT_TRUE(game->isMiniGameOver());
}

TEST_F(ZeroGravityTest, BackgroundDriftsBetweenItsBounds) {
  game->enter();
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 1200; ++i) {
    mgtest::frame(*game, scene);
    low = std::min(low, bg->GetPosition().y);
    high = std::max(high, bg->GetPosition().y);
  }
  // The background starts at 10, passes 20 by less than 0.2 before it turns, and comes back above
  // its starting point. The bound is thus tested after a step, not before it.
  EXPECT_GT(high, 20.0f);
  EXPECT_LT(high, 20.2f);
  EXPECT_LT(low, 10.0f);
}

}  // namespace
