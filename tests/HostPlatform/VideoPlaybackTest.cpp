// The host's video playback checked by what a person would see and hear:
// videos written by our own writer play on the virtual clock, their pictures
// are read back from the title's GL surface and their sound from the mix.
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "deviceplatform/VideoPlayback.h"
#include "VideoWriters.h"
#include "support/TestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// The allocator's hooks, from the sanitizer's runtime.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class VideoPlayback : public ::testing::Test {
protected:
  void SetUp() override {
    host::Session::get().setDebugSink([this](unsigned, int, const std::string& text) { debug += text + "\n"; });
    host::resetAudio();
    host::captureAudio(true);
  }
  void TearDown() override {
    host::captureAudio(false);
    host::resetAudio();
    host::Session::get().setDebugSink(nullptr);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = box.title.file(name);
    EXPECT_TRUE(sbtest::writeFile(path, bytes));
    return path;
  }
  // Three flat colours, a third of a second each, with a tone when hz > 0.
  std::string rgbVideo(const std::string& name, double hz) {
    return write(name, videogen::oggVideoBytes(videogen::flatClip(64, 32, 3, 1000, {kRed, kGreen, kBlue}, hz)));
  }
  void advanceMs(unsigned ms) { host::Session::get().advanceClock(ms * 1000ull); }
  // The colour at the middle of the title's surface once the video is drawn.
  std::uint32_t shown() {
    EXPECT_TRUE(host::drawVideo());
    unsigned char px[4] = {};
    glReadPixels(240, 136, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return (std::uint32_t)px[0] << 16 | (std::uint32_t)px[1] << 8 | px[2];
  }
  // How strongly `hz` sounds in the left channel of the mix (Goertzel, per sample).
  static double toneLevel(const std::vector<std::int16_t>& stereo, double hz) {
    const std::size_t n = stereo.size() / 2;
    const double k = 2 * std::cos(2 * M_PI * hz / host::kAudioRate);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double c = stereo[2 * i] + k * a - b;
      b = a;
      a = c;
    }
    return n ? std::sqrt(a * a + b * b - k * a * b) / (double)n : 0;
  }

  sbtest::HostSandbox box;
  std::string debug;
};

bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 12) return false;
  return true;
}

TEST_F(VideoPlayback, ShowsEachPictureInTurnOverTheTitleWithItsSoundInTheMix) {
  Orvane::Tessel::TesselOpenGLConfig gl;
  ASSERT_TRUE(gl.IsValid()) << gl.Error();
  // The title's GL state, which the video must leave alone.
  GLuint titleTexture = 0;
  glGenTextures(1, &titleTexture);
  glBindTexture(GL_TEXTURE_2D, titleTexture);
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  const std::string path = rgbVideo("rgb.ogv", 440);
  EXPECT_FALSE(host::drawVideo()) << "nothing to show before the start";
  CVideoPlayback video;
  video.Start(path, path);
  EXPECT_TRUE(video.IsVideoPlaying());
  EXPECT_TRUE(near(shown(), kRed));
  advanceMs(340);
  EXPECT_TRUE(near(shown(), kGreen));
  advanceMs(340);
  EXPECT_TRUE(near(shown(), kBlue));
  EXPECT_TRUE(video.IsVideoPlaying());
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((GLuint)bound, titleTexture);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.5f);

  // Over once its last picture has had its time and its sound has ended.
  advanceMs(340);
  EXPECT_FALSE(video.IsVideoPlaying());
  EXPECT_FALSE(host::drawVideo());
  EXPECT_EQ(host::playingSoundCount(), 0);
  const std::vector<std::int16_t> heard = host::takeCapturedAudio();
  EXPECT_GT(toneLevel(heard, 440), 2000) << "the video's tone in the mix";
  EXPECT_LT(toneLevel(heard, 660), 200);
  EXPECT_EQ(debug, "") << "a whole file plays quietly";
  glDeleteTextures(1, &titleTexture);
}

TEST_F(VideoPlayback, PauseHoldsPictureAndSoundAndStopEndsBoth) {
  Orvane::Tessel::TesselOpenGLConfig gl;
  ASSERT_TRUE(gl.IsValid()) << gl.Error();
  const std::string path = rgbVideo("rgb.ogv", 440);
  CVideoPlayback video;
  video.Start(path, path);
  advanceMs(100);
  video.PauseVideo();
  host::takeCapturedAudio();
  advanceMs(5000);
  EXPECT_TRUE(video.IsVideoPlaying()) << "paused, not over";
  EXPECT_TRUE(near(shown(), kRed)) << "the picture holds";
  EXPECT_LT(toneLevel(host::takeCapturedAudio(), 440), 50) << "the sound holds";
  video.ResumeVideo();
  advanceMs(300);
  EXPECT_TRUE(near(shown(), kGreen)) << "on from where it was: 400 ms in";
  EXPECT_GT(toneLevel(host::takeCapturedAudio(), 440), 2000);
  video.StopVideo();
  EXPECT_FALSE(video.IsVideoPlaying());
  EXPECT_FALSE(host::drawVideo());
  EXPECT_EQ(host::playingSoundCount(), 0);
  // A second start plays the file again from its beginning.
  video.Start(path, path);
  EXPECT_TRUE(near(shown(), kRed));
  video.End();
  EXPECT_FALSE(video.IsVideoPlaying());
}

TEST_F(VideoPlayback, OnTheVirtualClockTheMixIsTheSameBytesEachTime) {
  const std::string path = rgbVideo("rgb.ogv", 440);
  std::vector<std::int16_t> runs[2];
  for (auto& heard : runs) {
    host::resetAudio();
    host::takeCapturedAudio();
    CVideoPlayback video;
    video.Start(path, path);
    for (int frame = 0; frame < 70; ++frame) {
      host::Session::get().advanceClock(1000000 / 60);
      host::pumpAudio();
    }
    EXPECT_FALSE(video.IsVideoPlaying());
    heard = host::takeCapturedAudio();
  }
  ASSERT_GT(runs[0].size(), 44100u * 2);
  EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(VideoPlayback, AnEmptySoundPathOrASilentFilePlaysThePictureAlone) {
  const std::string silent = rgbVideo("silent.ogv", 0), loud = rgbVideo("loud.ogv", 440);
  for (const auto& [picture, sound] : {std::pair{silent, silent}, std::pair{loud, std::string()}}) {
    SCOPED_TRACE(picture + " / " + sound);
    CVideoPlayback video;
    video.Start(picture, sound);
    EXPECT_EQ(host::playingSoundCount(), 0);
    advanceMs(999);
    EXPECT_TRUE(video.IsVideoPlaying());
    advanceMs(1);
    EXPECT_FALSE(video.IsVideoPlaying()) << "the picture's length alone";
  }
}

// Damaged, cut or missing files: each is named with a reason and either
// plays what it holds or ends at once; nothing crashes.
TEST_F(VideoPlayback, DamagedFilesAreNamedAndNeverStopTheTitle) {
  const std::string whole = videogen::oggVideoBytes(videogen::flatClip(64, 32, 3, 1000, {kRed, kGreen, kBlue}, 440));
  ASSERT_GT(whole.size(), 2000u);
  // The headers fill most of so short a file: the damage goes into its last pages.
  const std::size_t lastPage = whole.rfind("OggS"), pageBefore = whole.rfind("OggS", lastPage - 1);
  std::string flipped = whole;
  for (std::size_t i = pageBefore + 30; i < pageBefore + 40; ++i) flipped[i] = (char)~flipped[i];
  std::string noPictureHeaders = whole;
  noPictureHeaders.replace(noPictureHeaders.find("theora"), 6, "THEORA");
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file at all
    bool plays;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.ogv", "", false, "no such file"},
      {"pipe.ogv", "", false, "it is a pipe, not a regular file"},  // made a pipe: refused, never waited on
      {"empty.ogv", std::string(), false, "no Theora picture stream"},
      {"text.ogv", "not really a video", false, "no Theora picture stream"},
      {"sound_only.ogg", soundgen::oggBytes(soundgen::tone(440, 200)), false, "no Theora picture stream"},
      {"headers_cut.ogv", whole.substr(0, 200), false, "headers are cut"},
      {"renamed_stream.ogv", noPictureHeaders, false, "no Theora picture stream"},
      {"cut.ogv", whole.substr(0, lastPage + 40), true, "cut short"},
      {"flipped.ogv", flipped, true, "damaged"},
      {"garbage_first.ogv", std::string(300, 'x') + whole, true, "no page passed over"},
      // A sound stream whose one codebook would crash the sound decoder.
      {"huge_codebook.ogv",
       videogen::oggVideoBytes(videogen::flatClip(64, 32, 3, 1000, {kRed}, 0)) +
           soundgen::oggVorbisHeaders({{(1u << 23) - 1}}),
       false, "a Vorbis codebook of 8388607 entries"},
  };
  Orvane::Tessel::TesselOpenGLConfig gl;
  ASSERT_TRUE(gl.IsValid()) << gl.Error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debug.clear();
    const std::string path = box.title.file(c.name);
    if (std::string(c.name) == "pipe.ogv") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (std::string(c.name) != "missing.ogv") write(c.name, c.bytes);
    CVideoPlayback video;
    video.Start(path, path);
    EXPECT_EQ(video.IsVideoPlaying(), c.plays);
    EXPECT_NE(debug.find(path), std::string::npos) << debug;
    EXPECT_NE(debug.find(c.reason), std::string::npos) << debug;
    // What plays is shown and ends by itself.
    for (int i = 0; i < 40 && video.IsVideoPlaying(); ++i) {
      host::drawVideo();
      advanceMs(50);
    }
    EXPECT_FALSE(video.IsVideoPlaying());
  }
}

// The most heap a piece of code held at once, where the allocator tells
// (AddressSanitizer's hooks); elsewhere -1.
class HeapPeak {
public:
  HeapPeak() {
#ifdef __SANITIZE_ADDRESS__
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) return;
    now() = 0;
    peak() = 0;
    watching() = true;
#endif
  }
  ~HeapPeak() { watching() = false; }
  long long bytes() const {
#ifdef __SANITIZE_ADDRESS__
    return peak();
#else
    return -1;
#endif
  }

private:
  static std::atomic<bool>& watching() {
    static std::atomic<bool> w{false};
    return w;
  }
  static std::atomic<long long>& now() {
    static std::atomic<long long> n{0};
    return n;
  }
  static std::atomic<long long>& peak() {
    static std::atomic<long long> p{0};
    return p;
  }
#ifdef __SANITIZE_ADDRESS__
  static void onMalloc(const volatile void*, std::size_t size) {
    if (!watching()) return;
    const long long n = now() += (long long)size;
    for (long long p = peak(); n > p && !peak().compare_exchange_weak(p, n);) {
    }
  }
  static void onFree(const volatile void* ptr) {
    if (watching()) now() -= (long long)__sanitizer_get_allocated_size(ptr);
  }
#endif
};

// Files made to take memory: many streams, or packets past what could play.
// Each is named with what was passed over, holds little while it opens and
// plays, and ends by itself within the longest film.
TEST_F(VideoPlayback, WhatAFileMakesTheTitleHoldIsBoundedByWhatItCanPlay) {
  const std::string silent = videogen::oggVideoBytes(videogen::flatClip(64, 32, 15, 1000, {kRed, kGreen, kBlue}, 0));
  const std::string loud = videogen::oggVideoBytes(videogen::flatClip(64, 32, 15, 1000, {kRed, kGreen, kBlue}, 440));
  // Most held while it opens: twice the file (its bytes read, and
  // the packets kept) and a little more, or the index of ten minutes of
  // sound in its shortest blocks for a film of that many sound packets.
  const auto twiceAnd4MB = [](const std::string& bytes) { return (long long)(2 * bytes.size() + (4u << 20)); };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
    long long mostHeld;
  };
  std::vector<Case> cases = {
      {"many_streams.ogv", videogen::withStreams(loud, 3000), "more than 16 streams", 0},
      {"empty_pictures.ogv", videogen::withPackets(silent, false, 1000000), "longer than 10 minutes", 0},
      {"empty_sound.ogv", videogen::withPackets(loud, true, 1000000), "empty sound packets passed over", 0},
      {"long_sound.ogv", videogen::withPackets(loud, true, 400000, std::string(1, '\0')),
       "sound longer than 10 minutes", 16 << 20},
  };
  for (Case& c : cases)
    if (!c.mostHeld) c.mostHeld = twiceAnd4MB(c.bytes);
  host::captureAudio(false);  // ten minutes of it would fill the heap
  Orvane::Tessel::TesselOpenGLConfig gl;
  ASSERT_TRUE(gl.IsValid()) << gl.Error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 50000u);
    debug.clear();
    const std::string path = write(c.name, c.bytes);
    long long held = 0;
    {
      CVideoPlayback video;
      {
        HeapPeak peak;
        video.Start(path, path);
        held = peak.bytes();
      }
      EXPECT_TRUE(video.IsVideoPlaying());
      EXPECT_TRUE(near(shown(), kRed)) << "its first picture shows";
      EXPECT_NE(debug.find(path), std::string::npos) << debug;
      EXPECT_NE(debug.find(c.reason), std::string::npos) << debug;
      // Over by itself once the longest film has had its time.
      advanceMs(601 * 1000);
      host::drawVideo();
      EXPECT_FALSE(video.IsVideoPlaying());
    }
    if (held >= 0) {
      EXPECT_LT(held, c.mostHeld) << "bytes held";
    }
  }
}

}  // namespace
