// The lip-sync player on the real cue sequencer: signal counting, and a
// player destroyed while its cue plays.
#include "SequencerSupport.h"
#include "Vireo/LipSyncPlayer.h"

#include <memory>

namespace {

using namespace seqtest;

class LipSync : public Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    sound("s.wav", 100);
    std::string cue = "<Cues Old_Fmt=\"\"><Sequence Name=\"talk\">";
    for (int i = 1; i <= 5; ++i)
      cue += "<SeqNode Type=\"Audio\" FilePath=\"s.wav\"/><SeqNode Type=\"Signal\" Signal=\"" +
             std::to_string(i * 10) + "\"/>";
    cue += "</Sequence></Cues>";
    package(4, cue);
  }
};

TEST_F(LipSync, CountsTheSignalsAsTheyArrive) {
  LipSyncPlayer player;
  player.setNameInfo("talk", 4);
  EXPECT_EQ(player.getSignalCount(), 5);
  player.playSequence();
  ASSERT_NE(player.getInstanceId(), 0u);
  EXPECT_TRUE(player.isPlaying());
  std::vector<int> seen = {player.getCurrentSignalIndex()};
  for (int t = 0; t < 800 && player.isPlaying(); t += 20) {
    run(20);
    if (player.getCurrentSignalIndex() != seen.back()) seen.push_back(player.getCurrentSignalIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{-1, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.getCurrentSignalIndex(), 4);  // readable after the end

  // A new play counts from the start again; stop() ends it.
  player.playSequence();
  EXPECT_EQ(player.getCurrentSignalIndex(), -1);
  run(150);
  EXPECT_EQ(player.getCurrentSignalIndex(), 0);
  player.stop();
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(LipSync, AnUnknownCueDoesNotPlay) {
  LipSyncPlayer player;
  player.setNameInfo("silence", 4);
  EXPECT_EQ(player.getSignalCount(), 0);
  player.playSequence();
  EXPECT_EQ(player.getInstanceId(), 0u);
  EXPECT_FALSE(player.isPlaying());
}

// The cue would play on for half a second after the player is gone; the
// sequencer must not call into it (AddressSanitizer reports it if it did).
TEST_F(LipSync, ADestroyedPlayerGetsNoCallback) {
  auto player = std::make_unique<LipSyncPlayer>();
  player->setNameInfo("talk", 4);
  player->playSequence();
  HSEQ_INSTID id = player->getInstanceId();
  run(150);
  ASSERT_EQ(player->getCurrentSignalIndex(), 0);
  ASSERT_TRUE(ISSnd_IsSequencePlayingByInstId(id));
  player.reset();
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  run(600);
}

// A second play replaces the first cue, whose callbacks also lead here.
TEST_F(LipSync, ReplayingStopsTheEarlierCue) {
  auto player = std::make_unique<LipSyncPlayer>();
  player->setNameInfo("talk", 4);
  player->playSequence();
  HSEQ_INSTID first = player->getInstanceId();
  player->playSequence();
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(first));
  EXPECT_TRUE(player->isPlaying());
  player.reset();
  run(600);
}

}  // namespace
