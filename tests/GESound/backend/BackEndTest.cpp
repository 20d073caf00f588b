// The device back end over the real audio hub: channel choice, the values
// committed to the platform, and what the mix then holds.
#include "SoundTestSupport.h"

#include <algorithm>

namespace {

using namespace GESound;
using soundtest::BackEnd;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Returns the journal in call order, so a test can compare whole sequences of platform calls.
// rfind with position 0 can match only at the start of an entry, so an entry that merely contains
// the word is kept.
std::vector<std::string> calls() {
  std::vector<std::string> out = sbtest::journalWithoutTimes();
  // Polling is not what these tests are about.
  out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& c) { return c.rfind("IsAudioPlaying", 0) == 0; }),
            out.end());
  return out;
}

class Channels : public BackEnd {
protected:
  // Starts a pooled buffer of the file; the channel, or null with `result` set.
  GESoundChannel* start(const std::string& file, PlayParams p, HSndErr* result = nullptr) {
    GESoundBuffer* buffer = bank->loadSound(file.c_str());
    EXPECT_NE(buffer, nullptr);
    GESoundChannel* channel = nullptr;
    HSndErr r = system->play(buffer, &p, &channel, nullptr);
    if (result) *result = r;
    // The buffer is recorded even when the play failed, because it came from a pool of fixed size
    // and TearDown has to give it back either way.
    buffers.push_back(buffer);
    return r == 0 ? channel : nullptr;
  }
  void TearDown() override {
    // The buffers go back while the bank and the system still exist; BackEnd::TearDown destroys
    // the system, so it has to run last.
    for (GESoundBuffer* b : buffers) bank->freeMemory(b);
    BackEnd::TearDown();
  }
  std::vector<GESoundBuffer*> buffers;
};

TEST_F(BackEnd, InitialiseMakesTwentyChannelsOfThreeKindsOnce) {
  // Indexed directly by hardwareType, so the array needs a slot for the highest kind value.
  int kinds[4] = {0, 0, 0, 0};
  for (int i = 0; i < GESoundSystem::kChannelCount; ++i) {
    GESoundChannel* c = system->getChannel(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, i);
    ++kinds[c->hardwareType];
  }
  // The layout other tests count on: Ogg on 0 to 2, WAV on 3 to 18 and MIDI on 19, which makes 3 +
  // 16 + 1 = 20 channels. Index 20 is therefore the first one out of range and gives null.
  EXPECT_EQ(system->getChannel(0)->hardwareType, kChannelOgg);
  EXPECT_EQ(system->getChannel(3)->hardwareType, kChannelWav);
  EXPECT_EQ(system->getChannel(19)->hardwareType, kChannelMid);
  EXPECT_EQ(kinds[kChannelOgg], 3);
  EXPECT_EQ(kinds[kChannelWav], 16);
  EXPECT_EQ(kinds[kChannelMid], 1);
  EXPECT_EQ(system->getChannel(20), nullptr);
  // SetUp has already initialised the system. The second call is refused with -1 and sends
  // nothing, which is why the journal still holds a single SetMasterVolume.
  EXPECT_EQ(system->initialize(nullptr), -1);
  EXPECT_EQ(calls(), std::vector<std::string>{"SetMasterVolume 100"});
}

TEST_F(Channels, APlayCommitsItsSettingsAtOnceAndTheMixFollowsThem) {
  std::string file = level("level.wav", 2000);
  sbtest::startJournal();
  // Volume runs 0 to 255 and pan -128 to 128 on this side; the platform takes 0 to 100 and -100 to
  // 100. So 255 goes out as 100 and -128 as -100, while priority 200 passes unchanged.
  PlayParams p;
  p.volume = 255;
  p.priority = 200;
  p.pan = -128;
  GESoundChannel* c = start(file, p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->usedID, 1);
  EXPECT_TRUE(c->inUse && c->playing);
  // audioID exists only in the device subclass of the channel, hence the cast. The journal names
  // the platform sound by this number, not by the channel index or usedID.
  std::string id = std::to_string(static_cast<GESoundChannel_TARN*>(c)->audioID);
  EXPECT_EQ(calls(), (std::vector<std::string>{"StartAudio level.wav 0 200 -100 0x0 0x0 -> " + id,
                                               "SetAudioVolume " + id + " 100", "SetAudioPriority " + id + " 200",
                                               "SetAudioPan " + id + " -100"}));
  frame(100);
  EXPECT_NEAR(mixedLevel(), 0.5, 0.01);

  // The type's level scales the channel's volume: 255 at level 128 is 50.
  system->setGlobalVolume(kSoundNormal, 128);
  // The update in this frame sends the new volume, but frame moves the clock first, so what has
  // been mixed so far may still be at the old level. It is thrown away before measuring. The new
  // volume is 255 * 128 / 255 = 128, and 128 * 100 / 255 gives 50.
  frame(20);
  host::takeCapturedAudio();
  frame(100);
  EXPECT_NEAR(mixedLevel(), 0.25, 0.01);
  EXPECT_EQ(calls().back(), "SetAudioVolume " + id + " 50");
}

TEST_F(Channels, CommittedValuesFollowTheDeviceScales) {
  std::string file = level("level.wav", 1000);
  system->setGlobalVolume(kSoundMusic, 196);
  // The platform values are truncated, not rounded. The first row has volume 255 at music level
  // 196, so 196 * 100 / 255 = 76.8 becomes 76. Pan 64 of 128 becomes 50, and -300 is first held at
  // -128 and then becomes -100.
  struct Case {
    unsigned volume;
    int pan;
    int type;
    bool is3D;
    int platformVolume, platformPan;
  } cases[] = {
      {255, 0, kSoundMusic, false, 76, 0},
      {128, 128, kSoundNormal, false, 50, 100},
      {255, 64, kSoundSpeech, true, 0, 50},    // 3D starts silent
      {255, -300, 7, false, 100, -100},        // clamped; an unknown type takes Normal's level
  };
  for (const Case& c : cases) {
    host::resetAudio();
    // A new journal for each case puts StartAudio at position 0, so the volume can be read at
    // position 1 and the pan from the end.
    sbtest::startJournal();
    PlayParams p;
    p.volume = c.volume;
    p.pan = c.pan;
    p.soundType = c.type;
    p.is3D = c.is3D;
    GESoundChannel* ch = start(file, p);
    ASSERT_NE(ch, nullptr);
    std::vector<std::string> got = calls();
    // Stops the test before got[1] is read from a list that is too short.
    ASSERT_GE(got.size(), 3u);
    std::string id = std::to_string(static_cast<GESoundChannel_TARN*>(ch)->audioID);
    EXPECT_EQ(got[1], "SetAudioVolume " + id + " " + std::to_string(c.platformVolume)) << c.volume << " " << c.type;
    EXPECT_EQ(got.back(), "SetAudioPan " + id + " " + std::to_string(c.platformPan)) << c.pan;
    ch->stop();
  }
}

TEST_F(Channels, AFullKindTakesOverItsHighestChannelBelowPriority255) {
  std::string file = level("level.wav", 1000);
  PlayParams p;
  std::vector<GESoundChannel*> started;
  // Sixteen plays fill all WAV channels, 3 to 18, at the default priority.
  for (int i = 0; i < 16; ++i) started.push_back(start(file, p));
  ASSERT_EQ(std::count(started.begin(), started.end(), nullptr), 0);
  EXPECT_EQ(started.back()->index, 18);
  started[15]->setPriority(255);  // position 18 may not be taken
  // Read before the takeover, because the channel taken is this same object and its usedID changes
  // with the new play.
  int before = started[14]->usedID;
  GESoundChannel* taken = start(file, p);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->index, 17);
  EXPECT_NE(taken->usedID, before);
  EXPECT_EQ(host::playingSoundCount(), 16);  // the old sound on 17 was stopped

  // With priority 255 on all sixteen there is no channel left to take, so the play fails with -4
  // and the sounds already playing go on.
  for (GESoundChannel* c : started) c->setPriority(255);
  taken->setPriority(255);
  HSndErr r = 0;
  EXPECT_EQ(start(file, p, &r), nullptr);
  EXPECT_EQ(r, -4);
  EXPECT_EQ(host::playingSoundCount(), 16);
}

TEST_F(Channels, TheOneMidiChannelIsTakenOverByTheNextMidi) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  std::string file = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  PlayParams p;
  GESoundChannel* first = start(file, p);
  ASSERT_NE(first, nullptr);
  int firstPlay = first->usedID;
  // Both plays return the same channel pointer; only usedID tells them apart. Code that keeps a
  // channel pointer must compare usedID to know whether its own sound is still on it.
  GESoundChannel* second = start(file, p);
  ASSERT_EQ(second, first);
  EXPECT_NE(second->usedID, firstPlay);
  EXPECT_EQ(host::playingSoundCount(), 1);
  frame(500);
  // The bound is low on purpose: it asks only that the synthesised tune can be heard, whatever the
  // sound font's loudness.
  EXPECT_GT(mixedLevel(), 0.005);
}

TEST_F(Channels, AMissingFileIsTracedTwiceAndNeverReachesThePlatform) {
  sbtest::startJournal();
  CaptureStdout();
  HSndErr r = 0;
  EXPECT_EQ(start("Data/none.wav", PlayParams(), &r), nullptr);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(r, -1);
  EXPECT_NE(out.find("GESound : no file found for  Data/none.wav!"), std::string::npos) << out;
  EXPECT_NE(out.find("GESound : play Data/none.wav sound faild!"), std::string::npos) << out;
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(system->findEmptyChannel(kChannelWav)->index, 3);  // nothing was taken

  // A file the platform refuses: one trace, the channel stays free.
  write("broken.wav", "RIFF....WAVEjunk");
  // This file exists, so the lookup succeeds and the failure comes from the platform itself.
  // Channel 3, the first WAV channel, must still be offered as empty afterwards.
  CaptureStdout();
  EXPECT_EQ(start("broken.wav", PlayParams(), &r), nullptr);
  EXPECT_NE(GetCapturedStdout().find("GESound : play broken.wav sound faild!"), std::string::npos);
  EXPECT_EQ(system->findEmptyChannel(kChannelWav)->index, 3);
}

TEST_F(Channels, UpdateFreesEndedChannelsButNotPausedOnes) {
  std::string shortFile = level("short.wav", 100);
  PlayParams p;
  GESoundChannel* ended = start(shortFile, p);
  // The same 100 ms file runs on two channels. The pause comes before the clock moves, so this one
  // still has its full length left when it is resumed.
  GESoundChannel* paused = start(shortFile, p);
  ASSERT_TRUE(ended && paused);
  EXPECT_EQ(paused->pause(), 0);
  EXPECT_FALSE(paused->playing);
  frame(150);
  EXPECT_FALSE(ended->inUse);
  EXPECT_EQ(ended->usedID, 1);  // kept until the channel plays again
  // The lookup by usedID also finds a channel that has already been freed, so a match alone does
  // not mean that the sound is still playing.
  EXPECT_EQ(system->findChannelByUsedID(1), ended);
  EXPECT_TRUE(paused->inUse);
  EXPECT_EQ(paused->resume(), 0);
  frame(50);
  EXPECT_TRUE(paused->inUse);
  // 50 + 60 = 110 ms since the resume, past the 100 ms of the file. The 150 ms spent paused did
  // not count.
  frame(60);
  EXPECT_FALSE(paused->inUse);
  EXPECT_EQ(paused->stop(), -3);  // no platform sound any more
  EXPECT_EQ(paused->pause(), -3);
  EXPECT_EQ(paused->commit(), 0);  // nothing waiting
}

TEST_F(Channels, ARepeatPlaysItsCountAndALoopKeepsPlaying) {
  std::string file = level("short.wav", 100);
  PlayParams repeat;
  repeat.playType = kPlayRepeat;
  repeat.loopCount = 3;
  PlayParams loop;
  loop.playType = kPlayLoop;
  PlayParams none = repeat;
  none.loopCount = 0;
  GESoundChannel* r = start(file, repeat);
  GESoundChannel* l = start(file, loop);
  GESoundChannel* once = start(file, none);
  ASSERT_TRUE(r && l && once);
  frame(110);
  EXPECT_FALSE(once->inUse);  // a repeat count of 0 plays once, not forever
  // Three rounds of 100 ms end at 300 ms: at 110 + 180 = 290 ms the repeat still holds its
  // channel, and at 310 ms it has been freed.
  frame(180);
  EXPECT_TRUE(r->inUse);
  frame(20);
  EXPECT_FALSE(r->inUse);
  frame(1000);
  EXPECT_TRUE(l->inUse);
  EXPECT_EQ(l->stop(), 0);
  // Drops what was mixed before the stop, so the exact comparison with 0.0 covers only the time
  // after it.
  host::takeCapturedAudio();
  frame(100);
  EXPECT_EQ(mixedLevel(), 0.0);  // silent from the stop on
}

TEST_F(Channels, SavedStateComesBackWithItsPauseAndSettings) {
  std::string file = level("level.wav", 1000);
  PlayParams p;
  p.volume = 200;
  GESoundChannel* c = start(file, p);
  ASSERT_NE(c, nullptr);
  ChannelState saved;
  ASSERT_EQ(c->getState(saved), 0);
  EXPECT_EQ(saved.index, c->index);
  EXPECT_FALSE(saved.paused);
  // Volume, pan and pause are all changed after the save, so setState has to undo each of them;
  // pan returns to the default 0.
  c->setVolume(10);
  c->setPan(-40);
  c->pause();
  ASSERT_EQ(c->setState(saved), 0);
  EXPECT_TRUE(c->playing);
  EXPECT_EQ(c->volume, 200u);
  EXPECT_EQ(c->pan, 0);
  EXPECT_EQ(c->dirty, 0u);  // committed
  // Only the flag in the saved block changes here, which shows that setState takes the pause from
  // the block and not from the channel.
  saved.paused = true;
  ASSERT_EQ(c->setState(saved), 0);
  EXPECT_FALSE(c->playing);
  // A stopped channel has no state to save, and getState reports that with -5.
  c->stop();
  EXPECT_EQ(c->getState(saved), -5);
}

TEST_F(Channels, FadesMoveBothWaysAndPauseChannelActsOnEveryChannelInUse) {
  system->fadeGlobalSoundVolume(kSoundMusic, 0, 1, false, true);
  system->fadeGlobalSoundVolume(kSoundMusic, 255, 1, false, true);  // 1 ms from the current 255
  system->setGlobalVolume(kSoundMusic, 0);
  EXPECT_FALSE(system->isFading(kSoundMusic));  // a set level cancels the fade
  system->fadeGlobalSoundVolume(kSoundMusic, 255, 1, false, true);
  // A fade reaches its target on the first update that begins with no time left. This frame only
  // uses up the 1 ms, so the level is still 0; the next one sets 255.
  frame(16);
  EXPECT_EQ(system->fader(kSoundMusic).curVolume, 0u);
  frame(16);
  EXPECT_EQ(system->fader(kSoundMusic).curVolume, 255u);
  EXPECT_FALSE(system->isFading(kSoundMusic));
  system->fadeGlobalSoundVolume(kSoundMusic, 150, 100, false, true);
  // Four frames of 25 ms use up the 100 ms exactly, and it takes the fifth to land on 150.
  for (int i = 0; i < 4; ++i) frame(25);
  EXPECT_LT(system->fader(kSoundMusic).curVolume, 255u);
  frame(25);
  EXPECT_EQ(system->fader(kSoundMusic).curVolume, 150u);

  std::string file = level("level.wav", 1000);
  GESoundChannel* a = start(file, PlayParams());
  GESoundChannel* b = start(file, PlayParams());
  // A null list means every channel in use, and the count is then 0. With a list, only the
  // channels named in it are touched, so a stays paused below.
  EXPECT_EQ(system->pauseChannel(nullptr, true, 0), 0);
  EXPECT_FALSE(a->playing || b->playing);
  int one = b->index;
  EXPECT_EQ(system->pauseChannel(&one, false, 1), 0);
  EXPECT_TRUE(b->playing);
  EXPECT_FALSE(a->playing);
  sbtest::startJournal();
  // Suspending and resuming act on the platform as a whole with one call each; no pause is sent
  // for single channels, so a keeps its own pause.
  system->suspend();
  system->resume();
  EXPECT_EQ(calls(), (std::vector<std::string>{"PauseAudioSystem", "ResumeAudioSystem"}));
}

}  // namespace
