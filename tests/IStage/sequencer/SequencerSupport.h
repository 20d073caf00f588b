#pragma once
// The cue sequencer on the real sound engine and host hub, on the virtual
// clock, with the title folder current; a book stand-in that records page
// events; helpers to describe cues and to load XML packages.
#include "GESound/GESound.h"
#include "IStage/ISBookServices.h"
#include "IStage/ISSndApi.h"
#include "SoundWriters.h"
#include "support/TestSupport.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace seqtest {

using IStage::ISSequencer;

// "S3 W500 A80:c.wav E H50:f.ogg[hi|sub] K9": signal, wait, audio, empty,
// spoken word, other kind.
inline std::string describe(const ISSequencer::SoundCue& cue) {
  std::string out;
  for (const ISSequencer::SeqNode& n : cue.nodes) {
    if (!out.empty()) out += ' ';
    switch (n.kind) {
      case 0: out += "E"; break;
      case 1: out += "A" + std::to_string(n.value) + ":" + n.file; break;
      case 2: out += "W" + std::to_string(n.value); break;
      case 3: out += "H" + std::to_string(n.value) + ":" + n.file + "[" + n.highlight + "|" + n.subId + "]"; break;
      case 4: out += "S" + std::to_string(n.value); break;
      default: out += "K" + std::to_string(n.kind); break;
    }
  }
  return out;
}

struct Book : IStage::ISBookServices {
  std::string name = "Demo", language = "en";
  std::vector<std::pair<std::string, int>> events;
  std::string GetBookName() const override { return name; }
  std::string GetLanguage() const override { return language; }
  void SendSpreadEvent(const char* n, int v) override { events.emplace_back(n, v); }
};

struct Heard {
  std::vector<ISSequencerStateChanged> states;
  std::vector<ISSequencerEvent> events;
  std::vector<std::string> log;  // "state 0>1", "event 8/2"
  ISSndSeqCallback delegates() {
    ISSndSeqCallback d;
    d.stateChanged = [this](const ISSequencerStateChanged& c) {
      states.push_back(c);
      log.push_back("state " + std::to_string(c.oldState) + ">" + std::to_string(c.newState) +
                    (c.stoppedByCall ? " call" : ""));
    };
    d.event = [this](const ISSequencerEvent& e) {
      events.push_back(e);
      log.push_back("event " + std::to_string(e.code) + "/" + std::to_string(e.value));
    };
    return d;
  }
};

class Sequencer : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    std::filesystem::create_directories(box.title.file("audio"));
    host::resetAudio();
    host::Session::get().clearJournal();
    ASSERT_EQ(GESound::sndInit(), 0);
    GESound::sndMute(false);
    IStage::ISSetBookServices(&book);
    ISSnd_InitSequencer();  // no configuration: every package stays unloaded
  }
  void TearDown() override {
    ISSnd_ClearSequenceStopEvent();  // test delegates hold the test's locals
    ISSnd_DestroySequencer();
    IStage::ISSetBookServices(nullptr);
    GESound::sndUnInit();
    host::resetAudio();
  }
  // A WAV or OGG of `ms` in the title folder.
  std::string sound(const std::string& name, int ms) {
    soundgen::Pcm pcm = soundgen::tone(440, ms);
    bool ogg = name.size() > 4 && (name.substr(name.size() - 4) == ".ogg" || name.substr(name.size() - 4) == ".OGG");
    EXPECT_TRUE(soundgen::writeFile(box.title.file("audio/" + name), ogg ? soundgen::oggBytes(pcm) : soundgen::wavBytes(pcm)));
    return name;
  }
  // Loads XML text as package n, audio from "audio/".
  void package(int n, const std::string& xml) {
    std::string path = "cues" + std::to_string(n) + ".xml";
    ASSERT_TRUE(sbtest::writeFile(box.title.file(path), xml));
    ASSERT_EQ(ISSequencer::Load("audio/", path, n, *ISSequencer::s_NameToSoundCue[n]), 0);
  }
  // Frames of `ms` for `total` ms: clock, sound engine, hub, sequencer tick.
  void run(int total, int ms = 20) {
    for (int t = 0; t < total; t += ms) {
      host::Session::get().advanceClock((std::uint64_t)ms * 1000);
      float dt = ms / 1000.0f;
      GESound::sndUpdate(dt);
      host::pumpAudio();
      ISSnd_RunSequencer(ms);
    }
  }

  sbtest::HostSandbox box;
  Book book;
};

}  // namespace seqtest
