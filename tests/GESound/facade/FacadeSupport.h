#pragma once
// The sound facade started on the real audio hub, on the virtual clock, with
// the mixed stream captured and the title folder current. Music is panned
// hard left and speech hard right where a test needs to hear them apart.
#include "GEBase/System.h"
#include "GESound/GESound.h"
#include "SoundWriters.h"
#include "support/TestSupport.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace facadetest {

using namespace GESound;

struct Heard {
  const GESoundFXInstance* instance;
  SFXInstID id;
  eSFXCallbackMsgType msg;
  bool byRequest;
};

// Records what it is told; a test may hang an action on a message.
struct Recorder : GESoundFXListener {
  std::vector<Heard> heard;
  std::function<void(const GESoundFXInstance*, eSFXCallbackMsgType)> action;
  bool Notify(const GESoundFXInstance* inst, eSFXCallbackMsgType msg, GESoundFXNotifyInfo* info) override {
    heard.push_back({inst, inst->id, msg, info && info->byRequest});
    if (action) action(inst, msg);
    return true;
  }
  int count(eSFXCallbackMsgType msg) const {
    int n = 0;
    for (const Heard& h : heard) n += h.msg == msg;
    return n;
  }
};

class Facade : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    host::resetAudio();
    host::captureAudio(true);
    host::Session::get().clearJournal();
    ASSERT_EQ(sndInit(), 0);
    sndEnableAutoFade(true);
    sndMute(false);
  }
  void TearDown() override {
    sndUnInit();
    host::captureAudio(false);
    host::resetAudio();
  }
  std::string level(const std::string& name, int ms, float value = 0.5f) {
    soundgen::Pcm pcm;
    pcm.samples.assign((std::size_t)host::kAudioRate * ms / 1000, value);
    EXPECT_TRUE(soundgen::writeFile(box.title.file(name), soundgen::wavBytes(pcm)));
    return name;
  }
  static PlayParams params(int type, int pan = 0, int playType = kPlayOnce, unsigned priority = 128) {
    PlayParams p;
    p.soundType = type;
    p.volume = 255;
    p.pan = pan;
    p.playType = playType;
    p.priority = priority;
    return p;
  }
  // Frames of `ms` each for `total` ms: clock, facade update, mix.
  void run(int total, int ms = 20) {
    host::takeCapturedAudio();
    for (int t = 0; t < total; t += ms) {
      host::Session::get().advanceClock((std::uint64_t)ms * 1000);
      float dt = ms / 1000.0f;
      sndUpdate(dt);
      host::pumpAudio();
    }
    captured = host::takeCapturedAudio();
  }
  // RMS (0..1) of one channel over the last `ms` mixed; the capture is
  // cleared by the next run.
  double lastLevel(int channel, int ms) {
    const std::vector<std::int16_t>& s = captured;
    std::size_t frames = s.size() / 2, n = std::min(frames, (std::size_t)host::kAudioRate * ms / 1000);
    double sum = 0;
    for (std::size_t i = frames - n; i < frames; ++i) sum += (double)s[2 * i + channel] * s[2 * i + channel];
    return n ? std::sqrt(sum / (double)n) / 32767.0 : 0;
  }

  sbtest::HostSandbox box;
  std::vector<std::int16_t> captured;
};

}  // namespace facadetest
