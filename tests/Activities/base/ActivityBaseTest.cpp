// The combined-action gate, the factory's key table and the rig's sequencer.
#include "ActivityRig.h"
#include "Activities/BinaryChoice/BinaryChoice.h"
#include "Activities/EndOfBook/EndOfBook.h"
#include "Activities/ICombinedAction.h"
#include "Activities/Strandfall/Strandfall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A gate that enters state `id` once both halves are marked, then clears the
// entry, as the binary choice does; entering may mark the next state at once.
class Gate : public ICombinedAction<16> {
public:
  std::vector<unsigned> entered;
  int chainFrom = -1;  // entering this state marks state + 1 done at once
  void TryAction(unsigned id) override {
    Check(id);
    if (!Done(id)) return;
    entered.push_back(id);
    if ((int)id == chainFrom) {
      SeqStop(id + 1);
      TransEnd(id + 1);
    }
    ClearAction(id);
  }
  void SetTimer(unsigned id, float t) { mTimer[id] = t; }
};

TEST(CombinedActionTest, EntersAStateOnceBothHalvesAreMarkedAndOnlyOnce) {
  Gate gate;
  gate.SeqStop(3);
  EXPECT_TRUE(gate.entered.empty());
  gate.TransEnd(3);
  EXPECT_EQ(gate.entered, std::vector<unsigned>{3});
  gate.TransEnd(3);  // the entry was cleared: half a mark again
  EXPECT_EQ(gate.entered, std::vector<unsigned>{3});

  // A pending delay holds the state back until it is 0.
  gate.SetTimer(5, 0.25f);
  gate.SeqStop(5);
  gate.TransEnd(5);
  EXPECT_EQ(gate.entered.size(), 1u);
  gate.SetTimer(5, 0.0f);
  gate.TransEnd(5);
  EXPECT_EQ(gate.entered, (std::vector<unsigned>{3, 5}));
}

TEST(CombinedActionTest, AChainOfStatesWalkedInsideOneCallEntersEachOnce) {
  Gate gate;
  gate.chainFrom = 7;
  gate.SeqStop(7);
  gate.TransEnd(7);
  EXPECT_EQ(gate.entered, (std::vector<unsigned>{7, 8}));
  EXPECT_FALSE(gate.Done(7));
  EXPECT_FALSE(gate.Done(8));
}

TEST(CombinedActionDeathTest, AStateIdOutsideTheGateStopsTheProgram) {
  Gate gate;
  EXPECT_DEATH(gate.SeqStop(16), "id >= 0 && id < C");
  EXPECT_DEATH(gate.TransEnd(99), "id >= 0 && id < C");
  EXPECT_DEATH((void)gate.Done(16), "id >= 0 && id < C");
}

TEST(ActivityFactoryTest, KeysOutsideTheTableCreateNothing) {
  ActivityFactory& factory = ActivityFactory::instance();
  for (const char* key : {"", "eat_eob", "EAT_BINARYCHOICE", "eAT_EOB ", "eAT_Invalid", "BC"})
    EXPECT_EQ(factory.Create(key), nullptr) << '"' << key << '"';
  const std::vector<std::string> keys = {"eAT_BinaryChoice", "eAT_ShakeAndDrag", "eAT_DragAndDrop", "eAT_WordBuild",
                                         "eAT_EOB",          "eAT_Marksman",     "eAT_Strandfall",  "eAT_LetterTracing"};
  ASSERT_EQ(ActivityFactory::KeyCount(), (int)keys.size());
  for (int i = 0; i < ActivityFactory::KeyCount(); ++i) EXPECT_EQ(ActivityFactory::KeyAt(i), keys[(size_t)i]);
}

TEST(ActivityFactoryTest, EachBuiltKeyCreatesItsActivity) {
  ActivityFactory& factory = ActivityFactory::instance();
  ActivityBase* bc = factory.Create("eAT_BinaryChoice");
  ActivityBase* eob = factory.Create("eAT_EOB");
  ActivityBase* sf = factory.Create("eAT_Strandfall");
  EXPECT_NE(dynamic_cast<BinaryChoice*>(bc), nullptr);
  EXPECT_NE(dynamic_cast<EndOfBook*>(eob), nullptr);
  EXPECT_NE(dynamic_cast<Strandfall*>(sf), nullptr);
  for (ActivityBase* a : {bc, eob, sf}) {
    EXPECT_FALSE(a->IsFinished());  // a new activity starts clean, not finished
    factory.Destroy(a);
  }
}

// A destroyed activity is told first, then deleted.
class Counted : public ActivityBase {
public:
  explicit Counted(std::vector<std::string>* log) : mLog(log) {}
  ~Counted() override { mLog->push_back("deleted"); }
  void Destroy() override { mLog->push_back("destroy"); }

private:
  std::vector<std::string>* mLog;
};

TEST(ActivityFactoryTest, DestroyCallsDestroyThenDeletes) {
  std::vector<std::string> log;
  ActivityFactory::instance().Destroy(new Counted(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"destroy", "deleted"}));
}

TEST(ActivityBaseTest, DefaultsDoNothingAndNeverFinish) {
  ActivityBase base;
  base.Init(nullptr, nullptr);
  base.Update(0.1f);
  base.PushDown();
  EXPECT_FALSE(base.ProcessInputs(InputMessage::touch(IMT_TouchDown, 0, 1, 1)));
  EXPECT_FALSE(base.IsFinished());
}

// The rig's sequencer: starts, refusals, ends inside the start, stops.
TEST(ActivityRigTest, SequencerReportsWhatTheTestControls) {
  acttest::ActivityRig rig;
  std::vector<std::string> seen;
  ISSndSeqNotifyDelegates notify;
  notify.stateChanged = [&](const ISSequencerStateChanged& c) {
    seen.push_back(std::to_string(c.seqId) + ":" + std::to_string(c.oldState) + ">" + std::to_string(c.newState));
  };
  std::uint32_t id = ActivityCues::kNone;
  EXPECT_EQ(ActivityCues::Play("a", 2, -1, ActivityCues::FlagsFor(-1), notify, id), 0);
  EXPECT_NE(id, ActivityCues::kNone);
  EXPECT_EQ(rig.cues.started.back().package, 4);
  EXPECT_EQ(rig.cues.started.back().flags, 4u);
  EXPECT_TRUE(rig.cues.End("a"));
  EXPECT_EQ(seen, (std::vector<std::string>{"2:0>1", "2:1>0"}));

  rig.cues.refuse.insert("bad");
  std::uint32_t failed = 7;
  EXPECT_LT(ActivityCues::Play("bad", 3, 0, 4, notify, failed), 0);
  EXPECT_EQ(failed, ActivityCues::kNone);
  EXPECT_LT(ActivityCues::Play("", 3, 0, 4, notify, failed), 0);

  rig.cues.endInsideStart.insert("quick");
  std::uint32_t quick = ActivityCues::kNone;
  EXPECT_EQ(ActivityCues::Play("quick", 4, 0, 4, notify, quick), 0);
  EXPECT_EQ(quick, ActivityCues::kNone);  // already over: nothing left to stop
  EXPECT_EQ(seen.back(), "4:1>0");

  // An end inside the start whose callback starts the next cue into the same
  // slot keeps the next cue's id.
  std::uint32_t slot = ActivityCues::kNone;
  ISSndSeqNotifyDelegates chain;
  chain.stateChanged = [&](const ISSequencerStateChanged& c) {
    if (c.newState == 0 && c.seqId == 5) ActivityCues::Play("next", 6, 0, 4, notify, slot);
  };
  ActivityCues::Play("quick", 5, 0, 4, chain, slot);
  ASSERT_NE(slot, ActivityCues::kNone);
  EXPECT_TRUE(rig.cues.IsPlayingByInstId(slot));
  EXPECT_EQ(rig.cues.started.back().name, "next");

  std::uint32_t music = ActivityCues::kNone;
  ActivityCues::Play("tune", 1, 1, ActivityCues::FlagsFor(1), notify, music);
  EXPECT_EQ(rig.cues.started.back().flags, 6u);
  EXPECT_TRUE(rig.cues.IsPlaying("tune"));
  EXPECT_EQ(rig.cues.started.back().type, 1);
  ActivityCues::Stop(music);
  EXPECT_EQ(music, ActivityCues::kNone);
  EXPECT_FALSE(rig.cues.IsPlaying("tune"));
}

}  // namespace
