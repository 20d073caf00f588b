// Letter tracing on the tracing stage, driven by scripted touches: good
// strokes, bad tries (the fifth gives a stroke up), finished letters, the
// outro and the exit, with the cues and signals in their order; the state
// machine's timing on its own; the slots the page calls.
#include "../../IStage/tracing/TracingFixture.h"

#include "ActivityCurriculumFixtures.h"
#include "ActivityRig.h"
#include "Activities/LetterTracing/LetterTracing.h"
#include "Activities/LetterTracing/LetterTracingStates.h"

#include <algorithm>

namespace {

using booktest::El;
using booktest::textEl;
using Strings = std::vector<std::string>;
// The "level mastered" badge.
constexpr int kLevelBadge = 19;

// A two-stroke letter "CAPA" (the stage fixture's letter) per entry of ids.
std::string letterBook(const std::vector<std::string>& letters, bool music = true) {
  // The text of each element is the name of a cue. The tests end and look up cues by these names,
  // so renaming one here breaks the expected cue lists below.
  El root("Activity");
  root.c(textEl("Intro_SFX", "isfx")).c(textEl("Intro_Prompt", "iprompt")).c(textEl("Trace_SFX", "trace"));
  root.c(El("LevelPrompt").a("Level", "1").a("Prompt", "lp1"));
  root.c(textEl("EndCompose_1", "end1")).c(El("EndCompose_2").c(textEl("Seq", "e1")));
  root.c(textEl("Outro_Complete", "bye"));
  if (music) root.c(textEl("Music", "tune"));
  // Numbers the letters from 1, so the first entry asks with "ask1" and closes with "done1". Two
  // equal letters, as in {"CAPA", "CAPA"}, can then be told apart by their prompts.
  int id = 1;
  for (const std::string& letter : letters) {
    El e("Letter");
    e.a("ID", letter).a("Prompt", "ask" + std::to_string(id)).a("Correct_Prompt", "done" + std::to_string(id));
    e.a("Level", "1").a("Round", "1").a("LevelingId", std::to_string(id));
    // A "SPACE" entry gets no strokes at all, which is what makes it the free-drawing page of the
    // test further down.
    if (letter != "SPACE")
      for (int s = 1; s <= 2; ++s)
        e.c(El("Stroke").a("Prompt", "stroke" + std::to_string(s)).a("CA_SFX", "ca" + std::to_string(s))
                .a("WA_SFX", "wa").a("WA_OL", "ol").a("WA_LU", "lu"));
    root.c(std::move(e));
    ++id;
  }
  return root.document();
}

// Fixture that builds a curriculum from letterBook, creates the activity through its factory and
// records the tracing signals as strings. A test calls start first, since the other helpers
// dereference activity without a check; then usually toGamePlay, then readyFor before each stroke
// it touches.
class LetterTracingTest : public tracingtest::TracingTest {
protected:
  void SetUp() override {
    tracingtest::TracingTest::SetUp();
    stage.reset();  // the activity makes its own
  }
  void TearDown() override {
    // The activity came from the factory and goes back to it. This happens before the base class
    // tears down and before the members are destroyed, so the scene and curriculum handed to Init
    // are still there.
    if (activity) ActivityFactory::instance().Destroy(activity);
    tracingtest::TracingTest::TearDown();
  }
  void start(const std::vector<std::string>& letters, bool music = true) {
    // Replaces the curriculum of an earlier start. The activity holds a raw pointer to it, so an
    // earlier activity has to be destroyed before start is called again.
    curriculum = acttest::loadCurriculum<Curricular_LetterTracing>(rig.dir, letterBook(letters, music));
    ASSERT_NE(curriculum, nullptr);
    activity = dynamic_cast<LetterTracing*>(ActivityFactory::instance().Create("eAT_LetterTracing"));
    ASSERT_NE(activity, nullptr);
    activity->Init(scene, curriculum.get());
    IStage::ISTracing* t = activity->Tracing();
    ASSERT_NE(t, nullptr);
    // The recorders are connected after Init, so a signal raised during Init would not appear in
    // the list.
    t->sigTraceBegin.connect([this] { signals.push_back("begin"); });
    t->sigOutSide.connect([this] { signals.push_back("outside"); });
    t->sigLiftUp.connect([this] { signals.push_back("lift"); });
    t->sigStrokeFinish.connect([this] { signals.push_back("stroke"); });
    t->sigLetterFinish.connect([this] { signals.push_back("letter"); });
    // The flag is written as its number, giving entries such as "anim0", "anim6" and "anim1" in
    // the expected order.
    t->sigAnimEnd.connect([this](IStage::ISTracing::TracingAnimFlag f) { signals.push_back("anim" + std::to_string(f)); });
  }
  void frame(float dt = 0.1f) {
    // A finished activity gets no more updates, so a loop in until may run on past the exit
    // without touching it.
    if (activity->IsFinished()) return;
    activity->Update(dt);
    scene->Update(dt, false);
  }
  template <class P>
  bool until(P pred, int limit = 200) {
    // The predicate is tested before each frame, so nothing advances when it already holds. With
    // the default limit and step this covers 200 frames of 0.1, or 20 seconds of activity time,
    // and the predicate is tested once more for the result.
    for (int i = 0; i < limit && !pred(); ++i) frame();
    return pred();
  }
  int state() const {
    auto* s = activity->Machine().GetCurState();
    // Yields -1 when the machine has no current state, which is the case after onExit.
    return s ? (int)s->GetStateId() : -1;
  }
  // Fetches the state by id, whether or not it is the current one. The cast is unchecked and
  // relies on the machine holding an ST_GamePlay under that id.
  ST_GamePlay* gameplay() { return static_cast<ST_GamePlay*>(activity->Machine().GetState(LT_GamePlay)); }
  // One input frame: the finger at (x, y) of the letter.
  void touchAt(float x, float y, bool down) {
    TouchScreen& t = InputManager::instance().touchScreen();
    // The position travels through the touch screen, not the message, whose coordinates stay 0.
    // The data must therefore be set and updated before ProcessInputs is called.
    t.setTpData(TPData{(int)(tracingtest::kLetterX + x), (int)(tracingtest::kLetterY + y), down});
    t.update();
    // A finger that is down is sent as a drag even on its first contact, so a stroke begins here
    // without a separate touch-down message.
    EXPECT_TRUE(activity->ProcessInputs(InputMessage::touch(down ? IMT_TouchDrag : IMT_TouchUp, 0, 0, 0)));
  }
  void slide(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // Keeps neighbouring touches less than 4 units apart. From (10, 50) to (90, 50) the length is
    // 80, so there are 80 / 4 + 1 = 21 steps and 22 touches, both ends included. The added 1 also
    // prevents a division by zero when the ends coincide.
    const int steps = (int)(std::sqrt(dx * dx + dy * dy) / 4) + 1;
    for (int i = 0; i <= steps; ++i) touchAt(ax + dx * i / steps, ay + dy * i / steps, true);
  }
  // The stroke traced from end to end (stroke 1 across, stroke 2 down).
  void traceStroke(int stroke) {
    if (stroke == 1)
      slide(10, 50, 90, 50);
    else
      slide(50, 10, 50, 90);
    // Lifts the finger at the letter's origin, away from the stroke. After a completed stroke this
    // adds no "lift" signal, as the signal list of the first test shows.
    touchAt(0, 0, false);
  }
  // A start on the stroke, then off it.
  void departFrom(int stroke) {
    // The comma keeps both calls in the one branch. The finger follows the stroke for 20 units,
    // then jumps to y = 120, which is 70 away from the line at y = 50.
    if (stroke == 1)
      slide(10, 50, 30, 50), touchAt(30, 120, true);
    else
      slide(50, 10, 50, 30), touchAt(120, 30, true);
    // This lift does not count as a second bad try: the table below expects one departure to give
    // one "ol" and no "lu".
    touchAt(0, 0, false);
  }
  void liftOn(int stroke) {
    // Covers 20 of the stroke's 80 units, so the lift that follows comes well before the end and
    // counts as a bad try.
    if (stroke == 1)
      slide(10, 50, 30, 50);
    else
      slide(50, 10, 50, 30);
    touchAt(0, 0, false);
  }
  // Runs to the prompt of that stroke, then ends it: tracing is open.
  void readyFor(const std::string& prompt) {
    ASSERT_TRUE(until([&] { return rig.cues.IsPlaying(prompt); })) << prompt;
    rig.cues.End(prompt);
    // Input opens on the update after the prompt's end, so this frame has to run before the check.
    frame();
    ASSERT_TRUE(activity->Tracing()->m_inputEnabled) << prompt;
  }
  // Past the intro list and the letter's prompt.
  void toGamePlay() {
    ASSERT_TRUE(until([&] { return rig.cues.IsPlaying("isfx"); }));
    // Ending one cue starts the next within the same call, so the three can be ended without a
    // frame between them, provided the order is that of the list.
    rig.cues.End("isfx");
    rig.cues.End("iprompt");
    rig.cues.End("lp1");
    ASSERT_TRUE(until([&] { return state() == LT_Prompt; }));
    // Read from the question instead of written as "ask1", so the helper works for whichever
    // letter is asked first.
    const std::string ask = activity->Question().mLetterPrompt;
    ASSERT_TRUE(rig.cues.IsPlaying(ask));
    rig.cues.End(ask);
    ASSERT_TRUE(until([&] { return state() == LT_GamePlay; }));
  }
  // The closing prompt of the letter being traced.
  std::string done() const { return activity->Question().mCorrectPrompt; }
  std::vector<int> answers() const {
    std::vector<int> out;
    // Keeps the records that start with "question " and skips others such as "exit". The prefix is
    // 9 characters long, so "question 2" gives the number 2.
    for (const std::string& r : rig.curricula.log.records)
      if (r.rfind("question ", 0) == 0) out.push_back(std::stoi(r.substr(9)));
    return out;
  }
  std::vector<std::string> startedSince(size_t from) const {
    Strings names = rig.cues.StartedNames();
    // The start is clamped to the list's length, so an index past the end gives an empty list
    // instead of an invalid iterator.
    return Strings(names.begin() + (std::ptrdiff_t)std::min(from, names.size()), names.end());
  }

  acttest::ActivityRig rig;
  std::unique_ptr<Curricular_LetterTracing> curriculum;
  LetterTracing* activity = nullptr;
  Strings signals;
};

TEST_F(LetterTracingTest, ALetterTracedWithGoodStrokesThenTheOutroAndTheExit) {
  start({"CAPA"});
  EXPECT_EQ(rig.cues.StartedNames(), Strings{"tune"});
  EXPECT_FALSE(rig.button("Restart").visible);
  frame();
  // The first update enters the intro: its list plays one cue after another.
  EXPECT_EQ(state(), LT_Intro);
  EXPECT_TRUE(rig.cues.IsPlaying("isfx"));
  rig.cues.End("isfx");
  EXPECT_TRUE(rig.cues.IsPlaying("iprompt"));
  rig.cues.End("iprompt");
  ASSERT_TRUE(rig.cues.IsPlaying("lp1"));
  rig.cues.End("lp1");
  frame();
  EXPECT_EQ(state(), LT_Intro) << "the switch comes one update after the request";
  frame();
  EXPECT_EQ(state(), LT_Prompt);
  EXPECT_TRUE(rig.cues.IsPlaying("ask1"));
  rig.cues.End("ask1");
  // One update makes the request and the next carries out the switch, so two frames are needed to
  // reach the tracing state.
  frame();
  frame();
  ASSERT_EQ(state(), LT_GamePlay);

  // Taken before the first stroke prompt starts, so that the list compared below begins with
  // "stroke1".
  size_t from = rig.cues.started.size();
  readyFor("stroke1");
  traceStroke(1);
  readyFor("stroke2");
  traceStroke(2);
  ASSERT_TRUE(until([&] { return rig.cues.IsPlaying("done1"); }));
  EXPECT_EQ(startedSince(from), (Strings{"stroke1", "trace", "ca1", "stroke2", "trace", "ca2", "done1"}));
  // Each finished stroke is followed by its own animation end: "anim6" between the strokes and
  // "anim1" after the last one, which comes before "letter".
  EXPECT_EQ(signals, (Strings{"anim0", "begin", "stroke", "anim6", "begin", "stroke", "anim1", "letter"}));
  EXPECT_EQ(answers(), std::vector<int>{0});  // the log's "right"
  EXPECT_EQ(gameplay()->Phase(), 1);

  // The closing prompt ends: the round is over, the outro follows.
  rig.cues.End("done1");
  ASSERT_TRUE(until([&] { return state() == LT_Outro; }));
  ASSERT_TRUE(rig.cues.IsPlaying("end1"));
  EXPECT_EQ(rig.cues.Find("end1")->type, 2);
  auto* outro = static_cast<ST_Outro*>(activity->Machine().GetState(LT_Outro));
  // The queue still lists "end1" while that cue is playing, so this is the whole closing sequence
  // and not just what remains of it.
  EXPECT_EQ(outro->Queued(), (std::deque<std::string>{"end1", "e1", "bye"}));
  rig.cues.End("end1");
  frame();
  EXPECT_TRUE(rig.cues.IsPlaying("e1"));
  rig.cues.End("e1");
  frame();
  rig.cues.End("bye");
  // The level is all right: the curriculum raises the level badge once.
  EXPECT_EQ(rig.curricula.engine.count(kLevelBadge), 1);
  // The closing delay runs out before the exit.
  frame();
  frame();
  EXPECT_EQ(state(), LT_Outro);
  // The limit of 20 frames bounds the closing delay to about 2 more seconds; the two frames above
  // show that the exit is not immediate.
  ASSERT_TRUE(until([&] { return activity->IsFinished(); }, 20));
  EXPECT_EQ(state(), LT_Exit);
  EXPECT_FALSE(rig.cues.IsPlaying("tune"));
  EXPECT_EQ(rig.curricula.engine.count(kLevelBadge), 1);
  EXPECT_EQ(std::count(rig.curricula.log.records.begin(), rig.curricula.log.records.end(), "exit"), 1);
}

TEST_F(LetterTracingTest, BadTriesAndTheFifthGivesTheStrokeUp) {
  // One row per mix of bad tries. A departure plays "ol" and a lift plays "lu", and either kind
  // also plays "wa", so 3 departures and 2 lifts give 3, 2 and 5. In that last row the stroke is
  // given up, so "ca1" is not heard.
  struct Case {
    const char* name;
    int departures, lifts;  // on stroke 1
    int answer;             // the log's kind: 0 right, 2 wrong
    int outline, lift, general, success1;
  } cases[] = {
      {"one departure is allowed", 1, 0, 0, 1, 0, 1, 1},
      {"two lifts", 0, 2, 2, 0, 2, 2, 1},
      {"fifth bad try", 3, 2, 2, 3, 2, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // start overwrites both the activity pointer and the curriculum, so the previous case's
    // activity is destroyed here; TearDown sees just the last one.
    if (activity) ActivityFactory::instance().Destroy(activity);
    activity = nullptr;
    // The rig is shared by the cases, so the log is emptied for each. The list of started cues is
    // not, which is why the counts below start from an index.
    rig.curricula.log.records.clear();
    signals.clear();
    start({"CAPA", "CAPA"});
    toGamePlay();
    readyFor("stroke1");
    const size_t from = rig.cues.started.size();
    for (int i = 0; i < c.departures; ++i) departFrom(1), frame();
    for (int i = 0; i < c.lifts; ++i) liftOn(1), frame();
    // After the fifth bad try the stroke is closed and the activity moves on by itself, so it is
    // traced just in the other cases.
    if (c.success1) traceStroke(1);
    readyFor("stroke2");
    traceStroke(2);
    // Copied now, because Question() returns the next letter's data once the round moves on.
    const std::string closing = done(), first = activity->Question().mLetterPrompt;
    ASSERT_TRUE(until([&] { return rig.cues.IsPlaying(closing); }));
    const Strings started = startedSince(from);
    EXPECT_EQ(std::count(started.begin(), started.end(), "ol"), c.outline);
    EXPECT_EQ(std::count(started.begin(), started.end(), "lu"), c.lift);
    EXPECT_EQ(std::count(started.begin(), started.end(), "wa"), c.general);
    EXPECT_EQ(std::count(started.begin(), started.end(), "ca1"), c.success1);
    EXPECT_EQ(answers(), std::vector<int>{c.answer});
    // The next letter of the round follows its closing prompt.
    rig.cues.End(closing);
    ASSERT_TRUE(until([&] { return state() == LT_Prompt; }));
    EXPECT_NE(activity->Question().mLetterPrompt, first);
    EXPECT_TRUE(rig.cues.IsPlaying(activity->Question().mLetterPrompt));
  }
}

TEST_F(LetterTracingTest, FiveBadTriesOnTheLastStrokeFinishTheLetterAtOnce) {
  start({"CAPA"});
  toGamePlay();
  readyFor("stroke1");
  traceStroke(1);
  readyFor("stroke2");
  const size_t from = rig.cues.started.size();
  // No frame runs between the tries, so the fifth one must finish the letter from inside the touch
  // handling, not in a later update.
  for (int i = 0; i < 5; ++i) departFrom(2);
  // Giving the stroke up raises neither "stroke" nor "letter"; the last signal is still the
  // departure itself.
  EXPECT_EQ(signals.back(), "outside");
  EXPECT_EQ(gameplay()->Phase(), 1) << "the letter is finished";
  EXPECT_EQ(answers(), std::vector<int>{2});
  EXPECT_FALSE(activity->Tracing()->m_inputEnabled);
  // A copy of the names up to this point, so ending "ol" below cannot change the counts taken from
  // it.
  const Strings started = startedSince(from);
  EXPECT_EQ(std::count(started.begin(), started.end(), "done1"), 0) << "no closing prompt";
  rig.cues.End("ol");
  EXPECT_EQ(std::count(started.begin(), started.end(), "wa"), 5);
  // Nothing plays on: the outro follows.
  ASSERT_TRUE(until([&] { return state() == LT_Outro; }, 10));
  EXPECT_FALSE(rig.cues.IsPlaying("end1")) << "a round with a wrong letter skips the sentence";
  EXPECT_TRUE(rig.cues.IsPlaying("bye"));
}

TEST_F(LetterTracingTest, ATouchWhileTheStrokePromptPlaysIsIgnored) {
  start({"CAPA"});
  toGamePlay();
  ASSERT_TRUE(until([&] { return rig.cues.IsPlaying("stroke1"); }));
  slide(10, 50, 90, 50);
  touchAt(0, 0, false);
  EXPECT_TRUE(std::find(signals.begin(), signals.end(), "begin") == signals.end());
  EXPECT_EQ(gameplay()->StrokeIndex(), 0);
}

TEST_F(LetterTracingTest, RestartReplaysThePromptAndTheDemonstration) {
  start({"CAPA"});
  toGamePlay();
  readyFor("stroke1");
  // Leaves a stroke half traced with the finger still down, so the restart happens in the middle
  // of a try.
  slide(10, 50, 40, 50);
  const size_t from = rig.cues.started.size();
  acttest::RigButton& restart = rig.button("Restart");
  activity->Restart();
  EXPECT_EQ(startedSince(from), Strings{"ask1"});
  EXPECT_TRUE(activity->Tracing()->IsTutorialRunning());
  EXPECT_FALSE(restart.visible) << "hidden until the demonstration ends";
  ASSERT_TRUE(until([&] { return !activity->Tracing()->IsTutorialRunning(); }));
  EXPECT_TRUE(restart.visible);
}

TEST_F(LetterTracingTest, MusicIsRestartedBeforeTheMachineRuns) {
  start({"CAPA"});
  frame();
  // Ending the music does not start it again at once: the count is still 1 afterwards and rises to
  // 2 on the next update.
  ASSERT_TRUE(rig.cues.End("tune"));
  EXPECT_EQ(rig.cues.Requests("tune"), 1);
  frame();
  EXPECT_EQ(rig.cues.Requests("tune"), 2);
  EXPECT_EQ(rig.cues.Find("tune")->type, 1);

  // Every message is taken, touch or not; without a restart button the
  // stage's request to show it does nothing.
  EXPECT_TRUE(activity->ProcessInputs(InputMessage::make(IMT_KeyPressed, 1, 0)));
  rig.host.uiPageShown = false;
  // Entering again while the page is not shown leaves the activity without its button, so the last
  // change recorded for it remains a hide.
  activity->onEnter();
  activity->ShowRestart(true);
  EXPECT_TRUE(rig.button("Restart").changes.back() == false);
}

TEST_F(LetterTracingTest, AFreeDrawingPageIsAnsweredByLiftingTheFinger) {
  start({"SPACE"});
  toGamePlay();
  // The opening animation ends without a letter: no stroke prompt.
  frame();
  frame();
  EXPECT_FALSE(rig.cues.IsPlaying("stroke1"));
  ASSERT_TRUE(until([&] { return activity->Tracing()->m_inputEnabled; }));
  touchAt(100, 100, true);
  touchAt(120, 100, true);
  // The lift itself records the answer, and it counts as right whatever was drawn.
  touchAt(0, 0, false);
  EXPECT_EQ(answers(), std::vector<int>{0});
  EXPECT_EQ(state(), LT_GamePlay) << "nothing moves a free-drawing page on";

  // The exit button: the round is over, so its closing cue plays as a
  // managed cue of tag 7, and the run ends.
  activity->PushDown();
  EXPECT_TRUE(activity->IsFinished());
  const acttest::FakeCue* bye = rig.cues.Find("bye");
  ASSERT_NE(bye, nullptr);
  EXPECT_EQ(bye->tag, 7u);
  EXPECT_EQ(bye->type, -1);
  EXPECT_EQ(bye->package, 4);
  // Tests the single bit, so other flags on the cue do not matter here.
  EXPECT_NE(bye->flags & 4u, 0u);
  EXPECT_EQ(rig.curricula.log.records.back(), "exit");
}

TEST_F(LetterTracingTest, ALetterPageLeftByTheExitButtonOnlyClosesDown) {
  start({"CAPA"});
  toGamePlay();
  readyFor("stroke1");
  // Calls the handler directly on a page that has strokes, to show that the lift alone records no
  // answer there.
  activity->onLiftUp();
  EXPECT_TRUE(answers().empty()) << "lifting answers only free-drawing pages";
  activity->PushDown();
  EXPECT_TRUE(activity->IsFinished());
  // The letter was not finished, so the round is not over and the closing cue is not requested,
  // unlike on the free-drawing page above.
  EXPECT_EQ(rig.cues.Find("bye"), nullptr);
  EXPECT_TRUE(rig.cues.Playing().empty());
  EXPECT_EQ(activity->Tracing()->GetLetter(), nullptr);
}

TEST_F(LetterTracingTest, NoTracingHandlerRunsOnceTheActivityHasLeftItsStates) {
  start({"CAPA"});
  toGamePlay();
  readyFor("stroke1");
  activity->onExit();
  EXPECT_EQ(activity->Machine().GetCurState(), nullptr);
  const size_t from = rig.cues.started.size();
  // Raised by hand after onExit: the tracing stage still exists, and its signals must neither
  // start a cue nor record an answer when there is no current state.
  activity->Tracing()->sigOutSide.emit();
  activity->Tracing()->sigLetterFinish.emit();
  EXPECT_TRUE(startedSince(from).empty());
  EXPECT_TRUE(answers().empty());
}

// ---- the machine on its own ------------------------------------------------------

enum class Toy { A, B, C };
// An empty type that just fills the machine's owner parameter.
struct ToyOwner {};
using ToyMachine = tFSMachine<Toy, float, ToyOwner>;

// A state that writes each callback and its id to a log, with A as 0 and B as 1. The log is shared
// by reference, so calls on different states appear in their true order.
struct ToyState : tFSMState<Toy, float, ToyOwner> {
  ToyState(Toy id, ToyMachine* m, std::vector<std::string>& log) : tFSMState(id, m), log(log) {}
  void onEnter() override { log.push_back("enter" + std::to_string((int)mStateId)); }
  void onExit() override { log.push_back("exit" + std::to_string((int)mStateId)); }
  void onUpdate(const float&) override { log.push_back("update" + std::to_string((int)mStateId)); }
  Toy checkTrans_impl() const override {
    log.push_back("check" + std::to_string((int)mStateId));
    return next;
  }
  std::vector<std::string>& log;
  // Returned by each transition check, so a test must set it before the first tick and may change
  // it between ticks.
  Toy next;
};

TEST(LetterTracingMachine, SwitchesOneTickAfterTheRequestAndIgnoresUnknownIds) {
  Strings log;
  ToyMachine m;
  auto* a = new ToyState(Toy::A, &m, log);
  auto* b = new ToyState(Toy::B, &m, log);
  a->next = Toy::C;  // not held: stays
  // Returning its own id means the state stays where it is.
  b->next = Toy::B;
  ASSERT_TRUE(m.AddState(a));
  ASSERT_TRUE(m.AddState(b));
  EXPECT_FALSE(m.AddState(new ToyState(Toy::A, &m, log))) << "a second state of an id is dropped";
  m.SetInitState(Toy::A);
  m.Tick(0.1f);
  // The first tick enters the initial state and then updates and checks it within the same tick;
  // SetInitState alone logs nothing.
  EXPECT_EQ(log, (Strings{"enter0", "update0", "check0"}));
  log.clear();
  m.Tick(0.1f);
  EXPECT_EQ(log, (Strings{"update0", "check0"}));
  a->next = Toy::B;
  log.clear();
  m.Tick(0.1f);
  EXPECT_EQ(m.GetCurState(), a);
  // The log was not cleared between these two ticks. The first logs "update0" and "check0", where
  // B is requested; the second leaves A and enters B before updating it, so A gets no further
  // update.
  m.Tick(0.1f);
  EXPECT_EQ(log, (Strings{"update0", "check0", "exit0", "enter1", "update1", "check1"}));
  EXPECT_EQ(m.GetPrevState(), a);
}

}  // namespace
