// The list sequencer: lists played in turn with one callback at the end, and
// single cues played once or looped.
#include "GEBase/MemoryPool.h"
#include "IStage/LLSequencer.h"
#include "SequencerSupport.h"

namespace {

using namespace seqtest;

class Lists : public Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    sound("a.wav", 60);
    package(4, R"(<C Old_Fmt="">
  <Sequence Name="a"><SeqNode Type="Audio" FilePath="a.wav"/></Sequence>
  <Sequence Name="b"><SeqNode Type="Audio" FilePath="a.wav"/></Sequence>
  <Sequence Name="c"><SeqNode Type="Audio" FilePath="a.wav"/></Sequence>
</C>)");
    ISSnd_BindSequenceStopEvent([this](HSEQID s) {
      ended.push_back(s);
      return 0L;
    });
  }
  std::vector<HSEQID> ended;  // seqIds of the cues as they end
};

std::string str(const ISSequencerStateChanged& c) {
  return std::to_string(c.oldState) + ">" + std::to_string(c.newState) + (c.stoppedByCall ? " call" : "");
}

TEST_F(Lists, AListPlaysInTurnAndCallsBackOnItsLastCue) {
  LLSequencer list;
  std::vector<std::string> heard;
  auto cb = [&](const ISSequencerStateChanged& c) { heard.push_back(str(c)); };
  EXPECT_EQ(list.PlayList({"a", "b", "c"}, 4, cb), 0);
  EXPECT_TRUE(list.isPlayingList());
  HSEQ_INSTID first = list.ListInstId();
  run(400);
  EXPECT_EQ(ended, (std::vector<HSEQID>{2, 1, 0}));
  EXPECT_EQ(heard, (std::vector<std::string>{"0>1", "1>0"}));
  EXPECT_GT(list.ListInstId(), first);
  EXPECT_FALSE(list.isPlayingList());

  // A stale continuation (its seqId no longer the names left) starts nothing,
  // and the cues are out of reach of the stop-alls.
  list.PlayList({"a", "b"}, 4, cb);
  HSEQ_INSTID now = list.ListInstId();
  list.PlayNext(ISSequencerStateChanged{0, 1, 0, false});
  EXPECT_EQ(list.ListInstId(), now);
  ISSnd_StopAllSequencer();
  EXPECT_TRUE(list.isPlayingList());
  list.StopAll(false);
  EXPECT_FALSE(list.isPlayingList());

  // An empty list starts nothing and reports what the last request left;
  // an unknown name ends the list there.
  LLSequencer other;
  EXPECT_EQ(other.PlayList({"nope", "a"}, 4, cb), kISSndFail);
  EXPECT_FALSE(other.isPlayingList());
  EXPECT_EQ(other.PlayList({}, 4, cb), kISSndFail);
}

TEST_F(Lists, SingleCuesReplaceEachOtherAndLoopsRestartOnNotifiedStops) {
  LLSequencer single;
  std::vector<std::string> heard;
  auto cb = [&](const ISSequencerStateChanged& c) { heard.push_back(str(c)); };
  EXPECT_EQ(single.PlaySingle("a", 4, cb, false), 0);
  HSEQ_INSTID a = single.SingleInstId();
  // Any new single cue stops the old one silently, the same name included.
  EXPECT_EQ(single.PlaySingle("a", 4, cb, false), 0);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(a));
  EXPECT_EQ(heard, (std::vector<std::string>{"0>1", "0>1"}));
  EXPECT_EQ(single.PlaySingle("b", 4, cb, true), kISSndFail);  // a loop takes no callback
  EXPECT_TRUE(single.isPlayingSingle());                       // and the refusal changes nothing

  EXPECT_EQ(single.PlaySingle("b", 4, nullptr, true), 0);
  HSEQ_INSTID b = single.SingleInstId();
  run(200);  // ends and restarts on its own, several times
  EXPECT_GE(ended.size(), 3u);
  EXPECT_TRUE(single.isPlayingSingle());
  EXPECT_GT(single.SingleInstId(), b);
  b = single.SingleInstId();
  single.StopAll(true);  // a notified stop restarts the loop
  EXPECT_TRUE(single.isPlayingSingle());
  EXPECT_NE(single.SingleInstId(), b);
  single.StopAll(false);
  EXPECT_FALSE(single.isPlayingSingle());
  run(100);
  EXPECT_FALSE(single.isPlayingSingle());
}

TEST_F(Lists, ACueStoppedBeforeItsFirstTickHandsOverToAnotherInstance) {
  FXMemoryPool_Simple& pool = ISSequencer::CuePool();
  const unsigned idle = pool.usedCount();
  // A loop stopped with notice in the frame it started starts again elsewhere,
  // and a silent stop ends it for good.
  LLSequencer single;
  ASSERT_EQ(single.PlaySingle("a", 4, nullptr, true), 0);
  HSEQ_INSTID first = single.SingleInstId();
  single.StopAll(true);
  EXPECT_TRUE(single.isPlayingSingle());
  EXPECT_NE(single.SingleInstId(), first);
  single.StopAll(false);
  run(200);
  EXPECT_FALSE(single.isPlayingSingle());
  EXPECT_EQ(pool.usedCount(), idle);

  // A list stopped with notice before its first tick goes on with its next cue.
  LLSequencer list;
  std::vector<std::string> heard;
  list.PlayList({"a", "b"}, 4, [&](const ISSequencerStateChanged& c) { heard.push_back(str(c)); });
  list.StopPlayList(true);
  EXPECT_TRUE(list.isPlayingList());
  run(200);
  EXPECT_EQ(heard, (std::vector<std::string>{"0>1", "1>0"}));

  // A start notice that stops its own cue and starts another: the new cue
  // keeps its id.
  HSEQ_INSTID next = 0;
  ISSndSeqCallback d;
  d.stateChanged = [&](const ISSequencerStateChanged& c) {
    if (c.newState != 1 || next) return;
    ISSnd_StopSequence(false, 7, 4);
    ISSnd_PlaySequence("b", 8, -1, 4, 0, nullptr, false, nullptr, &next);
  };
  HSEQ_INSTID own = 0;
  ISSnd_PlaySequence("a", 7, -1, 4, 0, nullptr, true, &d, &own);
  ASSERT_GT(next, 0u);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(next));
  EXPECT_NE(own, next);
  run(200);
  EXPECT_EQ(pool.usedCount(), idle);
}

TEST_F(Lists, DestroyingTheObjectStopsItsCues) {
  HSEQ_INSTID list = 0, single = 0;
  {
    LLSequencer seq;
    seq.PlayList({"a", "b"}, 4, nullptr);
    seq.PlaySingle("c", 4, nullptr, true);
    list = seq.ListInstId();
    single = seq.SingleInstId();
    EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(list) && ISSnd_IsSequencePlayingByInstId(single));
  }
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(list));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(single));
  run(200);  // no continuation of the dead object runs
  for (ISSequencer* s : IStage::GSequencer) EXPECT_EQ(s->GetState(), ISSequencer::eSS_Stopped);
}

}  // namespace
