/*
 * Drives a game state's scene stack, and the manager above it, one update at a time and checks the
 * exact order of the callbacks. Scenes and the test state append to one global log, and screen
 * clears are counted through a hook that the fixture installs. A test queues a push or pop, runs
 * an update and compares what was logged meanwhile with the expected sequence. Requests take
 * effect during an update and not in the call that makes them, so a check of their effect needs an
 * update in between.
 */
#include "GEBase/Trace.h"
#include "GeneralLibrary/BaseFramework/IGameManager.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/BaseFramework/ScreenClear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Shared by scenes and states on purpose: the order of calls between different objects is what the
// tests compare.
std::vector<std::string> gLog;
int gClears = 0;
void countClear() { ++gClears; }

// A scene that logs every callback as "<name>.<callback>" and answers as told.
struct LogScene : IScene {
  explicit LogScene(std::string n, bool* deleted = nullptr) : name(std::move(n)), deletedFlag(deleted) {}
  // The flag has to outlive the scene. It shows that a state deleted a scene pushed as owned.
  ~LogScene() override {
    if (deletedFlag) *deletedFlag = true;
  }
  void log(const char* what) { gLog.push_back(name + "." + what); }
  void EnterScene(RDataStreamShell& p) override {
    log("enter");
    enteredSize = p.size;
    // The read is unconditional, also for scenes pushed without a shell, so each enter must hand
    // over at least four readable bytes.
    std::memcpy(&enteredParam, p.data, sizeof(enteredParam));
    if (onEnter) onEnter();
  }
  void SuspendScene() override {
    log("suspend");
    if (onSuspend) onSuspend();
  }
  void ResumeScene() override { log("resume"); }
  void ExitScene() override { log("exit"); }
  void CleanScene() override { log("clean"); }
  bool InputMsgHandler(const InputMessage& msg) override {
    // Input is kept out of gLog so that it cannot disturb the callback sequences. Since a scene
    // that gets a message returns true here, a false from the state means that no scene got it.
    inputs.push_back(msg.type);
    return true;
  }
  bool OnUpdate(float) override {
    log("update");
    // Returning false is how a scene asks to leave; the state then moves it to SCS_TransitionOut.
    return keepRunning;
  }
  bool OnRender() override {
    log("render");
    return drew;
  }
  bool OnProcessTransitionIn(float) override {
    log("in");
    return transitionInDone;
  }
  bool OnProcessTransitionOut(float) override {
    log("out");
    return transitionOutDone;
  }

  std::string name;
  bool* deletedFlag;
  bool keepRunning = true;
  bool drew = true;
  bool transitionInDone = true;
  bool transitionOutDone = true;
  std::uint32_t enteredSize = 0;
  std::uint32_t enteredParam = 0;
  std::vector<int> inputs;
  std::function<void()> onEnter, onSuspend;
};

struct TestState : IGameState {
  TestState() : IGameState(7) {}
  bool OnProcessTransition() override {
    gLog.push_back("state.transition");
    // Counts down before comparing: a start value of 3 gives 2, 1, 0 and so true on the third
    // call, while 1 and 0 both give true on the first.
    return --transitionFrames <= 0;
  }
  void OnEnterState() override { gLog.push_back("state.enter"); }
  void OnExitState() override {
    gLog.push_back("state.exitstate");
    IGameState::OnExitState();
  }
  int transitionFrames = 1;
};

struct Frame : testing::Test {
  void SetUp() override {
    gLog.clear();
    gClears = 0;
    // The hook and the trace level are set through free functions and would outlast the test, so
    // TearDown sets both again.
    setScreenClearFunc(countClear);
    setTraceLevel(1);
  }
  void TearDown() override {
    setScreenClearFunc(nullptr);
    setTraceLevel(0xFFFFFFFFu);
  }
  // Runs the state's update and returns what was logged meanwhile.
  std::vector<std::string> step(IGameState& s) {
    // Cleared first, so the returned copy holds the entries of this one update and can be compared
    // as a whole.
    gLog.clear();
    s.Update(0.016f);
    return gLog;
  }
  using Log = std::vector<std::string>;
};

// Brings a scene on an empty state to running (enter frame, transition frame).
void runToTop(IGameState& s, IScene* scene, bool owned = false) {
  // The stack is empty, so RA_Suspend has no scene to act on. A failing ASSERT leaves only this
  // helper, not the test that called it.
  ASSERT_TRUE(s.PushScene(scene, RA_Suspend, owned));
  s.Update(0.016f);
  s.Update(0.016f);
}

TEST_F(Frame, LaunchedStateEntersNextFrameThenTransitionsBeforeRunning) {
  IGameManager m;
  TestState a;
  // Frame 1 enters the state, frames 2 to 4 run its transition, and frame 5 is the first to update
  // it.
  a.transitionFrames = 3;
  float dt = 0.016f;
  EXPECT_TRUE(m.LaunchGameState(&a));
  EXPECT_EQ(gLog.size(), 0u);
  m.Render();
  EXPECT_EQ(gClears, 1);  // nothing runs yet: cleared

  EXPECT_FALSE(m.Update(dt));  // launch frame: entered, not updated
  EXPECT_EQ(gLog, (Frame::Log{"state.enter"}));
  EXPECT_EQ(m.GetTickState(), IGameManager::TS_Transition);
  EXPECT_FALSE(m.Update(dt));
  EXPECT_FALSE(m.Update(dt));
  EXPECT_EQ(m.GetTickState(), IGameManager::TS_Transition);
  m.Render();
  EXPECT_EQ(gClears, 2);  // still launching: the state does not draw
  EXPECT_FALSE(m.Update(dt));  // third transition frame reports done
  EXPECT_EQ(m.GetTickState(), IGameManager::TS_Running);
  // Reaching TS_Running does not end the launch. Only the next update, the first to return true,
  // clears the launching flag.
  EXPECT_TRUE(m.IsLaunching());
  EXPECT_TRUE(m.Update(dt));
  EXPECT_FALSE(m.IsLaunching());
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "state.transition"), 3);
}

TEST_F(Frame, SecondLaunchIsRefusedWhilePendingAndExitsOldStateOneFrameLate) {
  IGameManager m;
  TestState a, b;
  LogScene sa("a");
  // With 0 the first transition call reports done, so the three updates below are enter,
  // transition and first run.
  a.transitionFrames = 0;
  ASSERT_TRUE(m.LaunchGameState(&a));
  EXPECT_FALSE(m.LaunchGameState(&b));  // the first launch stays pending
  m.Update(0.016f);
  m.Update(0.016f);
  m.Update(0.016f);
  ASSERT_EQ(m.GetCurrentState(), &a);
  // This updates the state directly and bypasses the manager, which is enough to put a scene on
  // its stack.
  runToTop(a, &sa);
  gLog.clear();

  CaptureStdout();
  ASSERT_TRUE(m.LaunchGameState(&b));
  EXPECT_EQ(gLog.size(), 0u);  // nothing happens before the next update
  EXPECT_FALSE(m.Update(0.016f));
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("mCurrentTickState->ExitState"), std::string::npos);
  // One update does the whole change: the old state's scene is left and cleaned, then the old
  // state's own hook runs, then the new state enters. Both states log the same words, so the check
  // of GetCurrentState tells which one is in place.
  EXPECT_EQ(gLog, (Frame::Log{"a.exit", "a.clean", "state.exitstate", "state.enter"}));
  EXPECT_EQ(m.GetCurrentState(), &b);
}

TEST_F(Frame, ManagerGivesInputOnlyToARunningState) {
  struct Recorder : IGameManager {
  } m;
  TestState a;
  a.transitionFrames = 0;
  LogScene scene("s");
  InputMessage msg = InputMessage::make(IMT_KeyPressed, 1, 0);
  EXPECT_FALSE(m.InputMsgHandler(msg));
  m.LaunchGameState(&a);
  m.Update(0.016f);
  m.Update(0.016f);  // transition done
  runToTop(a, &scene);
  // The two updates in runToTop went to the state alone. The manager is still launching and needs
  // this update of its own before it passes input on.
  m.Update(0.016f);  // running
  EXPECT_TRUE(m.InputMsgHandler(msg));
  EXPECT_EQ(scene.inputs, (std::vector<int>{IMT_KeyPressed}));
}

TEST_F(Frame, PushedSceneEntersTransitionsThenUpdates) {
  TestState s;
  LogScene a("a");
  a.transitionInDone = false;
  std::uint32_t param = 0xCAFE;
  WDataStreamShell shell;
  ASSERT_TRUE(s.PushScene(&a, RA_Suspend, false, &shell));
  EXPECT_EQ(shell.size, 24u);
  EXPECT_EQ(shell.position, 0u);
  // The push makes the shell refer to the request's own parameter block, so the caller fills it
  // after the push and before the update that enters the scene.
  std::memcpy(shell.data, &param, sizeof(param));
  EXPECT_EQ(step(s), (Log{"a.enter"}));
  EXPECT_EQ(a.enteredSize, 24u);
  EXPECT_EQ(a.enteredParam, 0xCAFEu);
  EXPECT_EQ(step(s), (Log{"a.in"}));
  a.transitionInDone = true;
  // The frame in which the transition reports done also runs the first update, so no frame is lost
  // between them.
  EXPECT_EQ(step(s), (Log{"a.in", "a.update"}));
  EXPECT_EQ(step(s), (Log{"a.update"}));
}

TEST_F(Frame, TwoPushesInOneFrameLeaveTheFirstOnTopAndBothParameterBlocksIntact) {
  TestState s;
  LogScene a("a"), b("b");
  WDataStreamShell wa, wb;
  ASSERT_TRUE(s.PushScene(&a, RA_Suspend, false, &wa));
  ASSERT_TRUE(s.PushScene(&b, RA_Suspend, false, &wb));
  // Fill the first block after the second push: it must still be the request's.
  std::uint32_t pa = 11, pb = 22;
  std::memcpy(wa.data, &pa, 4);
  std::memcpy(wb.data, &pb, 4);
  EXPECT_EQ(step(s), (Log{"a.enter"}));
  ASSERT_EQ(s.SceneStack().size(), 2u);
  // Index 0 is the bottom of the stack. The second push ends up below the first and stays
  // unentered until it is uncovered.
  EXPECT_EQ(s.SceneStack()[0].scene, &b);
  EXPECT_EQ(s.SceneStack()[0].state, SCS_NotEntered);
  EXPECT_EQ(a.enteredParam, 11u);
  // b enters only once a has left.
  step(s);
  ASSERT_TRUE(s.PopScene(&a));
  // The exit transition finishes at once, so the same update removes a and enters b, whose
  // parameters have been kept since the push.
  EXPECT_EQ(step(s), (Log{"a.out", "a.exit", "b.enter"}));
  EXPECT_EQ(b.enteredParam, 22u);
}

TEST_F(Frame, PushesFromCallbacksAreQueuedOrRefusedWhileRequestsApply) {
  TestState s;
  LogScene a("a"), b("b"), late("late");
  bool refused = false;
  // Runs while the push of b is being applied, when the stack is locked, so the nested push is
  // refused and not queued.
  a.onSuspend = [&] { refused = !s.PushScene(&late, RA_Suspend, false); };
  // EnterScene may push, unlike SuspendScene, but the request is only queued.
  b.onEnter = [&] { EXPECT_TRUE(s.PushScene(&late, RA_UpdateDraw, false)); };
  runToTop(s, &a);
  ASSERT_TRUE(s.PushScene(&b, RA_Suspend, false));
  CaptureStdout();
  step(s);
  std::string out = GetCapturedStdout();
  EXPECT_TRUE(refused);
  EXPECT_NE(out.find("IGameState::PushScene failed : new scene stack is locked!"), std::string::npos);
  // The push from EnterScene waits for the next frame.
  EXPECT_EQ(s.QueuedRequests(), 1u);
  // Nothing is logged for b: RA_UpdateDraw does not suspend it, and its own transition does not
  // run in the frame that enters the new top.
  EXPECT_EQ(step(s), (Log{"late.enter"}));
}

TEST_F(Frame, CoveredSceneActionDecidesUpdateAndRender) {
  // The action is given with the push of the upper scene but decides what happens to the one
  // below. With RA_SuspendDraw, for instance, the lower scene is suspended once, gets no update,
  // is still rendered, and resumes when the top leaves.
  struct Case {
    ReservedAction action;
    bool updated, rendered, suspended;
  } cases[] = {
      {RA_Suspend, false, false, true},
      {RA_Update, true, false, false},
      {RA_SuspendDraw, false, true, true},
      {RA_UpdateDraw, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    TestState s;
    LogScene low("low"), top("top");
    runToTop(s, &low);
    ASSERT_TRUE(s.PushScene(&top, c.action, false));
    // This frame enters the top and suspends the lower scene if the action says so. The steady
    // state is measured two frames later, after the transition.
    Log log = step(s);
    EXPECT_EQ(std::count(log.begin(), log.end(), "low.suspend"), c.suspended ? 1 : 0);
    step(s);  // top transitions in
    log = step(s);
    EXPECT_EQ(std::count(log.begin(), log.end(), "low.update"), c.updated ? 1 : 0);
    gLog.clear();
    s.Render();
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "low.render"), c.rendered ? 1 : 0);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "top.render"), 1);
    // When the top leaves, a suspended scene resumes.
    ASSERT_TRUE(s.PopScene());
    log = step(s);
    EXPECT_EQ(std::count(log.begin(), log.end(), "low.resume"), c.suspended ? 1 : 0);
  }
}

TEST_F(Frame, ReplaceExitsAndDeletesTheOwnedTop) {
  TestState s;
  bool deleted = false;
  // On the heap because the push below passes ownership, and the state deletes the scene.
  LogScene* a = new LogScene("a", &deleted);
  LogScene b("b");
  runToTop(s, a, true);
  ASSERT_TRUE(s.PushScene(&b, RA_Replace, false));
  // A replaced scene gets no exit transition, hence no "a.out". It is deleted within the same
  // update.
  EXPECT_EQ(step(s), (Log{"a.exit", "b.enter"}));
  EXPECT_TRUE(deleted);
  ASSERT_EQ(s.SceneStack().size(), 1u);
  EXPECT_EQ(s.GetCurrentScene(), &b);
}

TEST_F(Frame, UnfinishedExitTransitionFreezesTheWholeState) {
  TestState s;
  LogScene low("low"), top("top"), next("next");
  runToTop(s, &low);
  ASSERT_TRUE(s.PushScene(&top, RA_Update, false));
  step(s);
  step(s);
  top.transitionOutDone = false;
  ASSERT_TRUE(s.PopScene(&top));
  ASSERT_TRUE(s.PushScene(&next, RA_Suspend, false));
  // Although RA_Update lets the lower scene run under the top, it gets no update while the top is
  // leaving, and the push of next is held back too.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(s), (Log{"top.out"}));
  EXPECT_EQ(s.QueuedRequests(), 1u);
  top.transitionOutDone = true;
  // The lower scene kept running under the leaving top, so the new one suspends it.
  EXPECT_EQ(step(s), (Log{"top.out", "top.exit", "low.suspend", "next.enter"}));
}

TEST_F(Frame, LowerSceneAskingToLeaveWaitsUntilItIsOnTop) {
  TestState s;
  LogScene low("low"), top("top");
  runToTop(s, &low);
  ASSERT_TRUE(s.PushScene(&top, RA_Update, false));
  step(s);
  step(s);
  // The next OnUpdate returns false, which marks the scene as leaving although another one still
  // covers it.
  low.keepRunning = false;
  Log log = step(s);
  EXPECT_EQ(s.SceneStack()[0].state, SCS_TransitionOut);
  log = step(s);
  EXPECT_EQ(std::count(log.begin(), log.end(), "low.out"), 0);  // not on top: no transition
  ASSERT_TRUE(s.PopScene(&top));
  // The top leaves, then the lower one finishes its exit in the same frame.
  EXPECT_EQ(step(s), (Log{"top.out", "top.exit", "low.out", "low.exit"}));
  EXPECT_EQ(s.SceneStack().size(), 0u);
}

TEST_F(Frame, InputIsSwallowedWhileRequestsAreQueued) {
  TestState s;
  LogScene a("a"), b("b");
  InputMessage msg = InputMessage::make(IMT_KeyPressed, 1, 0);
  EXPECT_FALSE(s.InputMsgHandler(msg));  // empty stack
  ASSERT_TRUE(s.PushScene(&a, RA_Suspend, false));
  EXPECT_TRUE(s.InputMsgHandler(msg));  // swallowed, not delivered
  step(s);
  EXPECT_FALSE(s.InputMsgHandler(msg));  // entering, not running
  step(s);
  EXPECT_TRUE(s.InputMsgHandler(msg));
  ASSERT_TRUE(s.PushScene(&b, RA_Suspend, false));
  // The message is reported as handled but goes to no scene, so the count below stays at the one
  // delivered before the second push.
  EXPECT_TRUE(s.InputMsgHandler(msg));
  EXPECT_EQ(a.inputs.size(), 1u);
}

TEST_F(Frame, PopMisuseIsRefused) {
  TestState s;
  LogScene a("a"), b("b");
  CaptureStdout();
  EXPECT_FALSE(s.PopScene());
  EXPECT_FALSE(s.PopAll());
  EXPECT_FALSE(s.PushScene(static_cast<IScene*>(nullptr), RA_Suspend, false));
  runToTop(s, &a);
  EXPECT_FALSE(s.PopScene(&b));
  ASSERT_TRUE(s.PopScene(&a));
  // The pop above has only marked the scene; no update has removed it yet. A second pop finds no
  // scene that is not already leaving.
  EXPECT_FALSE(s.PopScene());  // already leaving: nothing poppable
  std::string out = GetCapturedStdout();
  for (const char* text : {"scene stack is empty!", "new scene is NULL!",
                           "caller is not equal to the top stack scene!", "not found!"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
}

TEST_F(Frame, EventStackHoldsTwentyAndIsSharedByStates) {
  TestState s;
  IGameState::StateEvent e{{1, 2, 3}};
  LogScene a("a");
  // Pushes go on succeeding when the event stack is full. Events 0 to 19 are kept and 20 to 24 are
  // dropped, so the top one holds 19.
  for (unsigned i = 0; i < 25; ++i) {
    e.words[0] = i;
    ASSERT_TRUE(s.PushScene(&a, RA_Suspend, false, nullptr, &e));
  }
  EXPECT_EQ(IGameState::EventCount(), 20u);
  IGameState::StateEvent top{};
  // False copies the top event and leaves it in place, while the null form below removes it
  // without copying.
  EXPECT_TRUE(IGameState::PopEvent(top, false));
  EXPECT_EQ(top.words[0], 19u);
  EXPECT_EQ(IGameState::EventCount(), 20u);
  EXPECT_TRUE(IGameState::PopEvent(nullptr));
  EXPECT_EQ(IGameState::EventCount(), 19u);
  // Entering a state empties the shared event stack.
  s.EnterState();
  EXPECT_EQ(IGameState::EventCount(), 0u);
  EXPECT_FALSE(IGameState::PopEvent(nullptr));
}

TEST_F(Frame, ExitStateLeavesEveryEntryAndDeletesOwnedScenes) {
  TestState s;
  bool deletedA = false, deletedQ = false;
  LogScene* a = new LogScene("a", &deletedA);
  LogScene* q = new LogScene("q", &deletedQ);
  LogScene low("low");
  runToTop(s, &low);
  ASSERT_TRUE(s.PushScene(a, RA_Suspend, true));
  step(s);
  // No update follows, so this scene is still a queued request when the state exits.
  ASSERT_TRUE(s.PushScene(q, RA_Suspend, true));
  gLog.clear();
  s.ExitState();
  // The queued scene never entered: no ExitScene for it.
  EXPECT_EQ(gLog, (Log{"low.exit", "low.clean", "a.exit", "a.clean", "q.clean", "state.exitstate"}));
  EXPECT_TRUE(deletedA);
  EXPECT_TRUE(deletedQ);
  EXPECT_TRUE(s.IsExiting());
  EXPECT_EQ(s.GetCurrentScene(), nullptr);
}

TEST_F(Frame, RenderClearsOnlyWhenNothingWasDrawn) {
  TestState s;
  s.Render();
  EXPECT_EQ(gClears, 1);  // empty stack
  LogScene a("a");
  runToTop(s, &a);
  s.Render();
  EXPECT_EQ(gClears, 1);
  // The scene is still called but reports that it drew nothing, which counts the same as an empty
  // stack.
  a.drew = false;
  s.Render();
  EXPECT_EQ(gClears, 2);
}

}  // namespace
