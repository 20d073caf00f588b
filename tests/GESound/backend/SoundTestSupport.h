#pragma once
// A started device back end on the virtual clock, with its effect bank, the
// mixed stream captured, and the title folder current (sounds play by path).
#include "GEBase/System.h"
#include "GESound/GESoundFXBank.h"
#include "GESound/GESoundSystem.h"
#include "SoundWriters.h"
#include "support/SessionJournal.h"
#include "support/TestSupport.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace soundtest {

class BackEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    host::resetAudio();
    host::captureAudio(true);
    sbtest::startJournal();
    ASSERT_EQ(GESound::GESoundSystem::create(&base), 0);
    system = static_cast<GESound::GESoundSystem_TARN*>(base);
    ASSERT_EQ(system->initialize(nullptr), 0);
    bank = new GESound::GESoundFXBank();
    ASSERT_EQ(bank->initialize(system), 0);
    system->manageSFXBank(bank);
  }
  void TearDown() override {
    GESound::GESoundSystem::destroy(system);
    host::captureAudio(false);
    host::resetAudio();
  }
  // Writes a sound into the title folder; returns its relative name.
  std::string write(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(soundgen::writeFile(box.title.file(name), bytes));
    return name;
  }
  std::string level(const std::string& name, int ms, float value = 0.5f) {
    soundgen::Pcm pcm;
    pcm.samples.assign((std::size_t)host::kAudioRate * ms / 1000, value);
    return write(name, soundgen::wavBytes(pcm));
  }
  // Moves the clock on and runs one back-end update, as a frame does.
  void frame(int ms) {
    host::Session::get().advanceClock((std::uint64_t)ms * 1000);
    float dt = ms / 1000.0f;
    system->update(dt);
  }
  // Left-channel RMS (0..1) of what was mixed since the last call.
  double mixedLevel() {
    std::vector<std::int16_t> s = host::takeCapturedAudio();
    double sum = 0;
    for (std::size_t i = 0; i < s.size(); i += 2) sum += (double)s[i] * s[i];
    return s.empty() ? 0 : std::sqrt(sum / (double)(s.size() / 2)) / 32767.0;
  }
  std::string soundLog() {
    char folder[256];
    if (!sys::getProfilePath(folder, sizeof(folder))) return "";
    return sbtest::readFile(std::string(folder) + "SoundLog");
  }

  sbtest::HostSandbox box;
  GESound::GESoundSystem* base = nullptr;
  GESound::GESoundSystem_TARN* system = nullptr;
  GESound::GESoundFXBank* bank = nullptr;
};

}  // namespace soundtest
