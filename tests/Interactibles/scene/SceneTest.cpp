// Touch and drag sequences through an interactive scene to its script
// instance, page events, keys, dynamic elements and the element's Lua class.
#include "InteractiblesFixture.h"

#include "GeneralLibrary/ScriptManager/ScriptLimits.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

namespace {

using namespace itest;

class SceneTest : public InteractiblesTest {
protected:
  InteractibleScene& pageWith(std::initializer_list<const char*> names) {
    InteractibleScene& s = makeScene();
    for (const char* n : names) s.AddBasicInteractible(n, false, 0, 0, 0, false);
    return s;
  }
};

TEST_F(SceneTest, ElementsBindToTheirLayersSprites) {
  InteractibleScene& s = pageWith({"ball", "plain", "nothing"});
  ASSERT_EQ(s.GetElementCount(), 3);
  EXPECT_EQ(s.GetElement("ball")->GetFlashNode(), flash->GetChild("ball", false));
  EXPECT_STREQ(s.GetElement("ball")->GetType(), "InteractibleElement");
  EXPECT_EQ(s.GetElement("nothing")->GetFlashNode(), nullptr);
  EXPECT_EQ(s.GetElement("Ball"), nullptr);
  EXPECT_EQ(s.GetInteractibleIndex("plain"), 1);
  EXPECT_EQ(s.GetInteractibleElement(flash->GetChild("plain", false)), s.GetElement("plain"));
  // An element without a node ignores node operations.
  InteractibleElement* none = s.GetElement("nothing");
  none->SetPosition(5, 5);
  none->PlayAnimation("Roll", true);
  EXPECT_EQ(none->GetPositionX(), 0.0f);
  EXPECT_FALSE(none->IsVisible());
  EXPECT_EQ(none->GetObjectName(), nullptr);
}

TEST_F(SceneTest, TapDragAndReleaseReachTheScriptInOrder) {
  pageWith({"ball", "plain"});
  // A tap: touched, then touch end; no drag.
  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  EXPECT_TRUE(send(IMT_TouchUp, 110, 110));
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched ball", "OnElementTouchEnd ball"}));

  // The first move starts the drag at its own point; later moves report the
  // step from the previous move; the drag ends at the release point before
  // the touch end.
  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  EXPECT_TRUE(send(IMT_TouchDrag, 120, 115));
  EXPECT_TRUE(send(IMT_TouchDrag, 125, 113));
  EXPECT_TRUE(send(IMT_TouchDrag, 140, 120));
  EXPECT_TRUE(send(IMT_TouchUp, 141, 121));
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched ball", "OnStartDrag ball", "OnDragged ball 5 -2",
                            "OnDragged ball 15 7", "OnEndDrag ball 141 121", "OnElementTouchEnd ball"}));
  // Without a target, moves and releases are not consumed.
  EXPECT_FALSE(send(IMT_TouchDrag, 150, 150));
  EXPECT_FALSE(send(IMT_TouchUp, 150, 150));
  // A touch on no node, or on a node of no element, leaves no target.
  EXPECT_FALSE(send(IMT_TouchDown, 5, 5));
  EXPECT_FALSE(send(IMT_TouchDown, 210, 110));  // the crate has no element
  EXPECT_FALSE(send(IMT_TouchDrag, 215, 110));
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(SceneTest, ASecondTouchDownReleasesTheFirstTargetAtItsPoint) {
  InteractibleScene& s = pageWith({"ball", "plain"});
  send(IMT_TouchDown, 110, 110);
  send(IMT_TouchDrag, 112, 112);
  send(IMT_TouchDown, 310, 160);
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched ball", "OnStartDrag ball", "OnEndDrag ball 310 160",
                            "OnElementTouchEnd ball", "OnElementTouched plain"}));
  EXPECT_FALSE(s.GetElement("ball")->IsDraging());
  EXPECT_EQ(s.GetTouchTarget(), s.GetElement("plain"));
  // Reset ends the touch at (0, 0).
  send(IMT_TouchDrag, 320, 160);
  s.Reset();
  EXPECT_EQ(takeLog(), (Log{"OnStartDrag plain", "OnEndDrag plain 0 0", "OnElementTouchEnd plain"}));
  EXPECT_EQ(s.GetTouchTarget(), nullptr);
  // Input switched off: nothing is routed.
  s.EnableInputs(false);
  EXPECT_FALSE(send(IMT_TouchDown, 110, 110));
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(SceneTest, CameraMapsScreenPointsIntoTheScene) {
  flash.reset(file->CreateScene("Camera"));
  flash->SetPosition(-30, 12);
  flash->Update(0.0f, true);
  ASSERT_NE(flash->GetCameraWorldMatrix(), nullptr);
  pageWith({"plain"});
  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  send(IMT_TouchDrag, 111, 110);
  send(IMT_TouchUp, 115, 118);
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched plain", "OnStartDrag plain", "OnEndDrag plain 85 130",
                            "OnElementTouchEnd plain"}));
}

TEST_F(SceneTest, PageEventsCallProcessEventOncePerElementInOrder) {
  InteractibleScene& empty = makeScene();
  empty.OnPageIntroStart();
  EXPECT_TRUE(takeLog().empty());
  InteractibleScene& s = pageWith({"plain", "ball", "plain"});
  s.OnPageIntroStart();
  s.OnReadStoryEnd();
  EXPECT_EQ(takeLog(), (Log{"ProcessEvent IntroStart plain", "ProcessEvent IntroStart ball",
                            "ProcessEvent IntroStart plain", "ProcessEvent ReadStoryEnd plain",
                            "ProcessEvent ReadStoryEnd ball", "ProcessEvent ReadStoryEnd plain"}));
  s.OnPageLandingStart();
  s.OnReadStoryStart();
  EXPECT_EQ(takeLog().size(), 6u);
  s.Pause(true);
  s.AddStandardScript("events", "Book/events.lua");
  s.AddDynamicScriptTemplate("star", "Book/star.lua");
  EXPECT_EQ(takeLog(), (Log{"Pause true", "AddStandardScript events Book/events.lua",
                            "AddDynamicScriptTemplate star Book/star.lua"}));
}

// A call of the event stopped by its bounds ends that event: the elements
// after it get nothing, each of them would meet the same bounds. The next
// event reaches every element again.
TEST_F(SceneTest, APageEventEndsAtACallItsBoundsStopped) {
  InteractibleScene& s = pageWith({"plain", "ball", "plain", "crate"});
  lua("hooks.ProcessEvent = function(self, event, name) if name == 'ball' then while true do end end end");
  testing::internal::CaptureStdout();
  s.OnPageIntroStart();
  s.OnReadStoryStart();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(takeLog(), (Log{"ProcessEvent IntroStart plain", "ProcessEvent IntroStart ball",
                            "ProcessEvent ReadStoryStart plain", "ProcessEvent ReadStoryStart ball"}));
  EXPECT_EQ(sbtest::count(said, "ran past its instruction budget"), 1) << said;
  EXPECT_EQ(sbtest::count(said, "not passed to the script"), 1) << said;
  EXPECT_NE(said.find("event \"IntroStart\" not passed to the script for 2 elements after \"ball\""),
            std::string::npos)
      << said;
  lua("hooks.ProcessEvent = nil");
  s.OnPageLandingStart();
  EXPECT_EQ(takeLog().size(), 4u);
}

// An event goes to the elements there when it is sent: not to those its
// own handlers add, nor to one a handler removes before its turn. Each
// element's call has its own bounds, so a page at its element limit whose
// handlers each do modest work gets every event on every element, whatever
// the script holds (the calls of an event shared one call's budget, counted
// in whole hook periods: 21 of 100 elements were reached). Together the
// calls are held to the event's time, however short each is: a page whose
// every handler joins two strings of 512 KiB the state holds the join of
// (bytes copied and compared, nothing allocated, fewer instructions than
// the hook's period) is cut within it, said once, and the title goes on (it
// held a frame for all 1,000 elements, over a second).
TEST_F(SceneTest, APageEventReachesEachElementThereWithinTheEventsTime) {
  const char* const modest8000 = "function() local n = 0 for i = 1, 4000 do n = n + i end end";
  const char* const modest800 = "function() local n = 0 for i = 1, 400 do n = n + i end end";
  const struct Case {
    const char* name;
    int elements;         // named e0, e1, ...
    const char* setup;    // run before the events, outside them
    const char* handler;  // the page's ProcessEvent hook
    const char* missing;  // the element the first event does not reach, if any
    bool cut;             // the event's time ends each event, the call's time bound set short
  } cases[] = {
      {"100 elements, 8,000 instructions each", 100, "", modest8000, nullptr, false},
      {"the element limit, 800 instructions each", int(scriptbox::kPageInteractibleBound), "", modest800, nullptr,
       false},
      {"the same, the state holding 300 KiB more", int(scriptbox::kPageInteractibleBound),
       "ballast = string.rep('x', 300 * 1024)", modest800, nullptr, false},
      {"a handler adds an element", 3, "",
       "function(self) self.scene:AddBasicInteractible('added', false, 0, 0, 0, false) end", nullptr, false},
      {"a handler removes the element after it", 4, "",
       "function(self, event, name) if name == 'e1' then self.scene:DeleteDynamicInteractible('e2') end end", "e2",
       false},
      {"joins of 512 KiB on the element limit", int(scriptbox::kPageInteractibleBound),
       "A, B = string.rep('a', 2^19), string.rep('b', 2^19) kept = A .. B",
       "function() local a, b = A, B for i = 1, 20 do local c = a .. b end end", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractibleScene& s = makeScene();
    Log all;
    for (int i = 0; i < c.elements; ++i) {
      const std::string name = "e" + std::to_string(i);
      s.AddBasicInteractible(name.c_str(), false, 0, 0, 0, false);
      if (!c.missing || name != c.missing) all.push_back("ProcessEvent IntroStart " + name);
    }
    ASSERT_EQ(s.GetElementCount(), c.elements);
    lua(c.setup);
    lua(std::string("hooks.ProcessEvent = ") + c.handler);
    const double bound = host::Session::get().scriptTimeBound();
    if (c.cut) host::Session::get().setScriptTimeBound(20);
    testing::internal::CaptureStdout();
    s.OnPageIntroStart();
    const Log intro = takeLog();
    const int there = s.GetElementCount();
    s.OnPageLandingStart();
    const std::size_t landing = takeLog().size();
    const std::string said = testing::internal::GetCapturedStdout();
    host::Session::get().setScriptTimeBound(bound);
    if (c.cut) {
      EXPECT_LT(intro.size(), all.size());
      EXPECT_LT(landing, std::size_t(there));
      // Said once for each script a stop names (the handler's, or the
      // page's around it, by where the event's time ran out).
      const int stops = sbtest::count(said, " stopped (");
      EXPECT_GE(stops, 1) << said;
      EXPECT_EQ(sbtest::count(said, "ran past the time bound of its event's calls together (80 ms an event's calls"),
                stops)
          << said;
      EXPECT_EQ(sbtest::count(said, "event \"IntroStart\" not passed to the script for "), 1) << said;
      // The next event has a time of its own.
      lua("hooks.ProcessEvent = nil");
      s.OnReadStoryStart();
      EXPECT_EQ(takeLog().size(), std::size_t(there));
    } else {
      EXPECT_EQ(intro, all);
      EXPECT_EQ(landing, std::size_t(there));
      EXPECT_EQ(said.find("stopped"), std::string::npos) << said;
      EXPECT_EQ(said.find("not passed"), std::string::npos) << said;
    }
    lua("hooks.ProcessEvent = nil ballast, A, B, kept = nil collectgarbage()");
  }
}

TEST_F(SceneTest, KeysAnswerWhatTheScriptReturns) {
  InteractibleScene& s = makeScene();
  const InputMessage down = InputMessage::make(IMT_KeyPressed, 0x10, 0);
  EXPECT_FALSE(s.ProcessInputs(down));  // returns nothing
  struct Case {
    const char* result;
    bool consumed;
  } cases[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}, {"'x'", false}, {"nil", false}};
  for (const Case& c : cases) {
    lua(std::string("hooks.OnKeyUp = function() return ") + c.result + " end");
    EXPECT_EQ(s.ProcessInputs(InputMessage::make(IMT_KeyReleased, 0x20, 0)), c.consumed) << c.result;
  }
  lua("hooks.OnKeyHold = function(self, keys) return keys == 64 end");
  EXPECT_TRUE(s.ProcessInputs(InputMessage::make(IMT_KeyHeld, 64, 0)));
  EXPECT_EQ(takeLog().front(), "OnKeyDown 16");

  // A failing script method is traced and the stack stays balanced.
  lua("hooks.OnKeyDown = function() error('boom') end");
  const int top = lua_gettop(L());
  EXPECT_FALSE(s.ProcessInputs(down));
  EXPECT_EQ(lua_gettop(L()), top);

  // Without an instance: keys false, touches still routed, nothing called.
  InteractibleScene& none = makeScene("none");
  EXPECT_EQ(none.GetScriptHandle(), -1);
  none.AddBasicInteractible("ball", false, 0, 0, 0, false);
  EXPECT_FALSE(none.ProcessInputs(down));
  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  EXPECT_TRUE(send(IMT_TouchDrag, 111, 110));
  EXPECT_TRUE(none.GetElement("ball")->IsDraging());
  EXPECT_TRUE(takeLog().empty());
  InteractibleScene& unnamed = makeScene("");
  EXPECT_EQ(unnamed.GetScriptHandle(), -1);
  EXPECT_TRUE(takeLog().empty());  // CreateInstance was not asked
}

TEST_F(SceneTest, ScriptsDriveTheSceneAndItsElements) {
  InteractibleScene& s = makeScene();
  lua(R"(
    hooks.OnElementTouched = function(self, name)
      local e = self.scene:GetElement(name)
      e:SetPosition(e:GetPositionX() + 1, 7)
      e:UpdatePosition(2, 3)
      e:SetScale(2, 2)
      e:UpdateScale(0.5, -0.5)
      e:SetZOrder(3)
      e:SetVisible(false)
      e:PlayAnimation("Roll", false)
      result = { e:GetName(), e:GetType(), e:GetZOrder(), e:IsVisible(), e:IsPlayingAnimation(),
                 self.scene:GetElement("missing") == nil }
    end)");
  s.AddBasicInteractible("ball", false, 0, 0, 0, false);
  send(IMT_TouchDown, 110, 110);
  SpriteNode* ball = s.GetElement("ball")->GetFlashNode();
  EXPECT_EQ(ball->GetPosition().x, 103.0f);
  EXPECT_EQ(ball->GetPosition().y, 10.0f);
  EXPECT_EQ(ball->GetScale().x, 2.5f);
  EXPECT_EQ(ball->GetScale().y, 1.5f);
  EXPECT_EQ(ball->GetZOrder(), 3);
  EXPECT_FALSE(ball->IsVisible());
  EXPECT_EQ(ball->GetCurrentLabel(), "Roll");
  EXPECT_EQ(ball->GetController().GetPayMode(), FLASH_PLAY_ONCE_2);
  lua(R"(assert(result[1] == "ball" and result[2] == "InteractibleElement" and result[3] == 3
          and result[4] == false and result[5] == true and result[6] == true))");

  // Loops, stops, visibility through keyframes, ignore bits.
  InteractibleElement* e = s.GetElement("ball");
  e->PlayAnimation("Roll", true);
  EXPECT_EQ(ball->GetController().GetPayMode(), FLASH_LOOP);
  e->StopAnimation();
  EXPECT_FALSE(e->IsPlayingAnimation());
  e->SetVisible(true);
  ball->SetVisible(false, true);  // a keyframe hides it
  EXPECT_FALSE(e->IsVisible());
  ball->SetAnimationIgnoreFlag(FLASH_IGNORE_SCALE);
  e->SetPositionIgnoreFlag(true);
  e->SetVisibleIgnoreFlag(true);
  EXPECT_EQ(ball->GetAnimationIgnoreFlag(), FLASH_IGNORE_SCALE | FLASH_IGNORE_POSITION | FLASH_IGNORE_VISIBILITY);
  e->SetPositionIgnoreFlag(false);
  e->SetAnimationIgnoreFlag(true);
  EXPECT_EQ(ball->GetAnimationIgnoreFlag(), FLASH_IGNORE_SCALE | FLASH_IGNORE_VISIBILITY | FLASH_IGNORE_ANIMATION);

  // A method called with a dot instead of a colon is a Lua error.
  lua_State* l = L();
  ASSERT_NE(luaL_dostring(l, "InteractibleElement.GetName()"), 0);
  EXPECT_NE(std::string(lua_tostring(l, -1)).find("no class at first argument"), std::string::npos);
  lua_pop(l, 1);
}

TEST_F(SceneTest, SceneAnimationAndPhysicPropertyFromLua) {
  InteractibleScene& s = makeScene();
  lua(R"(hooks.OnKeyDown = function(self)
           self.scene:LaunchSceneAnimation("nothing", 1.9)
           return self.scene:IsSceneAnimationPlaying()
         end)");
  EXPECT_TRUE(s.ProcessInputs(InputMessage::make(IMT_KeyPressed, 1, 0)));
  EXPECT_EQ(flash->GetController().GetChildMode(), FLASH_CHILD_PLAY_ON);
  // The three members of "PhysicProperty" read and write as numbers.
  PhysicProperty prop;
  lua_tinker::push(L(), &prop);
  lua_setglobal(L(), "prop");
  lua("prop.collisionType = 3 prop.collisionMask = 65535 prop.gravityScale = 2.7 "
      "assert(prop.collisionType + prop.collisionMask + prop.gravityScale == 65540)");
  EXPECT_EQ(prop.collisionMask, 65535);
  EXPECT_EQ(prop.gravityScale, 2);
}

// RotateWithDrag from the script's "OnDragged", about the sprite at (300, 150).
TEST_F(SceneTest, RotateWithDragAngles) {
  InteractibleScene& s = pageWith({"plain"});
  lua("hooks.OnDragged = function(self, name, dx, dy) self.scene:GetElement(name):RotateWithDrag(dx, dy) end");
  SpriteNode* node = s.GetElement("plain")->GetFlashNode();
  const float pi = 3.14159265f;
  // The engine's fast square roots make the angle approximate, most near a
  // quarter turn.
  struct Step {
    int x, y;
    float turn;  // expected change of the skew
    float tolerance;
  } steps[] = {
      {340, 190, pi / 4, 0.01f},                                       // an eighth of a turn
      {300, 190, pi / 4, 0.01f},
      {340, 150, -pi / 2, 0.1f},                                       // a quarter turn back
      {300, 150, 0.0f, 0.0f},                                          // onto the pivot: no direction
      {260, 150, 0.0f, 0.0f},                                          // from the pivot: none either
      {340, 151, pi - std::asin(-1.0f / std::sqrt(1601.0f)), 0.01f},  // across the pivot: over 90 degrees
      {340, 151, 0.0f, 0.0f},                                          // no movement
  };
  send(IMT_TouchDown, 310, 160);
  send(IMT_TouchDrag, 340, 150);
  float skew = node->GetSkew().x;
  for (const Step& st : steps) {
    send(IMT_TouchDrag, st.x, st.y);
    const float now = node->GetSkew().x;
    ASSERT_FALSE(std::isnan(now)) << st.x << "," << st.y;
    EXPECT_EQ(node->GetSkew().y, now);
    EXPECT_NEAR(now - skew, st.turn, st.tolerance) << st.x << "," << st.y;
    skew = now;
  }
}

TEST_F(SceneTest, IsTouchingAsksWhereTheTargetWasDragged) {
  InteractibleScene& s = pageWith({"ball", "plain"});
  lua(R"(hooks.OnEndDrag = function(self, name) over = self.scene:GetElement("plain"):IsTouching() end)");
  EXPECT_FALSE(s.GetElement("plain")->IsTouching());  // no target
  send(IMT_TouchDown, 110, 110);
  send(IMT_TouchDrag, 115, 115);
  send(IMT_TouchDrag, 320, 170);  // dragged over "plain"
  EXPECT_TRUE(s.GetElement("plain")->IsTouching());
  EXPECT_FALSE(s.GetElement("ball")->IsTouching());
  send(IMT_TouchUp, 320, 170);
  lua("assert(over == true)");
  EXPECT_FALSE(s.GetElement("plain")->IsTouching());
}

TEST_F(SceneTest, DynamicElementsMadeAndDeletedWhileTouched) {
  InteractibleScene& s = pageWith({"ball", "plain"});
  // The touched element deletes itself and makes a new one from a symbol.
  lua(R"(hooks.OnElementTouched = function(self, name)
           if name == "ball" then
             self.scene:DeleteDynamicInteractible("ball")
             self.scene:CreateDynamicInteractible(0, "star", "plain", false)
           end
         end)");
  const int children = flash->GetChildCount();
  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  EXPECT_EQ(s.GetElement("ball"), nullptr);
  EXPECT_EQ(s.GetTouchTarget(), nullptr);
  EXPECT_EQ(flash->GetChild("ball", false), nullptr);
  ASSERT_NE(s.GetElement("star"), nullptr);
  EXPECT_EQ(flash->GetChildCount(), children);
  EXPECT_FALSE(send(IMT_TouchDrag, 115, 115));
  EXPECT_FALSE(send(IMT_TouchUp, 115, 115));
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched ball"}));
  // The new sprite sits at the origin, on top.
  flash->Update(0.0f, true);
  EXPECT_TRUE(send(IMT_TouchDown, 10, 10));
  EXPECT_EQ(s.GetTouchTarget(), s.GetElement("star"));
  send(IMT_TouchUp, 10, 10);
  takeLog();

  // Deleted while its drag ends: no touch end reported for it afterwards.
  lua(R"(hooks.OnElementTouched = nil
         hooks.OnEndDrag = function(self, name) self.scene:DeleteDynamicInteractible(name) end)");
  send(IMT_TouchDown, 310, 160);
  send(IMT_TouchDrag, 311, 160);
  EXPECT_TRUE(send(IMT_TouchUp, 312, 160));
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched plain", "OnStartDrag plain", "OnEndDrag plain 312 160"}));
  EXPECT_EQ(s.GetElement("plain"), nullptr);

  // Without a Flash scene nothing is made; an unknown name changes nothing.
  s.DeleteDynamicInteractible("nobody");
  EXPECT_EQ(s.GetElementCount(), 1);
  s.SetFlashScene(nullptr);
  s.CreateDynamicInteractible(0, "moon", "plain", false);
  EXPECT_EQ(s.GetElement("moon"), nullptr);
  EXPECT_FALSE(send(IMT_TouchDown, 10, 10));
}

TEST_F(SceneTest, SameNamesActOnTheFirstAndKeepTheSharedNode) {
  InteractibleScene& s = pageWith({"ball", "ball"});
  InteractibleElement* first = s.GetElementAt(0);
  InteractibleElement* second = s.GetElementAt(1);
  EXPECT_EQ(s.GetElement("ball"), first);
  EXPECT_EQ(first->GetFlashNode(), second->GetFlashNode());
  s.DeleteDynamicInteractible("ball");
  ASSERT_EQ(s.GetElementCount(), 1);
  EXPECT_EQ(s.GetElement("ball"), second);
  // The detached node stays usable by the element still bound to it.
  second->SetPosition(1, 2);
  EXPECT_EQ(second->GetPositionY(), 2.0f);
  EXPECT_EQ(flash->GetChild("ball", false), nullptr);

  // Found by name in the list's order as elements come and go.
  InteractibleScene& t = pageWith({"a", "ball", "b", "ball", "a"});
  InteractibleElement* lastA = t.GetElementAt(4);
  t.DeleteDynamicInteractible("a");
  t.DeleteDynamicInteractible("ball");
  EXPECT_EQ(t.GetInteractibleIndex("b"), 0);
  EXPECT_EQ(t.GetInteractibleIndex("ball"), 1);
  EXPECT_EQ(t.GetInteractibleIndex("a"), 2);
  EXPECT_EQ(t.GetElement("a"), lastA);
  EXPECT_EQ(t.GetInteractibleIndex("nobody"), -1);
  EXPECT_EQ(t.GetInteractibleIndex(nullptr), -1);
  t.AddBasicInteractible("a", false, 0, 0, 0, false);
  EXPECT_EQ(t.GetElement("a"), lastA);
  t.ClearInteractibles();
  EXPECT_EQ(t.GetElement("a"), nullptr);
  EXPECT_EQ(t.GetElement("ball"), nullptr);
}

// The scene's timeline drives its layers' nodes: a child a script takes
// away leaves it at once, so the scene stops and plays on without reaching
// it, and a node handed out (here to the test, as to the page's other
// parts, which may still hold it) lives, detached, until the page goes.
TEST_F(SceneTest, ADeletedChildLeavesTheScenesTimelineAndLivesUntilThePageGoes) {
  InteractibleScene& s = pageWith({"ball"});
  flash->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  FlashNode* ball = flash->GetChild("ball", false);
  ASSERT_NE(ball, nullptr);
  lua(R"(hooks.OnElementTouched = function(self, name) self.scene:DeleteDynamicInteractible(name) end)");
  send(IMT_TouchDown, 110, 110);
  send(IMT_TouchUp, 110, 110);
  ASSERT_EQ(s.GetElement("ball"), nullptr);
  s.Update(1.0f / 60);
  for (int i = 0; i < flash->GetController().GetTimelineCount(); ++i)
    EXPECT_NE(flash->GetController().GetTimelineAt(i)->GetNode(), ball) << i;
  ball->SetPosition(7, 8);
  flash->Stop();
  flash->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  flash->Update(2.5f, true);
  // Still whole, and no longer moved by the scene's keyframes.
  EXPECT_EQ(ball->GetName(), "ball");
  EXPECT_EQ(ball->GetPosition().x, 7.0f);
  EXPECT_EQ(ball->GetParent(), nullptr);
}

// A page that makes a sprite and takes it away at every update: each child
// taken out is freed at the page's next update, so the page never reaches
// its bound, and a child of the scene's own layers freed so leaves its
// timeline whole.
TEST_F(SceneTest, AChildTakenOutIsFreedAtTheNextUpdate) {
  InteractibleScene& s = pageWith({"ball"});
  flash->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  lua(R"(n = 0
         hooks.OnElementTouched = function(self)
           n = n + 1
           self.scene:CreateDynamicInteractible(0, "m" .. n, "plain", false)
           self.scene:DeleteDynamicInteractible("m" .. n)
         end)");
  const int children = flash->GetChildCount();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 1100; ++i) {
    send(IMT_TouchDown, 110, 110);
    send(IMT_TouchUp, 110, 110);
    ASSERT_EQ(s.GetHeldDetachedCount(), 1u) << i;  // until the update
    s.Update(1.0f / 60);
    ASSERT_EQ(s.GetHeldDetachedCount(), 0u) << i;
  }
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("refused"), std::string::npos) << said.substr(0, 2000);
  EXPECT_EQ(s.GetElementCount(), 1);
  EXPECT_EQ(flash->GetChildCount(), children);
  takeLog();

  s.DeleteDynamicInteractible("plain");
  s.Update(1.0f / 60);
  EXPECT_EQ(s.GetHeldDetachedCount(), 0u);
  flash->Stop();
  flash->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  flash->Update(2.5f, true);
}

// What may still hold a child taken out keeps it: a part of the page handed
// the node, or a node inside it, for the scene's life; an element bound to
// it until that element goes.
TEST_F(SceneTest, AChildTakenOutStaysWhileSomethingHoldsIt) {
  InteractibleScene& s = pageWith({"ball", "ball"});
  FlashNode* crate = flash->GetChild("crate", false);  // as an activity takes its sprites
  s.CreateDynamicInteractible(0, "m", "plain", false);
  auto* made = dynamic_cast<FlashGroupNode*>(flash->FindChild("m", false));
  ASSERT_NE(made, nullptr);
  ASSERT_GT(made->GetChildCount(), 0);
  FlashNode* inside = made->GetChildAt(0);
  for (const char* name : {"crate", "m", "ball"}) s.DeleteDynamicInteractible(name);
  for (int i = 0; i < 3; ++i) s.Update(1.0f / 60);
  EXPECT_EQ(s.GetHeldDetachedCount(), 3u);
  EXPECT_EQ(crate->GetName(), "crate");
  EXPECT_EQ(inside->GetParent(), made);
  // The second "ball" element was bound to the same node: once it goes, so
  // does the node.
  ASSERT_NE(s.GetElement("ball"), nullptr);
  s.GetElement("ball")->SetPosition(1, 2);
  s.DeleteDynamicInteractible("ball");
  EXPECT_EQ(s.GetHeldDetachedCount(), 3u);
  s.Update(1.0f / 60);
  EXPECT_EQ(s.GetHeldDetachedCount(), 2u);
}

// A script's depth is clamped to those the scene draws (-5 to 5), and its
// sprite's place to the scene's children: the scene graph then meets none of
// its checks, fatal in this build, as it sorts its children for a touch.
TEST_F(SceneTest, AScriptsDepthAndPlaceAreClampedToTheScenes) {
  InteractibleScene& s = pageWith({"ball"});
  // The binding takes an integer argument modulo 2^32 (2^31 arrives as
  // -2^31, 2^63 as -1): those past int's range land on some drawn depth.
  const int anyDrawn = 99;
  const struct {
    const char* z;
    int kept;
  } cases[] = {{"6", 5},        {"-6", -5},         {"1e9", 5},       {"-1e9", -5}, {"0/0", 0},
               {"-3", -3},      {"5", 5},           {"2^31", anyDrawn}, {"-2^31 - 1", anyDrawn},
               {"2^63", anyDrawn}, {"1/0", anyDrawn}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    lua(std::string("hooks.OnElementTouched = function(self, name) self.scene:GetElement(name):SetZOrder(") + c.z +
        ") end");
    send(IMT_TouchDown, 110, 110);
    send(IMT_TouchUp, 110, 110);
    const int z = s.GetElement("ball")->GetZOrder();
    if (c.kept == anyDrawn)
      EXPECT_TRUE(z >= -5 && z <= 5) << z;
    else
      EXPECT_EQ(z, c.kept);
    takeLog();
  }
  lua(R"(hooks.OnElementTouched = function(self)
           self.scene:CreateDynamicInteractible(-1, "first", "plain", false)
           self.scene:CreateDynamicInteractible(1e9, "last", "plain", false)
         end)");
  const int children = flash->GetChildCount();
  send(IMT_TouchDown, 110, 110);
  send(IMT_TouchUp, 110, 110);
  ASSERT_EQ(flash->GetChildCount(), children + 2);
  EXPECT_EQ(flash->GetChildAt(0)->GetName(), "first");
  EXPECT_EQ(flash->GetChildAt(children + 1)->GetName(), "last");
  EXPECT_NE(s.GetElement("last")->GetFlashNode(), nullptr);
}

TEST_F(SceneTest, ClearingElementsClearsTheTouchTarget) {
  InteractibleScene& s = pageWith({"ball"});
  send(IMT_TouchDown, 110, 110);
  ASSERT_NE(s.GetTouchTarget(), nullptr);
  s.ClearInteractibles();
  EXPECT_EQ(s.GetTouchTarget(), nullptr);
  EXPECT_FALSE(send(IMT_TouchDrag, 112, 112));
  EXPECT_FALSE(send(IMT_TouchUp, 112, 112));
  s.Free();
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched ball", "OnTerminate"}));
  EXPECT_EQ(s.GetScriptHandle(), -1);
}

TEST_F(SceneTest, AFreedPagesInstanceGetsNoMoreUpdatesAndNoWayBackToThePage) {
  // A script manager that, like the book's, updates the instances that
  // asked for it for as long as Lua keeps them (here for good), and a script
  // whose Update reaches its page through the instance.
  lua(R"(
    kept = {}
    plainUpdate = ScriptManager.Update
    hooks.AddStandardScript = function(self)
      self.wantsUpdate = true
      kept[#kept + 1] = self
    end
    function ScriptManager.Update(dt)
      for _, page in ipairs(kept) do
        if rawget(page, "wantsUpdate") then
          log[#log + 1] = "Update " .. tostring(page.scene and page.scene:GetElement("ball") ~= nil)
        end
      end
    end)");
  pageWith({"ball"}).AddStandardScript("Script", "Script.lua");
  takeLog();
  ScriptManager::instance().Update(0.1f);
  EXPECT_EQ(takeLog(), (Log{"Update true"}));
  scene.reset();
  ScriptManager::instance().Update(0.1f);
  EXPECT_EQ(takeLog(), (Log{"OnTerminate"}));
  lua("freedScene = kept[1].scene ~= nil; ScriptManager.Update = plainUpdate");
  lua_State* l = L();
  lua_getglobal(l, "freedScene");
  EXPECT_FALSE(lua_toboolean(l, -1)) << "the instance still holds the freed page";
  lua_pop(l, 1);
}

// A script that keeps its page or an element past its end: every value it
// kept fails with a Lua error naming the script, from a handler or the
// manager's Update, and nothing reaches the freed objects.
TEST_F(SceneTest, APageOrElementAScriptKeptPastItsEndFailsCleanly) {
  pageWith({"ball", "plain"});
  lua(R"(hooks.OnElementTouched = function(self, name)
           HOSTILE_PAGE = self.scene
           HOSTILE_BALL = self.scene:GetElement("ball")
           HOSTILE_COPY = self.scene:GetElement("ball")
         end)");
  send(IMT_TouchDown, 110, 110);
  send(IMT_TouchUp, 110, 110);
  lua("kept = HOSTILE_BALL:GetName()");
  scene->DeleteDynamicInteractible("ball");
  lua_State* l = L();
  const char* uses[] = {"HOSTILE_BALL:GetName()", "HOSTILE_COPY:SetPosition(1, 2)"};
  for (const char* use : uses) {
    SCOPED_TRACE(use);
    ASSERT_NE(luaL_dostring(l, use), 0);
    EXPECT_NE(std::string(lua_tostring(l, -1)).find("the 'InteractibleElement' object at argument 1 is gone"),
              std::string::npos)
        << lua_tostring(l, -1);
    lua_pop(l, 1);
  }
  lua("assert(HOSTILE_PAGE:GetElement('plain'):GetName() == 'plain')");
  scene.reset();
  // The page, from the manager's Update each frame: a traced script error,
  // and the next frames run as well.
  lua(R"(plainUpdate = ScriptManager.Update
         function ScriptManager.Update(dt)
           frames = (frames or 0) + 1
           HOSTILE_PAGE:AddBasicInteractible("k", false, 0, 0, 0, false)
         end)");
  testing::internal::CaptureStdout();
  ScriptManager::instance().Update(0.016f);
  ScriptManager::instance().Update(0.016f);
  const std::string said = testing::internal::GetCapturedStdout();
  lua("ScriptManager.Update = plainUpdate assert(frames == 2)");
  EXPECT_NE(said.find("the 'InteractibleScene' object at argument 1 is gone"), std::string::npos) << said;
  EXPECT_NE(said.find("[string \"plainUpdate = ScriptManager.Update...\"]:4"), std::string::npos) << said;
  EXPECT_EQ(lua_gettop(l), 0);
}

// What a page's script makes is bounded: past the bound each making call
// is refused (nothing made), the first refusal of the page named once. A
// sprite of its own is bounded too by the room in the scene's group.
TEST_F(SceneTest, InteractiblesAScriptMakesAreBoundedPerPage) {
  const struct {
    const char* make;
    const char* said;
  } cases[] = {
      {"self.scene:AddBasicInteractible('k' .. i, false, 0, 0, 0, false)",
       "refused: a page holds at most 1000 interactibles"},
      {"self.scene:CreateDynamicInteractible(0, 'k' .. i, 'plain', false)", "refused: a scene holds at most 63 sprites"},
      {"self.scene:CreateDynamicInteractible(0, 'k', 'plain', false) self.scene:DeleteDynamicInteractible('k')",
       "refused: a page holds at most 1000 interactibles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    InteractibleScene& s = pageWith({"ball"});
    lua(std::string("hooks.OnElementTouched = function(self) for i = 1, 3000 do ") + c.make + " end end");
    testing::internal::CaptureStdout();
    send(IMT_TouchDown, 110, 110);
    send(IMT_TouchUp, 110, 110);
    send(IMT_TouchDown, 110, 110);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_LE(s.GetElementCount(), (int)scriptbox::kPageInteractibleBound);
    EXPECT_LT(flash->GetChildCount(), FlashGroupNode::kMaxChildren);
    EXPECT_EQ(sbtest::count(said, " refused: a "), 1) << said.substr(0, 2000);
    EXPECT_NE(said.find(c.said), std::string::npos) << said.substr(0, 2000);
    EXPECT_NE(said.find("script [string \"hooks.OnElementTouched = function(self) for"), std::string::npos)
        << said.substr(0, 2000);
    scene.reset();
    flash.reset(file->CreateScene("Page"));
    flash->Update(0.0f, true);
  }
}

TEST_F(SceneTest, LuaMemoryStaysFlatOverPageActivations) {
  lua_State* l = L();
  auto visit = [&] {
    auto page = std::make_unique<InteractibleScene>();
    page->SetFlashScene(flash.get());
    page->SetScript("page.lua");
    for (const char* n : {"ball", "plain", "crate"}) page->AddBasicInteractible(n, false, 0, 0, 0, false);
    page->OnPageIntroStart();
    page->ProcessInputs(touch(IMT_TouchDown, 110, 110));
    page->ProcessInputs(touch(IMT_TouchDrag, 120, 110));
    page->ProcessInputs(touch(IMT_TouchUp, 120, 110));
    page.reset();
    lua("log = {}");
    lua_gc(l, LUA_GCCOLLECT, 0);
  };
  for (int i = 0; i < 10; ++i) visit();
  const int before = lua_gc(l, LUA_GCCOUNT, 0);
  for (int i = 0; i < 100; ++i) visit();
  EXPECT_LE(lua_gc(l, LUA_GCCOUNT, 0), before + 1);  // in KiB
}

}  // namespace
