// The audio hub checked by what it mixes: sounds written by our own writers
// are played on the virtual clock and the captured 44.1 kHz stream is measured.
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"
#include "SoundWriters.h"
#include "support/TestSupport.h"
#include "support/SessionJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <time.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace T = Orvane::Tessel;
constexpr int kRate = host::kAudioRate;

struct Stereo {
  std::vector<std::int16_t> frames;  // interleaved
  std::size_t count() const { return frames.size() / 2; }
  double rms(int channel, std::size_t from, std::size_t to) const {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += (double)frames[2 * i + channel] * frames[2 * i + channel];
    return to > from ? std::sqrt(sum / (double)(to - from)) / 32767.0 : 0;
  }
  std::size_t audible() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count(); ++i) n += frames[2 * i] != 0 || frames[2 * i + 1] != 0;
    return n;
  }
};

class AudioHub : public ::testing::Test {
protected:
  void SetUp() override {
    host::Session::get().setDebugSink([this](unsigned, int, const std::string& text) { debug += text; });
    host::resetAudio();
    host::captureAudio(true);
    host::setSoundFontPath("");
  }
  void TearDown() override {
    host::captureAudio(false);
    host::resetAudio();
    host::Session::get().setDebugSink(nullptr);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = box.title.file(name);
    EXPECT_TRUE(soundgen::writeFile(path, bytes));
    return path;
  }
  // A sound holding one value throughout, so its length is exact in frames.
  std::string level(const std::string& name, int ms, float value = 0.25f) {
    soundgen::Pcm pcm;
    pcm.samples.assign((std::size_t)kRate * ms / 1000, value);
    return write(name, soundgen::wavBytes(pcm));
  }
  std::string tone(const std::string& name, int ms) { return write(name, soundgen::wavBytes(soundgen::tone(1000, ms))); }
  void advance(int ms) {
    host::Session::get().advanceClock((std::uint64_t)ms * 1000);
    host::pumpAudio();
  }
  Stereo take() { return Stereo{host::takeCapturedAudio()}; }
  // The font at `font` made unreadable, the song still plays: the
  // synthesiser that read the font is kept, and the file is not read again.
  void expectPlaysWithoutReadingAgain(const std::string& song, const std::string& font) {
    ASSERT_TRUE(soundgen::writeFile(font, "not a sound font"));
    T::tAudioID id = hub.StartAudio(song, 100, 128, 0);
    ASSERT_NE(id, T::kNoAudioID) << debug;
    advance(500);
    EXPECT_GT(take().rms(0, 0, kRate / 2), 0.01);
    hub.StopAudio(id, true);
  }

  sbtest::HostSandbox box;
  T::CAudioHub hub;
  std::string debug;
};

TEST_F(AudioHub, VolumeAndMasterVolumeScaleTheMixedTone) {
  std::string path = tone("tone.wav", 1000);
  const double full = 0.5 / std::sqrt(2.0);  // RMS of the tone at amplitude 0.5
  struct Case {
    int volume, master;
    double rms;
  } cases[] = {{100, 100, full}, {50, 100, full / 2}, {0, 100, 0}, {100, 50, full / 2}};
  for (const Case& c : cases) {
    host::resetAudio();
    hub.SetMasterVolume((std::uint8_t)c.master);
    T::tAudioID id = hub.StartAudio(path, (std::uint8_t)c.volume, 128, 0);
    ASSERT_NE(id, T::kNoAudioID);
    advance(400);
    Stereo s = take();
    ASSERT_GE(s.count(), (std::size_t)kRate * 4 / 10 - 1);
    for (int ch = 0; ch < 2; ++ch)
      EXPECT_NEAR(s.rms(ch, 1000, 16000), c.rms, 0.01) << "volume " << c.volume << " master " << c.master;
    hub.StopAudio(id, true);
  }
}

TEST_F(AudioHub, PanMovesTheEnergyBetweenLeftAndRight) {
  std::string path = tone("tone.wav", 1000);
  const double full = 0.5 / std::sqrt(2.0);
  struct Case {
    int pan;
    double left, right;
  } cases[] = {{-100, full, 0}, {0, full, full}, {100, 0, full}, {50, full / 2, full}};
  for (const Case& c : cases) {
    host::resetAudio();
    T::tAudioID id = hub.StartAudio(path, 100, 128, (std::int8_t)c.pan);
    advance(300);
    Stereo s = take();
    EXPECT_NEAR(s.rms(0, 1000, 12000), c.left, 0.01) << "pan " << c.pan;
    EXPECT_NEAR(s.rms(1, 1000, 12000), c.right, 0.01) << "pan " << c.pan;
    hub.StopAudio(id, true);
  }
}

// The strength of one pitch in the left side over frames [from, to).
double pitchLevel(const Stereo& s, double hz, std::size_t from, std::size_t to) {
  const double w = 2 * M_PI * hz / kRate;
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    re += s.frames[2 * i] * std::cos(w * (double)i);
    im += s.frames[2 * i] * std::sin(w * (double)i);
  }
  return 2 * std::hypot(re, im) / (double)(to - from) / 32767.0;
}

int loudestSample(const Stereo& s) {
  int peak = 0;
  for (std::int16_t v : s.frames) peak = std::max(peak, std::abs((int)v));
  return peak;
}

TEST_F(AudioHub, OverlappingSoundsAreTurnedDownTogetherNotCutFlat) {
  // A low tone near full scale, as a buzz is: alone it plays its own samples.
  const std::string bytes = soundgen::wavBytes(soundgen::tone(196, 600, kRate, 1, 0.9));
  const std::string path = write("buzz.wav", bytes);
  std::vector<float> decoded;
  ASSERT_TRUE(host::decodeAudio(bytes.data(), bytes.size(), 0, kRate, decoded, nullptr));
  hub.StartAudio(path, 100, 128, 0);
  advance(700);
  const Stereo alone = take();
  ASSERT_GE(alone.count(), decoded.size() / 2);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) changed += alone.frames[i] != std::lrint(decoded[i] * 32767.0f);
  EXPECT_EQ(changed, 0u) << "a sound under the ceiling passes as it is";

  // Three at once add up to 2.7 times full scale: the mix is turned down as
  // a whole, keeps its shape (no flat tops: little of the third harmonic)
  // and its loudness, and the same sounds mix the same bytes every time.
  std::vector<std::int16_t> runs[2];
  for (auto& run : runs) {
    host::resetAudio();
    for (int copy = 0; copy < 3; ++copy) hub.StartAudio(path, 100, 128, 0);
    advance(700);
    const Stereo s = take();
    ASSERT_GE(s.count(), (std::size_t)kRate * 6 / 10);
    EXPECT_LE(loudestSample(s), 31130);
    const std::size_t from = kRate / 10, to = kRate / 2;  // whole periods past the onset
    const double fundamental = pitchLevel(s, 196, from, to), third = pitchLevel(s, 3 * 196, from, to);
    EXPECT_GT(fundamental, 0.8);
    EXPECT_LT(third, fundamental / 30) << "the overlap's peaks are cut flat";
    run = s.frames;
  }
  EXPECT_TRUE(runs[0] == runs[1]) << "the same overlap mixed different bytes";

  // A second after the overlap the mix is back at full gain: the same sound
  // alone plays its own samples again.
  advance(1000);
  take();
  hub.StartAudio(path, 100, 128, 0);
  advance(700);
  const Stereo after = take();
  ASSERT_GE(after.count(), decoded.size() / 2);
  changed = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) changed += after.frames[i] != std::lrint(decoded[i] * 32767.0f);
  EXPECT_EQ(changed, 0u) << "the mix stayed turned down after the overlap";
}

TEST_F(AudioHub, SamplesThatAreNoNumbersPlayAsSilence) {
  // A float WAV of 0.25 whose middle samples are NaN and infinities.
  soundgen::Pcm pcm;
  pcm.samples.assign(441, 0.25f);
  std::string bytes = soundgen::wavBytes(pcm, 32);
  const std::size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  const float odd[3] = {std::nanf(""), INFINITY, -INFINITY};
  for (int k = 0; k < 3; ++k) std::memcpy(&bytes[data + 8 + 4 * (200 + k)], &odd[k], 4);
  hub.StartAudio(write("odd.wav", bytes), 100, 128, 0);
  advance(20);
  const Stereo s = take();
  ASSERT_GE(s.count(), 441u);
  for (std::size_t i = 0; i < 441; ++i) {
    const int expected = i >= 200 && i < 203 ? 0 : 8192;
    EXPECT_EQ(s.frames[2 * i], expected) << "frame " << i;
    EXPECT_EQ(s.frames[2 * i + 1], expected) << "frame " << i;
  }
}

struct Listener : T::IEventListener {
  static constexpr T::tEventType kTypes[1] = {T::kAllAudioHubEvents};
  Listener() : IEventListener(kTypes, 1) {}
  T::tEventStatus Notify(const T::CEventMessage& msg) override {
    events.push_back({msg.GetEventType(), msg.GetAudioData().audioID, msg.GetAudioData().timeMs});
    return T::kEventStatusOK;
  }
  struct Seen {
    T::tEventType type;
    unsigned long id;
    std::uint32_t ms;
  };
  std::vector<Seen> events;
};

TEST_F(AudioHub, ARepeatPlaysExactlyItsCountAndTellsItsListenerOnce) {
  std::string path = level("level.wav", 100);
  Listener listener;
  T::tAudioID id = hub.StartAudio(path, 100, 128, 0, &listener, 2, T::kAudioOptionLoop | T::kAudioOptionDoneMsg);
  advance(295);
  EXPECT_TRUE(hub.IsAudioPlaying(id));
  advance(10);
  EXPECT_FALSE(hub.IsAudioPlaying(id));
  advance(200);
  EXPECT_EQ(take().audible(), (std::size_t)3 * kRate / 10);  // three plays, no gap, nothing after
  host::deliverEvents();
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].type, T::kAudioCompletedEvent);
  EXPECT_EQ(listener.events[0].id, id);
  EXPECT_EQ(listener.events[0].ms, 300u);

  T::tAudioID forever = hub.StartAudio(path, 100, 128, 0, nullptr, T::kAudioRepeatForever, T::kAudioOptionLoop);
  advance(2000);
  EXPECT_TRUE(hub.IsAudioPlaying(forever));
  EXPECT_EQ(take().audible(), (std::size_t)2 * kRate);
}

TEST_F(AudioHub, PauseAndResumeShiftTheEndByThePausedTime) {
  std::string path = level("level.wav", 300);
  T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
  advance(100);
  hub.PauseAudio(id);
  advance(200);
  EXPECT_TRUE(hub.IsAudioPlaying(id));  // a paused sound still counts as playing
  hub.ResumeAudio(id);
  advance(190);
  EXPECT_TRUE(hub.IsAudioPlaying(id));
  advance(20);
  EXPECT_FALSE(hub.IsAudioPlaying(id));
  Stereo s = take();
  EXPECT_EQ(s.audible(), (std::size_t)3 * kRate / 10);
  EXPECT_EQ(s.rms(0, kRate / 10 + 10, 3 * kRate / 10 - 10), 0.0);  // silent while paused
  EXPECT_GT(s.rms(0, 3 * kRate / 10 + 10, 4 * kRate / 10), 0.2);

  // The whole output pauses the same way.
  T::tAudioID second = hub.StartAudio(path, 100, 128, 0);
  hub.PauseAudioSystem();
  advance(500);
  EXPECT_TRUE(hub.IsAudioPlaying(second));
  hub.ResumeAudioSystem();
  advance(310);
  EXPECT_FALSE(hub.IsAudioPlaying(second));
}

TEST_F(AudioHub, AStoppedSoundIsSilentFromTheStopOnAndIdsAreNeverReused) {
  std::string path = level("level.wav", 1000);
  T::tAudioID first = hub.StartAudio(path, 100, 128, 0);
  advance(100);
  hub.StopAudio(first, false);
  EXPECT_FALSE(hub.IsAudioPlaying(first));
  advance(300);
  EXPECT_EQ(take().audible(), (std::size_t)kRate / 10);

  T::tAudioID second = hub.StartAudio(path, 100, 128, 0);
  host::resetAudio();
  T::tAudioID third = hub.StartAudio(path, 100, 128, 0);
  EXPECT_GT(second, first);
  EXPECT_GT(third, second);
  EXPECT_FALSE(hub.IsAudioPlaying(second));  // gone with the reset, and its id stays retired
  EXPECT_EQ(hub.StartAudio(box.title.file("missing.wav"), 100, 128, 0), T::kNoAudioID);
  EXPECT_NE(debug.find("missing.wav"), std::string::npos);
}

TEST_F(AudioHub, DamagedOrUnplayableFilesAreRefusedWithATraceNamingThem) {
  std::string wav = soundgen::wavBytes(soundgen::tone(440, 50));
  const auto patched = [&wav](std::size_t at, const std::string& bytes) {
    std::string w = wav;
    w.replace(at, bytes.size(), bytes);
    return w;
  };
  std::string ogg = soundgen::oggBytes(soundgen::tone(440, 200));
  std::string midi = soundgen::midiBytes(soundgen::tune());
  const std::string header = soundgen::midiHeader(0, 1, 480);
  const auto song = [&header](const std::vector<soundgen::MidiEvent>& events) {
    return header + soundgen::midiChunk("MTrk", soundgen::midiTrack(events));
  };
  std::vector<soundgen::MidiEvent> burst;  // more notes on one tick than a block may start
  for (int i = 0; i < 600; ++i) burst.push_back({0, std::string{(char)(0x90 | i % 16), (char)(36 + i % 48), 100}});
  // More events than a song of no length may hold.
  const std::vector<soundgen::MidiEvent> dense(6000, soundgen::MidiEvent{0, "\xB0\x07\x64"});
  const bool font = !host::soundFontPath().empty();
  // A WAV file whose data is a tiny part of it: the rest a chunk of nothing.
  std::string padded = soundgen::wavBytes(soundgen::tone(440, 10));
  padded.insert(36, "JUNK" + std::string("\x00\x00\x02\x00", 4) + std::string(128 * 1024, '\0'));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason = "";
  } cases[] = {
      {"empty", ""},
      {"riff only", wav.substr(0, 12)},
      {"no data chunk", wav.substr(0, 36)},
      {"no channels", patched(22, std::string(2, '\0'))},
      {"unknown sample coding", patched(20, "\x39\x30")},
      {"no sample rate", patched(24, std::string(4, '\0'))},
      {"format chunk cut", wav.substr(0, 30)},
      {"not a sound", "hello, this is text and no sound at all"},
      {"wav mostly padding", padded, "that plays 441 frames"},
      {"ogg header cut", ogg.substr(0, 60)},
      {"ogg garbled", "OggS" + std::string(200, '\x55')},
      // A book of millions of entries in a few bytes: the decoder would take
      // a stack array of eight bytes an entry and crash.
      {"vorbis huge codebook", soundgen::oggVorbisHeaders({{(1u << 23) - 1}}), "a Vorbis codebook of 8388607 entries"},
      {"vorbis huge codebook in the next link", ogg + soundgen::oggVorbisHeaders({{1u << 20}}), "of 1048576 entries"},
      {"vorbis codebooks wider than the file", soundgen::oggVorbisHeaders({{32768, 255}}), "Vorbis codebooks of"},
      // The file reader gives up on a chain whose next link has only its
      // first header, and loses memory doing so.
      {"vorbis next link's headers cut", soundgen::oggVorbisHeaders({{1000, 2}}) + ogg.substr(0, 58),
       "the Vorbis headers of link 2 cut short"},
      {"midi header cut", midi.substr(0, 10)},
      {"midi without tracks", midi.substr(0, 14)},
      {"midi track cut", midi.substr(0, 26)},
      {"midi garbled track", midi.substr(0, 22) + std::string(40, '\xF5')},
      {"midi chunk of another name, cut", soundgen::midiHeader(1, 2, 480) + soundgen::midiChunk("Mtrk", "") + "MTr",
       "track 1 of 2 missing"},
      // The player would read this one for ever on its first tick: the chunk's
      // length leads back to itself.
      {"midi chunk leading back to itself", header + "Mtrk" + std::string("\xFF\xFF\xFF\xFC", 4) + std::string(8, '\0'),
       "a chunk of 4294967292 bytes past the end of the file"},
      {"midi track cut in an event", header + soundgen::midiChunk("MTrk", std::string("\x00\x90\x3c", 3)),
       "cut by the end of its track"},
      {"midi track without its end", header + soundgen::midiChunk("MTrk", std::string("\x00\x90\x3c\x64", 4)),
       "no end-of-track event"},
      {"midi tempo of a microsecond", song({{0, std::string("\xFF\x51\x03\x00\x00\x01", 6)}, {0, "\x90\x3c\x64"}}),
       "a tempo of 1 microseconds"},
      {"midi gap of days", song({{0, "\x90\x3c\x64"}, {0x0FFFFFFF, "\x80\x3c\x40"}}), "at most an hour"},
      {"midi events beyond its length", song(dense), "6001 events in a song of 0 seconds"},
      {"midi notes beyond a block's work", song(burst), font ? "more than 512 events in one block" : ""},
  };
  for (const Case& c : cases) {
    const std::string path = write(std::string(c.name) + ".bin", c.bytes);
    debug.clear();
    EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID) << c.name;
    const std::size_t trace = debug.find("audio: cannot play " + path + ": ");
    EXPECT_NE(trace, std::string::npos) << c.name << ": " << debug;
    EXPECT_NE(debug.find(c.reason, trace), std::string::npos) << c.name << ": " << debug;
  }
  // A truncated data chunk plays what is there.
  EXPECT_NE(hub.StartAudio(write("cut.wav", wav.substr(0, wav.size() / 2)), 100, 128, 0), T::kNoAudioID);
  // A pipe under a sound's name is refused at once, never waited on; so are a
  // folder and a device.
  const std::string pipe = write("pipe.wav", "");
  ASSERT_TRUE(std::remove(pipe.c_str()) == 0 && ::mkfifo(pipe.c_str(), 0600) == 0);
  const std::string folder = write("folder.wav", "");
  ASSERT_TRUE(std::remove(folder.c_str()) == 0 && ::mkdir(folder.c_str(), 0700) == 0);
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{pipe, "it is a pipe, not a regular file"},
                                     {folder, "it is a folder, not a regular file"},
                                     {"/dev/zero", "it is a device, not a regular file"}}) {
    debug.clear();
    EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID) << path;
    EXPECT_NE(debug.find("audio: cannot play " + path + ": " + reason), std::string::npos) << debug;
  }
  // Refused again unchanged, it is not named again; after a reset (a fresh
  // device) it is.
  debug.clear();
  EXPECT_EQ(hub.StartAudio("/dev/zero", 100, 128, 0), T::kNoAudioID);
  EXPECT_EQ(debug, "");
  host::resetAudio();
  EXPECT_EQ(hub.StartAudio("/dev/zero", 100, 128, 0), T::kNoAudioID);
  EXPECT_NE(debug.find("audio: cannot play /dev/zero: it is a device, not a regular file"), std::string::npos) << debug;
}

// The device's own sounds (its audio folder) are the device's: a link there
// is followed wherever it leads, as the device has it; a pipe there is still
// refused, named. A title's sound linking out stays refused.
TEST_F(AudioHub, TheDevicesOwnSoundsFollowTheirLinksButAreNeverAPipe) {
  sbtest::TempDir elsewhere;
  ASSERT_TRUE(soundgen::writeFile(elsewhere.file("error.wav"), soundgen::wavBytes(soundgen::tone(1000, 50))));
  const std::string audio = box.device.file("audio/");
  ASSERT_TRUE(std::filesystem::create_directories(audio));
  std::filesystem::create_symlink(elsewhere.file("error.wav"), audio + "error.wav");
  EXPECT_NE(hub.StartAudio(audio + "error.wav", 100, 128, 0), T::kNoAudioID) << debug;
  ASSERT_EQ(::mkfifo((audio + "pipe.wav").c_str(), 0600), 0);
  debug.clear();
  EXPECT_EQ(hub.StartAudio(audio + "pipe.wav", 100, 128, 0), T::kNoAudioID);
  EXPECT_NE(debug.find("audio: cannot play " + audio + "pipe.wav: it is a pipe, not a regular file"), std::string::npos)
      << debug;
  // Not one of them by its name only: a step back out of the audio folder.
  std::filesystem::create_symlink(elsewhere.file("error.wav"), box.device.file("linked.wav"));
  EXPECT_EQ(hub.StartAudio(audio + "../linked.wav", 100, 128, 0), T::kNoAudioID);
  std::filesystem::create_symlink(elsewhere.file("error.wav"), box.title.file("out.wav"));
  EXPECT_EQ(hub.StartAudio(box.title.file("out.wav"), 100, 128, 0), T::kNoAudioID);
}

// A refused file is remembered by path, size and change time: played again
// it is not read or named again, each play still refused; changed, it is
// read again.
TEST_F(AudioHub, ARefusedSoundIsNamedOnceUntilItsFileChanges) {
  const std::string path = write("prompt.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
  const std::string named = "audio: cannot play " + path + ": ";
  for (int play = 0; play < 3; ++play) EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID) << play;
  EXPECT_EQ(sbtest::count(debug, named), 1) << debug;
  // Mended in place: it plays.
  ASSERT_TRUE(soundgen::writeFile(path, soundgen::wavBytes(soundgen::tone(1000, 50))));
  const T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
  EXPECT_NE(id, T::kNoAudioID) << debug;
  hub.StopAudio(id, true);
  // Damaged again, otherwise: named again, once.
  ASSERT_TRUE(soundgen::writeFile(path, "RIFF\x10\0\0\0WAVEjunkjunkjunk"));
  for (int play = 0; play < 2; ++play) EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID) << play;
  EXPECT_EQ(sbtest::count(debug, named), 2) << debug;
}

// A WAV file cut short (its data chunk declaring more than is there) plays
// what it holds, as before, and is named once.
TEST_F(AudioHub, AWavCutShortPlaysWhatItHoldsAndIsNamedOnce) {
  const std::string wav = soundgen::wavBytes(soundgen::tone(1000, 100));
  const std::size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  const std::uint32_t declared = (std::uint8_t)wav[data + 4] | (std::uint8_t)wav[data + 5] << 8 |
                                 (std::uint8_t)wav[data + 6] << 16 | (std::uint32_t)(std::uint8_t)wav[data + 7] << 24;
  const std::string cut = write("cut.wav", wav.substr(0, 64));
  const std::string whole = write("whole.wav", wav);
  for (const std::string& path : {cut, cut, whole}) {
    const T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
    EXPECT_NE(id, T::kNoAudioID) << path;
    hub.StopAudio(id, true);
  }
  const std::string named = "audio: " + cut + " is damaged: its data chunk declares " + std::to_string(declared) +
                            " bytes, " + std::to_string(64 - (data + 8)) + " are there; it plays what it holds";
  EXPECT_EQ(sbtest::count(debug, named), 1) << debug;
  EXPECT_EQ(debug.find(whole), std::string::npos) << debug;
}

// A song whose events on one tick are more than a block may render is stopped
// there, and named; what came before it played.
TEST_F(AudioHub, ASongBeyondTheWorkOfABlockIsStoppedThereAndNamed) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  std::vector<soundgen::MidiEvent> events = {{0, "\x90\x3c\x64"}};
  for (int i = 0; i < 600; ++i) events.push_back({i ? 0u : 960u, std::string{(char)(0x91 | i % 15), (char)(36 + i % 48), 100}});
  events.push_back({960, "\x80\x3c\x40"});
  const std::string path =
      write("burst.mid", soundgen::midiHeader(0, 1, 480) + soundgen::midiChunk("MTrk", soundgen::midiTrack(events)));
  Listener listener;
  T::tAudioID id = hub.StartAudio(path, 100, 128, 0, &listener, 0, T::kAudioOptionDoneMsg);
  ASSERT_NE(id, T::kNoAudioID) << debug;
  advance(900);
  EXPECT_TRUE(hub.IsAudioPlaying(id));
  EXPECT_EQ(debug.find("audio: stopped"), std::string::npos) << debug;
  advance(200);
  EXPECT_FALSE(hub.IsAudioPlaying(id));
  EXPECT_NE(debug.find("audio: stopped " + path + ": more than 512 events in one block"), std::string::npos) << debug;
  EXPECT_GT(take().rms(0, 0, kRate * 9 / 10), 0.001);
  host::deliverEvents();
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].type, T::kAudioCompletedEvent);
}

// Files larger than any sound of their kind are refused before they are read.
TEST_F(AudioHub, FilesLargerThanTheirKindMayHoldAreNotRead) {
  struct Case {
    const char* name;
    std::string head;
    std::size_t size;
  } cases[] = {
      {"long.wav", soundgen::wavBytes(soundgen::tone(440, 10)), (64u << 20) + 1},
      {"long.ogg", soundgen::oggBytes(soundgen::tone(440, 100)), (32u << 20) + 1},
      {"long.mid", soundgen::midiBytes(soundgen::tune()), (1u << 20) + 1},
  };
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.head);
    std::filesystem::resize_file(path, c.size);  // the rest a hole, read as zeros
    debug.clear();
    EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID) << c.name;
    EXPECT_NE(debug.find(path + ": a sound file of " + std::to_string(c.size) + " bytes"), std::string::npos)
        << c.name << ": " << debug;
  }
}

// Every sample form a recorder or an editor writes plays its own samples,
// the first channel on the left and the second on the right, for its length.
TEST_F(AudioHub, EveryWavSampleFormPlaysItsSamplesOnTheirSides) {
  struct Case {
    int bits;
    bool extensible;
    int channels;
    unsigned formatTag;  // what the writer put in the file, so each row is its form
  } cases[] = {
      {8, false, 1, 1},  {8, false, 2, 1},  {16, false, 1, 1},     {16, false, 2, 1},     {24, false, 2, 1},
      {32, false, 1, 3}, {32, false, 2, 3}, {16, true, 2, 0xFFFE}, {24, true, 1, 0xFFFE}, {32, true, 2, 0xFFFE},
  };
  const std::size_t frames = 4410;
  for (const Case& c : cases) {
    soundgen::Pcm pcm;
    pcm.channels = c.channels;
    for (std::size_t i = 0; i < frames; ++i) {
      pcm.samples.push_back(0.5f);
      if (c.channels == 2) pcm.samples.push_back(-0.25f);
    }
    const std::string bytes = soundgen::wavBytes(pcm, c.bits, c.extensible);
    const std::string form = std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels" +
                             (c.extensible ? ", extensible" : "");
    ASSERT_GT(bytes.size(), 22u) << form;
    EXPECT_EQ((unsigned char)bytes[20] | ((unsigned char)bytes[21] << 8), c.formatTag) << form;
    std::vector<float> out;
    std::string error;
    ASSERT_TRUE(host::decodeAudio(bytes.data(), bytes.size(), 0, 10 * kRate, out, &error)) << form << ": " << error;
    ASSERT_EQ(out.size(), 2 * frames) << form;
    const float tolerance = c.bits == 8 ? 1.0f / 100 : 1.0f / 10000;
    const float right = c.channels == 2 ? -0.25f : 0.5f;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < frames; ++i)
      wrong += std::fabs(out[2 * i] - 0.5f) > tolerance || std::fabs(out[2 * i + 1] - right) > tolerance;
    EXPECT_EQ(wrong, 0u) << form << ": first frame " << out[0] << ", " << out[1];
  }
}

TEST_F(AudioHub, EachKindDecodesToItsLengthAtTheMixRate) {
  struct Case {
    const char* name;
    std::string bytes;
    double seconds;
    double rms;  // of the tone, left channel; < 0: only "some sound"
  } cases[] = {
      {"wav 16-bit mono 44.1k", soundgen::wavBytes(soundgen::tone(1000, 500)), 0.5, 0.354},
      {"wav 8-bit mono 22.05k", soundgen::wavBytes(soundgen::tone(1000, 500, 22050), 8), 0.5, 0.354},
      {"wav 16-bit stereo 48k", soundgen::wavBytes(soundgen::tone(1000, 500, 48000, 2)), 0.5, 0.354},
      {"wav 24-bit stereo 96k", soundgen::wavBytes(soundgen::tone(1000, 500, 96000, 2), 24), 0.5, 0.354},
      {"wav float mono 8k", soundgen::wavBytes(soundgen::tone(1000, 500, 8000), 32), 0.5, 0.354},
      {"ogg mono 44.1k", soundgen::oggBytes(soundgen::tone(1000, 500)), 0.5, 0.354},
      {"ogg stereo 32k", soundgen::oggBytes(soundgen::tone(1000, 500, 32000, 2)), 0.5, 0.354},
      {"ogg chain of two links", soundgen::oggVorbisHeaders({{1000, 2}}) + soundgen::oggBytes(soundgen::tone(1000, 500)),
       0.5, 0.354},
  };
  for (const Case& c : cases) {
    std::vector<float> out;
    std::string error;
    ASSERT_TRUE(host::decodeAudio(c.bytes.data(), c.bytes.size(), 0, 10 * kRate, out, &error)) << c.name << error;
    EXPECT_NEAR((double)out.size() / 2, c.seconds * kRate, 2) << c.name;
    double sum = 0;
    std::size_t from = out.size() / 2 / 5, to = out.size() / 2 * 4 / 5;
    for (std::size_t i = from; i < to; ++i) sum += out[2 * i] * out[2 * i];
    EXPECT_NEAR(std::sqrt(sum / (double)(to - from)), c.rms, 0.02) << c.name;
  }
}

TEST_F(AudioHub, MidiPlaysWithTheSoundFontAndFailsClearlyWithoutOne) {
  std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  if (!host::soundFontPath().empty()) {
    // A font of this test's own, so that it is read for the first time here.
    std::string font = box.title.file("font.sf2");
    std::filesystem::copy_file(host::soundFontPath(), font);
    host::setSoundFontPath(font);
    T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
    ASSERT_NE(id, T::kNoAudioID) << debug;
    advance(1000);
    EXPECT_TRUE(hub.IsAudioPlaying(id));  // two and a half beats at 120 a minute: 1.25 s
    advance(1100);
    EXPECT_FALSE(hub.IsAudioPlaying(id));
    Stereo s = take();
    EXPECT_GT(s.rms(0, 0, kRate), 0.01);
    // A chunk of a kind no player knows is passed over, as the format asks.
    const std::string tune = soundgen::midiBytes(soundgen::tune());
    const std::string other = tune.substr(0, 14) + soundgen::midiChunk("XTRA", "notes") + tune.substr(14);
    std::vector<float> out;
    std::string error;
    ASSERT_TRUE(host::decodeAudio(other.data(), other.size(), 0, 5 * kRate, out, &error)) << error;
    EXPECT_NEAR((double)out.size() / 2, 1.25 * kRate, 200);
    // The font is read once per process: the next song does not read the file again.
    expectPlaysWithoutReadingAgain(path, font);
  }
  host::setSoundFontPath(box.title.file("no-such-font.sf2"));
  debug.clear();
  EXPECT_EQ(hub.StartAudio(path, 100, 128, 0), T::kNoAudioID);
  EXPECT_NE(debug.find("sound font"), std::string::npos) << debug;
}

// Songs with two other fonts first fill the synthesisers kept between songs;
// the font of the song after them is still the one kept for the next song.
TEST_F(AudioHub, TheFontOfTheLastSongIsKeptOverFontsUsedBefore) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  const std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  const std::string installed = host::soundFontPath();
  std::string font;
  for (const char* name : {"earlier1.sf2", "earlier2.sf2", "now.sf2"}) {
    font = box.title.file(name);
    std::filesystem::copy_file(installed, font);
    host::setSoundFontPath(font);
    T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
    ASSERT_NE(id, T::kNoAudioID) << name << ": " << debug;
    advance(100);
    hub.StopAudio(id, true);
  }
  // Not read again: the synthesiser that played it is kept.
  expectPlaysWithoutReadingAgain(path, font);
}

// A song readied where the title waits (its spread's load, on the load's
// worker) is the one its first start plays with: that start loads no font.
// Once it is loaded the font file is made unreadable, and the song still
// plays, every preset's samples read from the bytes read once. A file of
// another kind readies nothing.
TEST_F(AudioHub, AReadiedSongStartsWithoutReadingItsFontAgain) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  const std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  const std::string font = box.title.file("prepared.sf2");
  std::filesystem::copy_file(host::soundFontPath(), font);
  host::setSoundFontPath(font);
  hub.PrepareAudio(tone("tone.wav", 100));
  EXPECT_FALSE(host::songsReady()) << "a sound of another kind";
  std::thread([&] { hub.PrepareAudio(path); }).join();
  EXPECT_TRUE(host::songsReady());
  expectPlaysWithoutReadingAgain(path, font);
  // Another instrument's samples, first asked for now, come from those bytes too.
  const std::string other = write("flute.mid", soundgen::midiBytes(soundgen::tune(), 73));
  expectPlaysWithoutReadingAgain(other, font);
  EXPECT_EQ(debug.find("sound font"), std::string::npos) << debug;
}

// Only the library's first synthesiser draws on the standard random
// generator, and it draws from a state of its own: what a title draws after
// a song was readied (by its spread's load, on the load's worker) is what
// it draws without songs.
TEST_F(AudioHub, ATitleDealsAfterASongsLoadAsWithoutIt) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  const std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  const std::string font = box.title.file("beside.sf2");
  std::filesystem::copy_file(host::soundFontPath(), font);
  host::setSoundFontPath(font);
  std::srand(77);
  const int before = std::rand();
  std::thread([&] { hub.PrepareAudio(path); }).join();
  ASSERT_TRUE(host::songsReady());
  std::vector<int> after(1000);
  for (int& v : after) v = std::rand();
  std::srand(77);
  EXPECT_EQ(std::rand(), before);
  std::size_t differ = 0;
  for (int v : after) differ += v != std::rand();
  EXPECT_EQ(differ, 0u) << "of " << after.size() << " draws";
}

// The font's load runs on its one thread: the synthesiser's library reads
// the presets only, and starts no pool of workers beside the title.
TEST_F(AudioHub, AFontLoadsOnOneThreadAlone) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  auto threads = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  const std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  const std::string font = box.title.file("alone.sf2");
  std::filesystem::copy_file(host::soundFontPath(), font);
  host::setSoundFontPath(font);
  const std::size_t before = threads();
  auto loaded = std::async(std::launch::async, [&] { hub.PrepareAudio(path); });
  // Beside this test's own, the load's thread only.
  std::size_t most = 0;
  while (loaded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) most = std::max(most, threads());
  loaded.get();
  EXPECT_LE(most, before + 1);
  ASSERT_TRUE(host::songsReady());
}

// A song nobody readied, on the real clock: its start returns at once,
// spending on the calling thread (a script's, whose bound counts its
// processor time) a fraction of what the font's load spends; the song is
// silent while its font loads beside it, then plays. A font that cannot be
// loaded ends the song, named once.
TEST_F(AudioHub, ASongNobodyReadiedStartsAtOnceAndSoundsOnceItsFontIsLoaded) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  const auto threadMs = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
  };
  const std::string path = write("tune.mid", soundgen::midiBytes(soundgen::tune()));
  const std::string installed = host::soundFontPath(), readied = box.title.file("readied.sf2"),
                    later = box.title.file("later.sf2");
  std::filesystem::copy_file(installed, readied);
  std::filesystem::copy_file(installed, later);
  host::setSoundFontPath(readied);
  double from = threadMs();
  hub.PrepareAudio(path);  // the load's cost, on this thread
  const double loadMs = threadMs() - from;

  host::Session::get().useVirtualClock(false);
  struct Virtual {
    ~Virtual() { host::Session::get().startVirtualClock(); }
  } restore;
  host::resetAudio();
  host::setSoundFontPath(later);
  from = threadMs();
  const T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
  const double startMs = threadMs() - from;
  ASSERT_NE(id, T::kNoAudioID) << debug;
  EXPECT_LT(startMs, loadMs / 2) << "the start took " << startMs << " ms of its thread, the load " << loadMs;
  EXPECT_TRUE(hub.IsAudioPlaying(id));
  // Heard once the load is done, silent until then: at least the first
  // chunk the mixer reads of it (1024 frames), where a song started with its
  // font ready sounds within its first hundred.
  host::takeCapturedAudio();  // the stream before the start
  Stereo heard;
  std::size_t firstSound = 0;
  for (int polls = 0; polls < 6000 && firstSound == 0; ++polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host::pumpAudio();
    const std::vector<std::int16_t> more = host::takeCapturedAudio();
    heard.frames.insert(heard.frames.end(), more.begin(), more.end());
    for (std::size_t i = 0; i < heard.count() && firstSound == 0; ++i)
      if (heard.frames[2 * i] != 0) firstSound = i;
  }
  EXPECT_GE(firstSound, 1024u) << "the song sounded before its font could load, or never";
  hub.StopAudio(id, true);

  const std::string brokenFont = box.title.file("broken.sf2");
  ASSERT_TRUE(soundgen::writeFile(brokenFont, "not a sound font"));
  host::setSoundFontPath(brokenFont);
  debug.clear();
  const T::tAudioID broken = hub.StartAudio(path, 100, 128, 0);
  for (int polls = 0; polls < 6000 && hub.IsAudioPlaying(broken); ++polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host::pumpAudio();
  }
  EXPECT_FALSE(hub.IsAudioPlaying(broken));
  EXPECT_NE(debug.find("cannot load the sound font"), std::string::npos) << debug;
}

// Four quarter notes, the second half at twice the speed: 1 s + 0.5 s. The
// song ends on its tempo map's time, and two runs on the virtual clock write
// the same bytes to the sound file, each with a synthesiser of its own as two
// runs of the runner have.
TEST_F(AudioHub, ASongFollowsItsTempoChangesAndMixesTheSameBytesEveryRun) {
  if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
  const std::vector<soundgen::Note> notes = {{0, 480, 60, 100}, {480, 480, 64, 100}, {960, 480, 67, 100}, {1440, 480, 72, 100}};
  const std::string song = soundgen::midiBytes(notes, 0, {{960, 250000}});
  std::vector<float> out;
  std::string error;
  ASSERT_TRUE(host::decodeAudio(song.data(), song.size(), 0, 5 * kRate, out, &error)) << error;
  EXPECT_NEAR((double)out.size() / 2, 1.5 * kRate, 200);
  double late = 0;  // the last note sounds up to the end
  for (std::size_t i = out.size() - 2 * kRate / 10; i < out.size(); ++i) late += out[i] * out[i];
  EXPECT_GT(late, 0.01);

  const std::string path = write("song.mid", song);
  std::string mixes[2];
  int run = 0;
  for (std::string& mix : mixes) {
    const std::string font = box.title.file("font" + std::to_string(run++) + ".sf2");
    std::filesystem::copy_file(host::soundFontPath(), font);
    host::setSoundFontPath(font);
    host::resetAudio();
    const std::string file = box.title.file("mix.wav");
    ASSERT_TRUE(host::startAudioFile(file));
    T::tAudioID id = hub.StartAudio(path, 100, 128, 0);
    ASSERT_NE(id, T::kNoAudioID) << debug;
    advance(1400);
    EXPECT_TRUE(hub.IsAudioPlaying(id));
    advance(200);
    EXPECT_FALSE(hub.IsAudioPlaying(id));
    ASSERT_TRUE(host::finishAudioFile());
    mix = sbtest::readFile(file);
  }
  ASSERT_EQ(mixes[0].size(), 44u + 4u * kRate * 16 / 10);
  EXPECT_TRUE(mixes[0] == mixes[1]) << "the two runs mixed different sound";
}

TEST_F(AudioHub, TimeEventsReachTheListenerBetweenFramesAndStopWithIt) {
  std::string path = level("level.wav", 1000);
  auto listener = std::make_unique<Listener>();
  T::tAudioID id = hub.StartAudio(path, 100, 128, 0, listener.get(), 40, T::kAudioOptionTimeEvents | T::kAudioOptionDoneMsg);
  advance(130);
  EXPECT_TRUE(listener->events.empty());  // nothing arrives inside the hub calls
  host::deliverEvents();
  ASSERT_EQ(listener->events.size(), 3u);
  EXPECT_EQ(listener->events[2].type, T::kAudioTimeEvent);
  EXPECT_EQ(listener->events[2].ms, 120u);
  advance(100);
  listener.reset();  // queued and later events are dropped, not sent to a dead listener
  advance(100);
  hub.StopAudio(id, false);
  EXPECT_EQ(host::deliverEvents(), 0);
}

TEST_F(AudioHub, EveryCallIsJournalledWithItsClockTimeOnceAskedFor) {
  std::string path = level("level.wav", 100);
  // Not asked for: polling a playing sound leaves no trace.
  host::Session::get().keepJournal(false);
  host::Session::get().clearJournal();
  T::tAudioID polled = hub.StartAudio(path, 100, 128, 0);
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(hub.IsAudioPlaying(polled));
  hub.StopAudio(polled, false);
  EXPECT_TRUE(host::Session::get().journal().empty());

  sbtest::startJournal();
  std::uint64_t now = host::Session::get().nowUsecs();
  T::tAudioID id = hub.StartAudio(path, 0, 200, -50);
  advance(20);
  hub.SetAudioVolume(id, 80);
  std::vector<std::string> journal = host::Session::get().journal();
  ASSERT_EQ(journal.size(), 2u);
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "@%llu.%06llu ", (unsigned long long)(now / 1000000),
                (unsigned long long)(now % 1000000));
  EXPECT_EQ(journal[0], stamp + std::string("StartAudio ") + path + " 0 200 -50 0x0 0x0 -> " + std::to_string(id));
  now += 20000;
  std::snprintf(stamp, sizeof(stamp), "@%llu.%06llu ", (unsigned long long)(now / 1000000),
                (unsigned long long)(now % 1000000));
  EXPECT_EQ(journal[1], stamp + std::string("SetAudioVolume ") + std::to_string(id) + " 80");
}

}  // namespace
