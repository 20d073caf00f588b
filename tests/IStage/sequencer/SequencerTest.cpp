// Cues played node by node on the real sound engine: order and timing of
// events, flags, the instance limit, the node pool, and callbacks that stop,
// pause or start cues.
#include "GEBase/MemoryPool.h"
#include "SequencerSupport.h"
#include "support/TestSupport.h"

#include <functional>

namespace {

using namespace seqtest;

class Cues : public Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    sound("a.wav", 100);
    sound("Word.OgG", 100);
    package(0, R"(<?xml version="1.0"?>
<Cues Old_Fmt="">
  <Sequence Name="one"><SeqNode Type="Audio" FilePath="a.wav" Volume="100"/></Sequence>
  <Sequence Name="two">
    <SeqNode Type="Audio" FilePath="a.wav" Volume="100"/>
    <SeqNode Type="Audio" FilePath="Word.OgG" Volume="100"/>
  </Sequence>
  <Sequence Name="speech"><SeqNode Type="Audio" FilePath="Word.OgG" Volume="100"/></Sequence>
  <Sequence Name="timed">
    <SeqNode Type="Wait" Wait="0"/>
    <SeqNode Type="Wait" Wait="250"/>
    <SeqNode Type="Signal" Signal="2"/>
  </Sequence>
  <Sequence Name="missing"><SeqNode Type="Audio" FilePath="none.wav"/><SeqNode Type="Signal" Signal="9"/></Sequence>
</Cues>)");
    package(4, R"(<?xml version="1.0"?>
<Cues Old_Fmt="">
  <Sequence Name="timed"><SeqNode Type="Wait" Wait="300"/><SeqNode Type="Signal" Signal="2"/></Sequence>
</Cues>)");
    package(3, R"(<?xml version="1.0"?>
<Words SISIData="1">
  <Sequence Name="SISI_cat" Text="cat"><Sound FilePath="Word.OgG" Highlight="0,3" SubId="c1"/></Sequence>
</Words>)");
  }
  HSEQ_INSTID play(const char* name, Heard& heard, int package = 0, std::uint32_t flags = 4, int type = -1,
                   HSEQID seqId = 5) {
    ISSndSeqCallback d = heard.delegates();
    HSEQ_INSTID id = 0;
    ISSnd_PlaySequence(name, seqId, type, package, flags, nullptr, true, &d, &id);
    return id;
  }
};

TEST_F(Cues, OneSoundFromStartToTheFreeInstance) {
  std::vector<std::string> stops;
  ISSnd_BindSequenceStopEvent([&](HSEQID s) {
    stops.push_back("stop " + std::to_string(s));
    return 0L;
  });
  Heard h;
  ISSndSeqCallback d = h.delegates();
  d.stateChanged = [&](const ISSequencerStateChanged& c) {
    stops.push_back("state " + std::to_string(c.oldState) + ">" + std::to_string(c.newState));
  };
  HSEQ_INSTID id = 0;
  ASSERT_EQ(ISSnd_PlaySequence("one", 5, -1, 0, 4, nullptr, true, &d, &id), 0);
  HSEQ_INSTID next = 0;
  EXPECT_GT(id, 0u);
  EXPECT_EQ(h.log, (std::vector<std::string>{"event 0/0"}));  // the start arrives inside the play
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(id));
  EXPECT_EQ(stops, (std::vector<std::string>{"state 0>1"}));
  run(140);
  EXPECT_EQ(h.log, (std::vector<std::string>{"event 0/0", "event 1/0"}));
  EXPECT_EQ(stops, (std::vector<std::string>{"state 0>1", "stop 5", "state 1>0"}));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  // Ten instances, ids never reused.
  for (int i = 0; i < 10; ++i) {
    Heard any;
    HSEQ_INSTID got = play("one", any);
    EXPECT_GT(got, id + i) << i;
    next = got;
  }
  // The eleventh fails and says so, at every play that finds no free player.
  const auto allTakenLines = [](const std::string& out) { return sbtest::count(out, "no vaild sequencer!"); };
  Heard eleventh;
  testing::internal::CaptureStdout();
  EXPECT_EQ(play("one", eleventh), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(play("one", eleventh), 0u);
  EXPECT_EQ(allTakenLines(testing::internal::GetCapturedStdout()), 5);
  EXPECT_TRUE(eleventh.log.empty());
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(next));
  ISSnd_StopAllSequencer();
  run(20);
  testing::internal::CaptureStdout();
  EXPECT_GT(play("one", eleventh), next);
  EXPECT_EQ(allTakenLines(testing::internal::GetCapturedStdout()), 0);
}

TEST_F(Cues, WaitsAndSignalsKeepTimeAndRaisePageEventsForActivities) {
  struct Case {
    int package, type;
    bool pageEvent;
  };
  for (const Case& c : {Case{4, -1, true}, Case{4, 1, false}, Case{0, -1, false}}) {
    SCOPED_TRACE(c.package * 10 + c.type);
    book.events.clear();
    Heard h;
    HSEQ_INSTID id = play("timed", h, c.package, 4, c.type);
    ASSERT_GT(id, 0u);
    EXPECT_TRUE(h.events.empty());
    run(200, 100);
    EXPECT_TRUE(h.events.empty());
    run(100, 100);  // 300 in package 4; 250 in package 0, the 50 beyond it lost
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].code, 8u);
    EXPECT_EQ(h.events[0].value, 2u);
    EXPECT_EQ(book.events, c.pageEvent ? (std::vector<std::pair<std::string, int>>{{"SeqSignal2", 4}})
                                       : (std::vector<std::pair<std::string, int>>{}));
    EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(id));
    run(100, 100);
    EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
    EXPECT_EQ(h.log.back(), "state 1>0");
  }
}

TEST_F(Cues, SpokenWordsCarryTheirHighlightAndSoundTypesFollowTheFile) {
  Heard h;
  HSEQ_INSTID id = play("SISI_cat", h, 3);
  ASSERT_GT(id, 0u);
  ASSERT_EQ(h.events.size(), 2u);  // started, then the word reached
  for (const ISSequencerEvent& e : h.events) {
    ASSERT_TRUE(e.highlight && e.subId);
    EXPECT_STREQ(e.highlight, "0,3");
    EXPECT_STREQ(e.subId, "c1");
  }
  EXPECT_EQ(h.events[0].code, 0u);
  EXPECT_EQ(h.events[1].code, 8u);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByType(2));  // ".OgG" plays as speech
  run(160);

  Heard two;
  id = play("two", two);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByType(0));
  run(120);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByType(2));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByType(0));
  EXPECT_EQ(std::count(two.log.begin(), two.log.end(), "event 0/0"), 2);

  // A sound that does not start is skipped at the next tick.
  Heard missing;
  id = play("missing", missing);
  ASSERT_GT(id, 0u);
  run(20);
  ASSERT_FALSE(missing.events.empty());
  EXPECT_EQ(missing.events.back().value, 9u);
}

TEST_F(Cues, LoopExclusiveAndManagedFlags) {
  Heard loop;
  HSEQ_INSTID looping = play("one", loop, 0, 2 | 4);
  run(500);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(looping));
  EXPECT_EQ(std::count(loop.log.begin(), loop.log.end(), "event 1/0"), 0);

  // Unmanaged (out argument without flag 4): out of reach of the stop-alls.
  Heard unmanaged;
  HSEQ_INSTID free = play("one", unmanaged, 0, 2);
  ISSnd_StopAllSequencer();
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(looping));
  EXPECT_EQ(loop.log, (std::vector<std::string>{"state 0>1", "event 0/0"}));  // stopped without notice
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(free));
  EXPECT_FALSE(ISSnd_IsSequencePlaying(kISSndAllCues));
  ISSnd_StopSequence(false, 5, 0);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(free));
  run(20);

  // Exclusive speech beside playing speech is refused, silently when asked so.
  GESound::PlayParams speech;
  speech.soundType = GESound::kSoundSpeech;
  ASSERT_NE(GESound::sndPlayByFileName("audio/Word.OgG", &speech), -1);
  int stopEvents = 0;
  ISSnd_BindSequenceStopEvent([&](HSEQID) { return (long)++stopEvents; });
  Heard refused;
  ISSndSeqCallback d = refused.delegates();
  HSEQ_INSTID out = 7;
  EXPECT_EQ(ISSnd_PlaySequence("speech", 0, -1, 0, 1, nullptr, false, &d, &out), kISSndFail);
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(refused.log.empty()) << ::testing::PrintToString(refused.log);
  EXPECT_EQ(stopEvents, 1);
  run(200);

  // Exclusive and alone: other sounds stop, plays by file name are refused
  // until the cue ends.
  Heard excl;
  HSEQ_INSTID e = play("two", excl, 0, 1 | 4);
  ASSERT_GT(e, 0u);
  EXPECT_EQ(GESound::sndPlayByFileName("audio/a.wav", &speech), -1);
  run(300);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(e));
  EXPECT_EQ(std::count(excl.log.begin(), excl.log.end(), "event 0/0"), 2);  // its own second node did play
  EXPECT_NE(GESound::sndPlayByFileName("audio/a.wav", &speech), -1);
}

// A wait for cues to end waits for a cue that ends, to its end, and never
// for one started to loop: by tag, by type and by instance alike.
TEST_F(Cues, AWaitHoldsOnACueThatEndsAndNeverOnALoop) {
  Heard loop, once;
  const HSEQ_INSTID looping = play("one", loop, 0, 2 | 4, -1, 5);
  const HSEQ_INSTID played = play("speech", once, 0, 4, -1, 6);
  ASSERT_GT(looping, 0u);
  ASSERT_GT(played, 0u);
  EXPECT_TRUE(ISSnd_HoldsAWaitByTag(kISSndAllCues));
  EXPECT_TRUE(ISSnd_HoldsAWaitByTag(6));
  EXPECT_TRUE(ISSnd_HoldsAWaitByType(2));
  EXPECT_TRUE(ISSnd_HoldsAWaitByInstId(played));
  EXPECT_FALSE(ISSnd_HoldsAWaitByTag(5));
  EXPECT_FALSE(ISSnd_HoldsAWaitByType(0));
  EXPECT_FALSE(ISSnd_HoldsAWaitByInstId(looping));
  run(300);  // the speech has ended; the loop plays on
  EXPECT_TRUE(ISSnd_IsSequencePlaying(kISSndAllCues));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByType(0));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(looping));
  EXPECT_FALSE(ISSnd_HoldsAWaitByTag(kISSndAllCues));
  EXPECT_FALSE(ISSnd_HoldsAWaitByType(2));
  EXPECT_FALSE(ISSnd_HoldsAWaitByInstId(played));
  ISSnd_StopAllSequencer();
}

TEST_F(Cues, CallbacksMayStopPauseAndStartCues) {
  // Stop from inside the start notification of the cue's own sound.
  Heard h;
  ISSndSeqCallback d = h.delegates();
  d.event = [&](const ISSequencerEvent& e) {
    h.log.push_back("event " + std::to_string(e.code));
    if (e.code == 0) ISSnd_StopSequence(true, 1, 0);  // its id is not known yet
  };
  HSEQ_INSTID first = 0;
  ISSnd_PlaySequence("one", 1, -1, 0, 4, nullptr, true, &d, &first);
  run(200);
  EXPECT_FALSE(ISSnd_IsSequencePlaying(kISSndAllCues));
  EXPECT_EQ(GESound::sndGetSpeechHandle(), -1);

  // Pause from the start notification: waits do not advance until resumed.
  Heard p;
  ISSndSeqCallback pd = p.delegates();
  HSEQ_INSTID paused = 0;
  pd.event = [&](const ISSequencerEvent& e) {
    p.log.push_back("event " + std::to_string(e.code));
    if (e.code == 0 && !paused) ISSnd_PauseAll();
  };
  ISSnd_PlaySequence("two", 2, -1, 0, 4, nullptr, true, &pd, &paused);
  ASSERT_GT(paused, 0u);
  run(400);
  EXPECT_TRUE(ISSnd_IsSequencePausedByInstId(paused));
  ISSnd_ResumeAll();
  EXPECT_FALSE(ISSnd_IsSequencePausedByInstId(paused));
  run(300);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(paused));
  EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "event 2"), 1);
  EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "event 3"), 1);

  // A cue started from another's end goes to another instance and runs.
  HSEQ_INSTID chained = 0;
  Heard c;
  ISSndSeqCallback cd = c.delegates();
  cd.stateChanged = [&](const ISSequencerStateChanged& s) {
    if (s.newState == 0 && !chained) {
      ISSnd_PlaySequence("one", 3, -1, 0, 4, nullptr, false, nullptr, &chained);
    }
  };
  HSEQ_INSTID start = 0;
  ISSnd_PlaySequence("one", 3, -1, 0, 4, nullptr, true, &cd, &start);
  run(140);
  EXPECT_GT(chained, start);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(chained));
}

TEST_F(Cues, AStopEventThatStopsCuesFiresOncePerCue) {
  // The delegate stops every cue of its tag, the one that is ending included.
  int stops = 0;
  ISSnd_BindSequenceStopEvent([&](HSEQID) {
    ISSnd_StopSequence(true, 5, 0);
    return (long)++stops;
  });
  struct Case {
    const char* how;
    std::function<void(HSEQ_INSTID)> end;
  };
  const Case cases[] = {
      {"runs out", [&](HSEQ_INSTID) { run(200); }},
      {"its sound stopped by a request", [&](HSEQ_INSTID) { GESound::sndStopNormalSounds(); }},
      {"stopped", [&](HSEQ_INSTID id) { ISSnd_StopSequenceByInstId(id, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    stops = 0;
    Heard h;
    HSEQ_INSTID id = play("one", h);
    ASSERT_GT(id, 0u);
    c.end(id);
    run(40);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  }
}

TEST_F(Cues, TheNodePoolCutsALongCueShort) {
  std::string xml = "<Cues Old_Fmt=\"\"><Sequence Name=\"long\">";
  for (int i = 0; i < 200; ++i) xml += "<SeqNode Type=\"Signal\" Signal=\"" + std::to_string(i) + "\"/>";
  xml += "<SeqNode Type=\"Wait\" Wait=\"100\"/></Sequence></Cues>";
  package(5, xml);
  Heard h;
  FXMemoryPool_Simple& pool = ISSequencer::CuePool();
  unsigned before = pool.usedCount();
  HSEQ_INSTID id = play("long", h, 5);
  ASSERT_GT(id, 0u);
  EXPECT_EQ(h.events.size(), 160u);  // the first 160 nodes, all signals, then it ran out
  EXPECT_EQ(h.events.back().value, 159u);
  run(20);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  EXPECT_EQ(pool.usedCount(), before);
}

TEST_F(Cues, WithoutNotifyOnlyTheStopEventIsHeard) {
  int stops = 0;
  ISSnd_BindSequenceStopEvent([&](HSEQID) { return (long)++stops; });
  Heard h;
  ISSndSeqCallback d = h.delegates();
  HSEQ_INSTID id = 0;
  ISSnd_PlaySequence("one", 0, -1, 0, 4, nullptr, false, &d, &id);
  ASSERT_GT(id, 0u);
  run(200);
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(stops, 1);
  Heard none;
  EXPECT_EQ(play("no such cue", none), 0u);
}

}  // namespace
