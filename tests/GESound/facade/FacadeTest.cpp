// The sound facade on the real hub: the mixed stream and the levels it sends.
#include "FacadeSupport.h"

#include <functional>

namespace {

using namespace facadetest;
// Offsets within a stereo frame of the captured samples, as lastLevel expects them.
constexpr int kLeft = 0, kRight = 1;

TEST_F(Facade, MusicDucksUnderSpeechAndComesBackAfterIt) {
  std::string music = level("music.wav", 4000), speech = level("speech.wav", 1000);
  // Opposite pans put each sound on a side of its own, so both levels can be measured in the same
  // mix.
  PlayParams m = params(kSoundMusic, -128, kPlayLoop), s = params(kSoundSpeech, 128);
  SFXInstID musicId = sndPlayByFileName(music.c_str(), &m);
  ASSERT_NE(musicId, -1);
  run(100);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 255u);
  EXPECT_NEAR(lastLevel(kLeft, 50), 0.5, 0.01);

  ASSERT_NE(sndPlayByFileName(speech.c_str(), &s), -1);
  // The fade takes 500 ms and lands on the first update that starts with no time left, so one more
  // frame of 20 ms is needed.
  run(520);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 196u);            // 255 / 1.3 within 500 ms
  // 196 * 100 / 255 is 76.8, cut to 76 on the platform's scale, and so 0.76 of the sample value.
  EXPECT_NEAR(lastLevel(kLeft, 20), 0.5 * 0.76, 0.01);    // platform volume 76
  EXPECT_NEAR(lastLevel(kRight, 20), 0.5, 0.01);          // the speech itself

  // A second speech over the first lowers the music again from where it is.
  Recorder first;
  SFXInstID firstSpeech = sndGetSpeechHandle();
  (void)firstSpeech;
  ASSERT_NE(sndPlayByFileName(speech.c_str(), &s, &first), -1);
  run(520);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 150u);  // 196 / 1.3
  // 520 + 500 = 1020 ms passes the end of the 1000 ms speech. The next run gives the fade back up
  // its 500 ms and some frames to spare.
  run(500);                                     // the speech ends; the next update restores
  run(540);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 255u);
  EXPECT_EQ(sndGetSpeechHandle(), -1);
  EXPECT_NEAR(lastLevel(kLeft, 20), 0.5, 0.01);
  // Lowering and raising only changes the level; the music is the same instance throughout.
  EXPECT_EQ(sndGetMusicHandle(), musicId);
}

TEST_F(Facade, WithoutDuckingSpeechLeavesMusicAlone) {
  sndEnableAutoFade(false);
  std::string music = level("music.wav", 3000), speech = level("speech.wav", 300);
  PlayParams m = params(kSoundMusic, -128, kPlayLoop), s = params(kSoundSpeech, 128);
  sndPlayByFileName(music.c_str(), &m);
  SFXInstID sp = sndPlayByFileName(speech.c_str(), &s);
  run(600);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 255u);
  // With automatic fading off, the handle stays set after the speech has ended, so a caller must
  // ask whether it is finished and not rely on the handle becoming -1.
  EXPECT_EQ(sndGetSpeechHandle(), sp);  // the update leaves the slot alone
  EXPECT_TRUE(sndIsCurrentSpeechFinished());
  EXPECT_EQ(sndGetSpeechHandle(), sp);
}

TEST_F(Facade, OneSoundPerSlotAndANewMusicFadesInFromSilence) {
  std::string a = level("a.wav", 3000), b = level("b.wav", 3000, 0.25f);
  Recorder firstListener;
  PlayParams m = params(kSoundMusic, -128, kPlayLoop), amb = params(kSoundAmbient, 128, kPlayLoop);
  SFXInstID first = sndPlayByFileName(a.c_str(), &m, &firstListener);
  SFXInstID ambient = sndPlayByFileName(b.c_str(), &amb);
  run(100);
  EXPECT_NEAR(lastLevel(kLeft, 20), 0.5, 0.01);
  // Playing into the occupied music slot stops the old music first. The ambient sound has its own
  // slot and goes on.
  SFXInstID second = sndPlayByFileName(b.c_str(), &m);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 0u);  // from silence ...
  run(20);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 0u);
  run(20);
  EXPECT_EQ(sndGetCurrentMusicVolume(), 255u);  // ... to the set level on the second update
  run(20);
  EXPECT_NEAR(lastLevel(kLeft, 10), 0.25, 0.01);  // only the new music is heard
  EXPECT_EQ(sndGetMusicHandle(), second);
  EXPECT_TRUE(sndIsCurrentSoundFinished(first));
  ASSERT_EQ(firstListener.count(kSFXEnded), 1);
  // Being replaced in a slot counts as a requested end, unlike losing a channel to another sound.
  EXPECT_TRUE(firstListener.heard.back().byRequest);
  EXPECT_EQ(sndGetAmbientHandle(), ambient);
  EXPECT_EQ(sndStopAmbient(true), 0);
  EXPECT_EQ(sndGetAmbientHandle(), -1);
  // The slot is already empty, so there is nothing to stop and the call returns -3.
  EXPECT_EQ(sndStopAmbient(true), -3);

  // Muted, plays by file name are refused; a music that cannot play leaves none.
  sndMute(true);
  EXPECT_EQ(sndPlayByFileName(a.c_str(), &m), -1);
  sndMute(false);
  EXPECT_EQ(sndPlayByFileName("missing.wav", &m), -1);
  EXPECT_EQ(sndGetMusicHandle(), -1);
  // After both refused plays the earlier music is finished as well, and the music level stands at
  // the set 255 rather than at the silence a new music starts from.
  EXPECT_TRUE(sndIsCurrentSoundFinished(second));
  EXPECT_EQ(sndGetCurrentMusicVolume(), 255u);
}

TEST_F(Facade, FadesReachTheirTargetsAtTheirTimesAndMayStopTheType) {
  std::string music = level("music.wav", 3000);
  Recorder listener;
  PlayParams m = params(kSoundMusic, -128, kPlayLoop);
  sndPlayByFileName(music.c_str(), &m, &listener);
  run(100);
  // The third argument asks for the sounds of this type to be stopped once the target is reached.
  sndFadeMusicTo(0, 1000, true, true);
  EXPECT_TRUE(sndIsMusicFading());
  run(500);
  // Half of 255 is about 127. A frame of 20 ms moves the level by about 5, so the tolerance of 8
  // allows for one frame more or less.
  EXPECT_NEAR((double)sndGetCurrentMusicVolume(), 127.0, 8.0);
  // 980 ms of 1000 have passed, so the fade must still be running.
  run(480);
  EXPECT_TRUE(sndIsMusicFading());
  run(60);  // the target is reached on the first update that starts with no time left
  EXPECT_EQ(sndGetCurrentMusicVolume(), 0u);
  EXPECT_FALSE(sndIsMusicFading());
  EXPECT_EQ(listener.count(kSFXEnded), 1);  // stopped when done
  EXPECT_TRUE(sndIsCurrentMusicFinished());
  EXPECT_EQ(lastLevel(kLeft, 10), 0.0);

  sndFadeMusicTo(300, 100, false, true);  // out of range: nothing
  // A negative time is refused like the target of 300, which lies above 255; neither call starts a
  // fade.
  sndFadeMusicTo(100, -1, false, true);
  EXPECT_FALSE(sndIsMusicFading());
  sndSetGlobalVolume(kSoundNormal, 128);
  EXPECT_EQ(sndGetSFXVolume(), 128u);
  EXPECT_EQ(sndConvertToLocalVolumeRange(100), 255u);
  // The conversion goes from 0..100 to 0..255 and cuts the fraction: 50 * 255 / 100 = 127.5 gives
  // 127.
  EXPECT_EQ(sndConvertToLocalVolumeRange(50), 127u);
}

TEST_F(Facade, WithEveryChannelBusyTheLowestPrioritySoundIsTakenOver) {
  std::string file = level("fx.wav", 3000);
  // Sized once, because the facade keeps pointers to these listeners while the sounds play.
  std::vector<Recorder> listeners(16);
  std::vector<SFXInstID> ids;
  for (int i = 0; i < 16; ++i) {
    // The sixth sound has priority 10 and all others 128. It sits in the middle, so choosing by
    // position instead of by priority would end a different one.
    PlayParams p = params(kSoundNormal, 0, kPlayOnce, i == 5 ? 10 : 128);
    ids.push_back(sndPlayByFileName(file.c_str(), &p, &listeners[i]));
    ASSERT_NE(ids.back(), -1);
  }
  PlayParams p = params(kSoundNormal);
  SFXInstID extra = sndPlayByFileName(file.c_str(), &p);
  ASSERT_NE(extra, -1);
  // After this update the sound that lost its channel has been reported to its listener.
  run(20);
  EXPECT_TRUE(sndIsCurrentSoundFinished(ids[5]));
  ASSERT_EQ(listeners[5].count(kSFXEnded), 1);
  EXPECT_FALSE(listeners[5].heard.back().byRequest);  // taken over, not stopped
  for (int i = 0; i < 16; ++i)
    if (i != 5) {
      EXPECT_FALSE(sndIsCurrentSoundFinished(ids[i])) << i;
    }
  // The new sound took the place of the old one, so the number playing stays at the 16 WAV
  // channels.
  EXPECT_EQ(host::playingSoundCount(), 16);
}

TEST_F(Facade, ListenersMayPlayAndStopFromInsideTheirNotifications) {
  std::string file = level("fx.wav", 200), other = level("other.wav", 2000);
  // Ended: play the next sound at once (it may take the record just freed).
  Recorder chain;
  SFXInstID next = -1;
  // The check of next allows one follow-up sound only. It is started without a listener, so its
  // own end is not reported here.
  chain.action = [&](const GESoundFXInstance*, eSFXCallbackMsgType msg) {
    if (msg == kSFXEnded && next == -1) {
      PlayParams p = params(kSoundNormal);
      next = sndPlayByFileName(other.c_str(), &p);
    }
  };
  PlayParams p = params(kSoundNormal);
  SFXInstID first = sndPlayByFileName(file.c_str(), &p, &chain);
  run(300);
  ASSERT_NE(next, -1);
  // Heard copies the id when the notice arrives. Reading it later through the instance pointer
  // could give the id of the new sound, since the record may have been reused.
  EXPECT_EQ(chain.heard.back().id, first);  // the listener was told about its own sound
  EXPECT_FALSE(sndIsCurrentSoundFinished(next));
  EXPECT_EQ(sndFindInstInfo(next)->listener, nullptr);  // no listener leaked into the reused record
  EXPECT_EQ(chain.count(kSFXEnded), 1);

  // Started: stop the sound that is starting.
  Recorder stopper;
  stopper.action = [](const GESoundFXInstance* inst, eSFXCallbackMsgType msg) {
    if (msg == kSFXStarted) sndStopSound(inst->id, true);
  };
  // The stop runs inside this call, so the sound has already ended and its record is gone when the
  // play returns.
  SFXInstID gone = sndPlayByFileName(file.c_str(), &p, &stopper);
  EXPECT_TRUE(sndIsCurrentSoundFinished(gone));
  EXPECT_EQ(stopper.count(kSFXEnded), 1);
  EXPECT_EQ(sndFindInstInfo(gone), nullptr);

  // A music asked for while a music is being set up is refused; the first goes on.
  Recorder nested;
  // Starts at 0 so that the -1 expected below can come only from the refused inner play.
  SFXInstID inner = 0;
  nested.action = [&](const GESoundFXInstance*, eSFXCallbackMsgType msg) {
    PlayParams m = params(kSoundMusic);
    if (msg == kSFXStarted) inner = sndPlayByFileName(other.c_str(), &m);
  };
  PlayParams m = params(kSoundMusic);
  SFXInstID outer = sndPlayByFileName(other.c_str(), &m, &nested);
  EXPECT_EQ(inner, -1);
  EXPECT_NE(outer, -1);
  EXPECT_EQ(sndGetMusicHandle(), outer);
  // Later updates must not end the outer music because of the request that was refused in between.
  run(40);
  EXPECT_FALSE(sndIsCurrentMusicFinished());
}

TEST_F(Facade, ASoundStartedFromTheEndedNoticeOfAStopKeepsItsSlot) {
  std::string music = level("music.wav", 4000), sound = level("sound.wav", 2000);
  PlayParams m = params(kSoundMusic, -128, kPlayLoop);
  // One row for each type with a slot of its own: how to stop it and how to read the slot's
  // handle.
  struct Case {
    int type;
    std::function<void()> stop;
    std::function<SFXInstID()> slot;
  };
  const Case cases[] = {
      {kSoundSpeech, [] { sndStopSpeech(true); }, sndGetSpeechHandle},
      {kSoundMusic, [] { sndStopMusic(true); }, sndGetMusicHandle},
      {kSoundAmbient, [] { sndStopAmbient(true); }, sndGetAmbientHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Clears what the case before left playing, so that each one starts with empty slots.
    sndStopAll(false, nullptr);
    if (c.type == kSoundSpeech) {
      ASSERT_NE(sndPlayByFileName(music.c_str(), &m), -1);
      run(60);  // faded in
    }
    Recorder first;
    SFXInstID next = -1;
    first.action = [&](const GESoundFXInstance*, eSFXCallbackMsgType msg) {
      PlayParams p = params(c.type);
      // This play happens while the stop is still running and fills the slot again. The stop must
      // not clear the slot afterwards, or the new sound would lose its handle.
      if (msg == kSFXEnded && next == -1) next = sndPlayByFileName(sound.c_str(), &p);
    };
    PlayParams p = params(c.type);
    SFXInstID stopped = sndPlayByFileName(sound.c_str(), &p, &first);
    ASSERT_NE(stopped, -1);
    // Long enough for the 500 ms fade, so in the speech case the music has come down to 196 before
    // the stop.
    run(520);
    c.stop();
    ASSERT_NE(next, -1);
    EXPECT_EQ(c.slot(), next);
    EXPECT_TRUE(sndIsCurrentSoundFinished(stopped));
    EXPECT_FALSE(sndIsCurrentSoundFinished(next));
    if (c.type == kSoundSpeech) {
      // The new speech lowers the music again, 196 / 1.3 = 150. If the stop still raised the music
      // for the old speech, the level would end at 255.
      run(520);
      EXPECT_TRUE(sndIsPlayingSpeech());
      EXPECT_EQ(sndGetCurrentMusicVolume(), 150u);  // still lowered under the new speech
    }
  }
}

TEST_F(Facade, PausedSpeechIsNotStoppedAndPausesNotifyAsAsked) {
  std::string music = level("music.wav", 3000), speech = level("speech.wav", 2000);
  Recorder musicListener, ambientListener;
  PlayParams m = params(kSoundMusic), s = params(kSoundSpeech), a = params(kSoundAmbient);
  sndPlayByFileName(music.c_str(), &m, &musicListener);
  sndPlayByFileName(music.c_str(), &a, &ambientListener);
  SFXInstID sp = sndPlayByFileName(speech.c_str(), &s);
  run(100);
  EXPECT_EQ(sndPauseSpeech(true, false), 0);
  // A paused speech is left as it is: the request is only noted in the log, and the handle stays
  // valid. It has to be resumed first, as shown below.
  sndStopSpeech(true);
  EXPECT_TRUE(sndIsPlayingSpeech());
  EXPECT_EQ(sndGetSpeechHandle(), sp);
  char folder[256];
  ASSERT_TRUE(sys::getProfilePath(folder, sizeof(folder)));
  EXPECT_NE(sbtest::readFile(std::string(folder) + "SoundLog").find("Try to stop paused speech!"), std::string::npos);
  sndPauseSpeech(false, false);
  sndStopSpeech(true);
  EXPECT_FALSE(sndIsPlayingSpeech());
  EXPECT_EQ(sndGetSpeechHandle(), -1);

  // The second argument decides whether the listener is told. The music respects false, so its
  // count of pause notices stays 0.
  sndPauseMusic(true, false);
  EXPECT_EQ(musicListener.count(kSFXPaused), 0);
  sndPauseAmbient(true, false);  // always notifies
  EXPECT_EQ(ambientListener.count(kSFXPaused), 1);
  // A list of one type to leave out. The ambient sound resumes, while the music stays paused until
  // everything is resumed below.
  eSoundType spare = kSoundMusic;
  sndUnPauseAllBut(&spare, 1, true);
  EXPECT_EQ(ambientListener.count(kSFXResumed), 1);
  EXPECT_EQ(musicListener.count(kSFXResumed), 0);
  sndUnPauseAll(true);
  EXPECT_EQ(musicListener.count(kSFXResumed), 1);
}

}  // namespace
