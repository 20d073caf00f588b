// The sound system's instances: effects played by id, the instance table's
// limits, 3D attenuation, and a state block restarting an effect.
#include "SoundTestSupport.h"

namespace {

using namespace GESound;
using soundtest::BackEnd;

// Keeps the notices in order, with the flag that tells an end asked for by a caller from one the
// system found by itself.
struct Told : GESoundFXListener {
  std::vector<std::pair<eSFXCallbackMsgType, bool>> heard;
  bool Notify(const GESoundFXInstance*, eSFXCallbackMsgType msg, GESoundFXNotifyInfo* info) override {
    heard.push_back({msg, info->byRequest});
    return true;
  }
};

class Instances : public BackEnd {
protected:
  void SetUp() override {
    BackEnd::SetUp();
    // Three samples at 0.2 add up to 0.6, which stays below full scale, so the mix is not clipped.
    level("Sounds/a.wav", 2000, 0.2f);
    level("Sounds/b.wav", 2000, 0.2f);
    level("Sounds/c.wav", 2000, 0.2f);
  }
  // Hides the base version so that the folder exists before the file is written. The result of
  // mkdir is ignored, because on later calls the folder is already there.
  std::string level(const std::string& name, int ms, float value) {
    ::mkdir(box.title.file("Sounds").c_str(), 0755);
    return BackEnd::level(name, ms, value);
  }
  // Returns void because the ASSERT macros leave the function with a plain return.
  void loadList() {
    ASSERT_TRUE(sbtest::writeFile(box.title.file("sfx.xml"),
                                  "<L><SFXNode SFXName=\"Chord\" SampleNum=\"3\" MixType=\"Blend\">"
                                  "<SFXSample FileName=\"a.wav\"/><SFXSample FileName=\"b.wav\"/><SFXSample FileName=\"c.wav\"/>"
                                  "</SFXNode><SFXNode SFXName=\"Flat\" MaxDist=\"50\" MinDist=\"50\"><SFXSample FileName=\"a.wav\"/></SFXNode>"
                                  "<SFXNode SFXName=\"Bird\" SoundType=\"Ambient\"><SFXSample FileName=\"a.wav\" PlayType=\"Loop\"/></SFXNode></L>"));
    ASSERT_EQ(bank->loadSoundFXFile("sfx.xml", "Sounds/"), 0);
  }
};

TEST_F(Instances, ABlendEffectStartsEverySampleTogetherAndEndsWithTheLast) {
  loadList();
  Told told;
  SFXInstID id = -1;
  ASSERT_EQ(system->play(system->getSFXID("Chord"), &id, -1, &told, false, 0, 0, 0, 0, -1, nullptr), 0);
  const GESoundFXInstance* r = system->findSFXInstance(id, kSoundNormal);
  ASSERT_NE(r, nullptr);
  // A blend effect takes one channel per sample, so this single instance holds three.
  EXPECT_EQ(r->channelNum, 3u);
  EXPECT_EQ(host::playingSoundCount(), 3);
  frame(100);
  EXPECT_NEAR(mixedLevel(), 0.6, 0.01);  // three samples of 0.2 mixed
  EXPECT_TRUE(system->isPlaying(id, -1));
  EXPECT_EQ(system->pauseSFXInstance(id, true, -1, true), 0);
  // A paused instance stays valid but no longer counts as playing; isValid alone does not tell
  // whether it is being heard.
  EXPECT_TRUE(system->isValid(id, -1));
  EXPECT_TRUE(system->isPause(id, -1));
  EXPECT_FALSE(system->isPlaying(id, -1));
  EXPECT_EQ(system->stopSFXInstance(id, -1, true), 0);  // a paused instance stops too
  EXPECT_FALSE(system->isValid(id, -1));
  // One notice per change for the whole instance, not one for each of its three channels.
  ASSERT_EQ(told.heard.size(), 3u);
  EXPECT_EQ(told.heard[0].first, kSFXStarted);
  EXPECT_EQ(told.heard[1].first, kSFXPaused);
  EXPECT_EQ(told.heard[2].first, kSFXEnded);
  EXPECT_TRUE(told.heard[2].second);

  // A 3D effect whose distances are equal is refused; an unknown id too.
  EXPECT_EQ(system->play(system->getSFXID("Flat"), &id, -1, nullptr, false, 0, 0, 0, 0, -1, nullptr), -1);
  EXPECT_EQ(system->play(99, &id, -1, nullptr, false, 0, 0, 0, 0, -1, nullptr), -3);
}

TEST_F(Instances, TheTableHoldsThirtyTwoSoundsAndTheUpdateEndsTakenOverOnes) {
  // Sized once, so the listener addresses given to the system do not move.
  std::vector<Told> told(33);
  PlayParams p;
  SFXInstID id = -1;
  int started = 0;
  for (int i = 0; i < 33; ++i)
    started += system->playByFileName("Sounds/a.wav", &id, &p, &told[i], 0, 0, 0, 0, -1, nullptr) == 0;
  // Sixteen WAV channels: every play after the 16th takes one over, so the
  // table fills up with instances whose channels have gone.
  EXPECT_EQ(started, 32);
  // Of 32 accepted plays, the last 16 took channels from the first 16. This update finds those
  // instances without a channel and ends them with byRequest false, which frees their places in
  // the table for the play below.
  frame(20);
  int endedByThemselves = 0;
  for (const Told& t : told)
    for (auto& h : t.heard) endedByThemselves += h.first == kSFXEnded && !h.second;
  EXPECT_EQ(endedByThemselves, 16);
  EXPECT_EQ(system->playByFileName("Sounds/a.wav", &id, &p, nullptr, 0, 0, 0, 0, -1, nullptr), 0);
}

TEST_F(Instances, ThreeDVolumeFollowsTheDistanceToTheSoundItself) {
  loadList();
  SFXInstID id = -1;
  // At (100, 0), heard fully within 20 and not at all from 220.
  ASSERT_EQ(system->play(system->getSFXID("Chord"), &id, -1, nullptr, true, 100, 0, 220, 20, -1, nullptr), 0);
  // Between 20 and 220 the volume falls in a straight line. At (220, 0) the distance is 120, so
  // (220 - 120) / 200 = 0.5 of 255 gives 127. At (100, 250) it is 250, past the limit, so 0.
  struct Case {
    int x, y;
    unsigned volume;
  } cases[] = {{100, 0, 255}, {110, 0, 255}, {220, 0, 127}, {100, 250, 0}, {-2000, 0, 0}};
  for (const Case& c : cases) {
    system->updateAccordingToListenerPos(c.x, c.y, true);
    const GESoundFXInstance* r = system->findSFXInstance(id, -1);
    // channelIDs holds usedID values, not channel indexes, hence the lookup by used ID.
    GESoundChannel* ch = system->findChannelByUsedID(r->channelIDs[0]);
    EXPECT_NEAR((double)ch->volume, (double)c.volume, 1.5) << c.x << "," << c.y;
  }
}

TEST_F(Instances, AStateBlockRestartsAnEffectUnderItsOldIdAndStopsNewerSounds) {
  loadList();
  SFXInstID bird = -1, other = -1;
  ASSERT_EQ(system->play(system->getSFXID("Bird"), &bird, -1, nullptr, false, 0, 0, 0, 0, -1, nullptr), 0);
  // Set before the capture, so 200 is the level the block holds; the 50 set afterwards has to be
  // overwritten by apply.
  system->setGlobalVolume(kSoundAmbient, 200);
  void* block = system->allocStateBlock();
  ASSERT_EQ(system->capture(block, 0x08 | 0x20, nullptr), 0);
  // The captured sound is gone when the block is applied, so apply has to start the effect anew
  // under the old id, and to stop the one started since.
  system->stopSFXInstance(bird, -1, false);
  system->setGlobalVolume(kSoundAmbient, 50);
  ASSERT_EQ(system->play(system->getSFXID("Bird"), &other, -1, nullptr, false, 0, 0, 0, 0, -1, nullptr), 0);
  ASSERT_EQ(system->apply(block, nullptr, nullptr), 0);
  EXPECT_FALSE(system->isValid(other, -1));
  EXPECT_TRUE(system->isValid(bird, kSoundAmbient));
  EXPECT_EQ(system->fader(kSoundAmbient).volume, 200u);
  EXPECT_EQ(system->apply(nullptr, nullptr, nullptr), -2);
  // Applying does not use up the block; the caller still has to free it.
  EXPECT_EQ(system->freeStateBlock(block), 0);
  std::string log = soundLog();
  EXPECT_NE(log.find("GESoundSystem::applyStateBlock Begin:"), std::string::npos);
  EXPECT_NE(log.find("GESoundSystem::applyStateBlock End"), std::string::npos);
}

}  // namespace
