// State blocks through the facade: what capture keeps and apply puts back.
#include "FacadeSupport.h"

namespace {

using namespace facadetest;

TEST_F(Facade, ApplyStopsWhatCameSinceAndRestartsTheCapturedMusicWithItsFader) {
  std::string first = level("first.wav", 3000, 0.5f), second = level("second.wav", 3000, 0.25f);
  Recorder listener;
  PlayParams m = params(kSoundMusic, -128, kPlayLoop);
  sndSetGlobalVolume(kSoundMusic, 255);
  SFXInstID old = sndPlayByFileName(first.c_str(), &m, &listener);
  run(60);
  void* block = sndAllocStateBlock();
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(sndCaptureState(block, 0x02 | 0x20));

  SFXInstID newer = sndPlayByFileName(second.c_str(), &m);
  sndSetGlobalVolume(kSoundMusic, 128);
  run(60);
  EXPECT_NEAR(lastLevel(0, 20), 0.125, 0.01);

  ASSERT_TRUE(sndApplyState(block));
  EXPECT_TRUE(sndIsCurrentSoundFinished(newer));
  EXPECT_EQ(sndGetMusicVolume(), 255u);
  SFXInstID restarted = sndGetMusicHandle();
  EXPECT_NE(restarted, -1);
  EXPECT_NE(restarted, old);  // a file-name sound comes back under a new id
  EXPECT_EQ(sndFindInstInfo(restarted)->listener, nullptr);  // captured without listeners
  run(60);
  EXPECT_NEAR(lastLevel(0, 20), 0.5, 0.01);
  EXPECT_TRUE(sndFreeStateBlock(block));
}

TEST_F(Facade, ASoundStillPlayingKeepsPlayingWithItsCapturedSettings) {
  std::string fx = level("fx.wav", 3000);
  PlayParams p = params(kSoundNormal, 0, kPlayLoop);
  SFXInstID id = sndPlayByFileName(fx.c_str(), &p);
  run(40);
  void* block = sndAllocStateBlock();
  ASSERT_TRUE(sndCaptureState(block, 0x01));
  sndSetVolume(id, 64);
  sndPause(id, true, false);
  run(40);
  EXPECT_EQ(lastLevel(0, 20), 0.0);
  ASSERT_TRUE(sndApplyState(block));
  run(40);
  EXPECT_FALSE(sndIsCurrentSoundFinished(id));  // the same sound, not a restart
  EXPECT_NEAR(lastLevel(0, 20), 0.5, 0.01);     // full volume and playing again

  // A sound whose parameters say not to replay by name stays gone.
  sndStopSound(id, false);
  PlayParams once = params(kSoundNormal);
  once.replayByName = false;
  SFXInstID quiet = sndPlayByFileName(fx.c_str(), &once);
  ASSERT_TRUE(sndCaptureState(block, 0x01));
  sndStopSound(quiet, false);
  EXPECT_FALSE(sndApplyState(block));
  EXPECT_EQ(host::playingSoundCount(), 0);
  EXPECT_TRUE(sndFreeStateBlock(block));
}

TEST_F(Facade, TheDuckingFlagTravelsInTheBlockAndThePoolHoldsEight) {
  void* block = sndAllocStateBlock();
  sndEnableAutoFade(true);
  ASSERT_TRUE(sndCaptureState(block, 0x0F));
  sndEnableAutoFade(false);
  ASSERT_TRUE(sndApplyState(block));
  EXPECT_TRUE(sndIsAutoFadeEnable());

  std::vector<void*> more;
  for (int i = 0; i < 7; ++i) more.push_back(sndAllocStateBlock());
  EXPECT_EQ(std::count(more.begin(), more.end(), nullptr), 0);
  EXPECT_EQ(sndAllocStateBlock(), nullptr);
  EXPECT_FALSE(sndCaptureState(nullptr, 0x0F));
  EXPECT_FALSE(sndApplyState(nullptr));
  for (void* b : more) sndFreeStateBlock(b);
  EXPECT_TRUE(sndFreeStateBlock(block));
  EXPECT_NE(sndAllocStateBlock(), nullptr);  // freed blocks come back (the system frees it at the end)
}

}  // namespace
