// The sound output's cost: all 20 device channels busy (3 Ogg Vorbis, 16 WAV,
// 1 MIDI), looping, driven frame by frame through the back end and mixed by
// the audio hub, as a title's frames do. "cost_vs_realtime" is the CPU time
// spent per second of sound (0.02 is 2% of one core).
#include "GESound/GESoundFXBank.h"
#include "GESound/GESoundSystem.h"
#include "SoundWriters.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace GESound;

// Setup and teardown stay outside the timed loop, so only the frames are measured. The library may
// call this several times with growing iteration counts, so each call builds its own folder,
// sounds and system.
void MixTwentyChannels(benchmark::State& state) {
  char folder[] = "/tmp/sbsoundbench.XXXXXX";
  // The sound files are written, loaded and removed by bare name, so the working folder must be
  // this one until they are gone.
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
    state.SkipWithError("no temporary folder");
    return;
  }
  host::Session::get().useVirtualClock(true);
  host::resetAudio();
  soundgen::writeFile("music.ogg", soundgen::oggBytes(soundgen::tone(220, 4000, 44100, 2)));
  soundgen::writeFile("effect22.wav", soundgen::wavBytes(soundgen::tone(660, 1500, 22050)));
  soundgen::writeFile("effect44.wav", soundgen::wavBytes(soundgen::tone(880, 1500, 44100, 2)));
  soundgen::writeFile("tune.mid", soundgen::midiBytes(soundgen::tune()));

  GESoundSystem* system = nullptr;
  GESoundSystem::create(&system);
  system->initialize(nullptr);
  auto* bank = new GESoundFXBank();
  bank->initialize(system);
  system->manageSFXBank(bank);
  PlayParams loop;
  loop.playType = kPlayLoop;
  loop.volume = 40;
  std::vector<std::string> files(3, "music.ogg");
  // Even i takes the 44 file and odd i the 22 one, 8 of each: 3 + 16 + 1 = 20 sounds.
  for (int i = 0; i < 16; ++i) files.push_back(i % 2 ? "effect22.wav" : "effect44.wav");
  files.push_back("tune.mid");
  std::vector<GESoundBuffer*> buffers;
  int started = 0;
  for (const std::string& f : files) {
    GESoundBuffer* b = bank->loadSound(f.c_str());
    buffers.push_back(b);
    // A null buffer is not played and not counted.
    started += b && system->play(b, &loop, nullptr, nullptr) == 0;
  }
  // No return here: after the error the timed loop runs no pass, and the cleanup below still
  // happens.
  if (started != 20) state.SkipWithError("not every channel started (no sound font for MIDI?)");

  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    // The clock moves first, one 60 Hz frame in microseconds, so that the update and the mixing
    // both see the new time.
    host::Session::get().advanceClock(16667);
    system->update(dt);
    host::pumpAudio();
  }
  // Rate divides the seconds of sound by CPU time, and invert flips it: 600 frames are about 10 s,
  // so 0.5 s of CPU gives 0.05.
  state.counters["cost_vs_realtime"] =
      benchmark::Counter((double)state.iterations() * 16667e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Read before the buffers are freed.
  state.counters["sounds"] = host::playingSoundCount();

  for (GESoundBuffer* b : buffers) bank->freeMemory(b);
  GESoundSystem::destroy(system);
  host::resetAudio();
  // rmdir takes only an empty folder, so the files go first.
  for (const char* f : {"music.ogg", "effect22.wav", "effect44.wav", "tune.mid"}) std::remove(f);
  ::chdir("/");
  ::rmdir(folder);
}
BENCHMARK(MixTwentyChannels)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
