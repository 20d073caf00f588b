// What starting a MIDI song costs the thread that starts it (a page script's
// PlayMusic or PlaySequence reaches the audio hub's StartAudio), in real
// time, as a script's time bound counts it. Each iteration takes a fresh
// copy of the installed sound font, so that each measures a run's start:
//   prepare_ms           the song readied the way a spread's load has it
//                        done, on its worker (PrepareAudio: the font read,
//                        its presets loaded; never inside a frame);
//   first_start_ms       the first song started after it;
//   later_start_ms       a song started again (the mean of ten);
//   unprepared_start_ms  a first song with a font nobody readied, on the
//                        real clock: the start returns beside the font's
//                        load, the song silent until it is done;
//   unprepared_heard_ms  from that start to the song's first sound.
// The goal: the first start within a frame (16.7 ms) of a later one, and no
// start paying for the font.
#include "SoundWriters.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace T = Orvane::Tessel;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Starts the song and stops it again; the milliseconds the start took, or
// a negative number when it did not start.
double timedStart(T::CAudioHub& hub, const std::string& song) {
  const Clock::time_point from = Clock::now();
  const T::tAudioID id = hub.StartAudio(song, 100, 128, 0);
  const double ms = msSince(from);
  if (id == T::kNoAudioID) return -1;
  hub.StopAudio(id, true);
  return ms;
}

// A song whose font nobody readied, started on the real clock: the
// milliseconds the start took, or a negative number when it did not start;
// `heardMs` the milliseconds from the start to its first sound.
double startUnprepared(T::CAudioHub& hub, const std::string& song, double& heardMs) {
  host::Session& session = host::Session::get();
  session.useVirtualClock(false);
  host::resetAudio();
  host::captureAudio(true);
  const Clock::time_point from = Clock::now();
  const T::tAudioID id = hub.StartAudio(song, 100, 128, 0);
  const double ms = msSince(from);
  host::takeCapturedAudio();
  while (id != T::kNoAudioID && heardMs < 0 && msSince(from) < 10000) {
    host::pumpAudio();
    for (std::int16_t v : host::takeCapturedAudio())
      if (v != 0) {
        heardMs = msSince(from);
        break;
      }
  }
  if (id != T::kNoAudioID) hub.StopAudio(id, true);
  host::captureAudio(false);
  session.useVirtualClock(true);
  host::resetAudio();
  return id == T::kNoAudioID ? -1 : ms;
}

void MidiStart(benchmark::State& state) {
  const std::string installed = host::soundFontPath();
  if (installed.empty()) {
    state.SkipWithError("no sound font installed");
    return;
  }
  char folder[] = "/tmp/sbmidibench.XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
    state.SkipWithError("no temporary folder");
    return;
  }
  host::Session::get().useVirtualClock(true);
  host::resetAudio();
  const std::string song = "tune.mid";
  soundgen::writeFile(song, soundgen::midiBytes(soundgen::tune()));
  T::CAudioHub hub;
  double prepare = 0, first = 0, later = 0, unprepared = 0, heard = 0;
  int copy = 0;
  for (auto _ : state) {
    const std::string font = std::string(folder) + "/font" + std::to_string(copy++) + ".sf2";
    const std::string cold = std::string(folder) + "/cold" + std::to_string(copy) + ".sf2";
    std::filesystem::copy_file(installed, font);
    std::filesystem::copy_file(installed, cold);
    host::setSoundFontPath(font);
    Clock::time_point from = Clock::now();
    hub.PrepareAudio(song);
    prepare += msSince(from);
    const double firstMs = timedStart(hub, song);
    double laterMs = 0;
    for (int i = 0; i < 10; ++i) laterMs += timedStart(hub, song) / 10;
    host::setSoundFontPath(cold);
    double heardMs = -1;
    const double coldMs = startUnprepared(hub, song, heardMs);
    if (firstMs < 0 || laterMs < 0 || coldMs < 0 || heardMs < 0) {
      state.SkipWithError("a song did not start");
      break;
    }
    first += firstMs;
    later += laterMs;
    unprepared += coldMs;
    heard += heardMs;
    state.SetIterationTime(firstMs / 1000);
    std::filesystem::remove(font);
    std::filesystem::remove(cold);
  }
  const double n = (double)state.iterations();
  state.counters["prepare_ms"] = prepare / n;
  state.counters["first_start_ms"] = first / n;
  state.counters["later_start_ms"] = later / n;
  state.counters["unprepared_start_ms"] = unprepared / n;
  state.counters["unprepared_heard_ms"] = heard / n;
  host::setSoundFontPath("");
  host::resetAudio();
  std::remove(song.c_str());
  ::chdir("/");
  std::filesystem::remove_all(folder);
}
BENCHMARK(MidiStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
