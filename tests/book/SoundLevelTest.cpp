// The demo book's sounds as a child hears them, decoded as the device plays
// them and measured half second by half second (soundlevels): every cue,
// game sound, chime and spoken message the book plays is about as loud as
// its narration at its loudest, and the loops under them well under it, so
// a cue over a loop is still heard at the narration's loudness.
#include "SoundLevels.h"
#include "deviceplatform/AudioHub.h"
#include "SoundWriters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

using soundlevels::Role;

soundgen::Pcm toneAt(double hz, int ms, double rms, int channels = 1) {
  return soundgen::atLoudestHalfSecond(soundgen::tone(hz, ms, 44100, channels), rms);
}

// The measure itself: a steady tone is as loud in every half second, a
// short sound is judged over its own length (not thinned by silence), and a
// loud half second inside a quiet sound is what counts.
TEST(SoundLevels, TheLoudestHalfSecondIsWhatCounts) {
  const soundgen::Pcm steady = soundgen::tone(440, 2000, 44100, 2, 0.2);
  const std::vector<double> levels = soundgen::halfSecondLevels(steady);
  ASSERT_EQ(levels.size(), 31u);  // a window every 50 ms over two seconds
  EXPECT_NEAR(soundgen::dbfs(levels[10]), soundgen::dbfs(0.2 / std::sqrt(2.0)), 0.1);
  const soundgen::Pcm knock = soundgen::tone(440, 120, 44100, 1, 0.2);
  EXPECT_EQ(soundgen::halfSecondLevels(knock).size(), 1u);
  EXPECT_NEAR(soundgen::loudestHalfSecond(knock), 0.2 / std::sqrt(2.0), 0.02);
  soundgen::Pcm swell = soundgen::tone(440, 3000, 44100, 1, 0.05);
  const soundgen::Pcm loud = soundgen::tone(440, 500, 44100, 1, 0.4);
  std::copy(loud.samples.begin(), loud.samples.end(), swell.samples.begin() + 44100);
  EXPECT_NEAR(soundgen::dbfs(soundgen::loudestHalfSecond(swell)), soundgen::dbfs(0.4 / std::sqrt(2.0)), 0.5);
  EXPECT_NEAR(soundgen::dbfs(soundgen::loudestHalfSecond(toneAt(330, 800, 0.1))), -20, 0.01);
  EXPECT_EQ(soundgen::loudestHalfSecond(soundgen::Pcm{}), 0);
}

// A run's mix with its journal: the narration's loudest half second while
// it played alone, each sound's while it played, and the one stretch where
// two sounds met louder than the narration by more than 3 dB, named with
// both; the same sounds' files judged alone.
TEST(SoundLevels, ARunsMixIsJudgedHalfSecondByHalfSecondAgainstItsNarration) {
  sbtest::TempDir dir;
  const std::string title = dir.file("title");
  std::filesystem::create_directories(title + "/Audio");
  const soundgen::Pcm story = toneAt(300, 2000, 0.1), cue = toneAt(600, 400, 0.1), buzz = toneAt(200, 400, 0.2);
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/1_1_Level1_Story_TXT.wav", soundgen::wavBytes(story)));
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/cue.wav", soundgen::wavBytes(cue)));
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/buzz.wav", soundgen::wavBytes(buzz)));
  // Among the files only: a letter's sound espeak-ng left silent, one far
  // under the narration, one a little under it, and a loop well under it.
  soundgen::Pcm silent;
  silent.rate = 22050;
  silent.samples.assign(22050 / 2, 0.f);
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/ph_b.wav", soundgen::wavBytes(silent)));
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/ph_k.wav", soundgen::wavBytes(toneAt(900, 150, 0.01))));
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/ph_a.wav", soundgen::wavBytes(toneAt(500, 300, 0.08))));
  ASSERT_TRUE(soundgen::writeFile(title + "/Audio/act_music.wav", soundgen::wavBytes(toneAt(250, 1000, 0.04))));

  // The mix: the story from 0 s, the cue alone at 3 s, the cue and the buzz
  // together at 5 s; seven seconds of 44.1 kHz stereo.
  soundgen::Pcm mix;
  mix.rate = 44100;
  mix.channels = 2;
  mix.samples.assign(7 * 44100 * 2, 0.f);
  auto add = [&mix](const soundgen::Pcm& pcm, double at) {
    const std::size_t first = (std::size_t)(at * 44100);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i)
      for (int c = 0; c < 2; ++c) mix.samples[(first + i) * 2 + c] += pcm.samples[i];
  };
  add(story, 0);
  add(cue, 3);
  add(cue, 5);
  add(buzz, 5);
  const std::string wav = dir.file("run.wav");
  ASSERT_TRUE(soundgen::writeFile(wav, soundgen::wavBytes(mix)));
  const std::string journal =
      "@0.000000 StartAudio Audio/1_1_Level1_Story_TXT.wav 100 128 0 0x0 0x0 -> 1\n"
      "@0.000000 SetAudioVolume 1 100\n"
      "@3.000000 StartAudio Audio/cue.wav 100 128 0 0x0 0x0 -> 2\n"
      "@3.500000 IsAudioPlaying 2 -> 0\n"
      "@5.000000 StartAudio Audio/cue.wav 100 128 0 0x0 0x0 -> 3\n"
      "@5.000000 StartAudio Audio/buzz.wav 100 128 0 0x0 0x0 -> 4\n"
      "@5.400000 StopAudio 4 0\n";

  const soundlevels::Report run = soundlevels::captureReport(wav, journal, title);
  const std::string table = soundlevels::format(run);
  ASSERT_EQ(run.error, "") << table;
  EXPECT_NEAR(run.narrationDb, -20, 0.2) << table;
  EXPECT_EQ(run.narrationName, "Audio/1_1_Level1_Story_TXT.wav") << table;
  ASSERT_EQ(run.over.size(), 1u) << table;
  EXPECT_NE(run.over[0].find("Audio/buzz.wav, Audio/cue.wav"), std::string::npos) << table;
  EXPECT_EQ(run.over[0].rfind("4.", 0), 0u) << table;  // from the first half second that holds them
  for (const soundlevels::Level& l : run.levels) {
    if (l.name == "Audio/cue.wav") {
      EXPECT_EQ(l.plays, 2);
      EXPECT_GT(l.db, -14.5) << "heard with the buzz";
    }
    if (l.name == "Audio/buzz.wav") {
      EXPECT_EQ(l.role, Role::Effect);
    }
  }
  // (Where the run is no louder than its narration by the margin: nothing.)
  EXPECT_TRUE(soundlevels::captureReport(wav, journal, title, 7).over.empty());

  const soundlevels::Report files = soundlevels::titleReport(title);
  ASSERT_EQ(files.error, "");
  EXPECT_NEAR(files.narrationDb, -20, 0.05);
  ASSERT_EQ(files.over.size(), 1u) << soundlevels::format(files);
  EXPECT_EQ(files.over[0].rfind("Audio/buzz.wav", 0), 0u) << files.over[0];
  // Too quiet to be heard over the rest: the silent sound and the one 20 dB
  // under; not the one 2 dB under, nor the loop 8 dB under.
  ASSERT_EQ(files.under.size(), 2u) << soundlevels::format(files);
  EXPECT_EQ(files.under[0], "Audio/ph_b.wav (word part): silent");
  EXPECT_EQ(files.under[1].rfind("Audio/ph_k.wav (word part): -40", 0), 0u) << files.under[1];
  EXPECT_NE(files.under[1].find(" dB under the narration"), std::string::npos) << files.under[1];
  EXPECT_NE(soundlevels::format(files).find("too quiet or silent:\n  Audio/ph_b.wav"), std::string::npos);
}

TEST(BookSounds, EverySoundIsWithinThreeDecibelsOfTheNarrationsLoudestHalfSecond) {
  const char* title = std::getenv("SB_BOOK_TITLE_DIR");
  ASSERT_NE(title, nullptr);
  const soundlevels::Report r = soundlevels::titleReport(title);
  ASSERT_EQ(r.error, "");
  const std::string table = soundlevels::format(r);
  // The pages' sentences, the dictionary's description and the words.
  int spoken = 0, wordParts = 0, effects = 0, loops = 0;
  for (const soundlevels::Level& l : r.levels) spoken += l.role == Role::Narration;
  ASSERT_GE(spoken, 10) << table;
  ASSERT_GT(r.narrationDb, -24) << table;
  ASSERT_LT(r.narrationDb, -14) << table;
  std::string off;
  for (const soundlevels::Level& l : r.levels) {
    char line[200];
    std::snprintf(line, sizeof line, "\n  %s (%s): %.1f dBFS", l.name.c_str(), soundlevels::roleName(l.role), l.db);
    switch (l.role) {
      // The pages' sentences and the words said whole, and each sound of a
      // word as it is sounded out letter by letter: heard alike, none
      // louder, none quieter (a consonant espeak-ng leaves silent included).
      case Role::Narration:
      case Role::WordPart:
        wordParts += l.role == Role::WordPart;
        if (std::fabs(l.db - r.narrationDb) > 3) off += line;
        break;
      // The loops that play under the page's voice and cues: heard, and
      // quiet enough that a cue over one stays within a dB of the cue alone.
      case Role::Loop:
        ++loops;
        if (l.db > r.narrationDb - 6 || l.db < r.narrationDb - 20) off += line;
        break;
      // Every effect within 3 dB of the narration at their loudest: none
      // above it, none far below.
      case Role::Effect:
        ++effects;
        if (std::fabs(l.db - r.narrationDb) > 3) off += line;
        break;
    }
  }
  EXPECT_GE(wordParts, 25) << table;
  EXPECT_GE(effects, 20) << table;
  EXPECT_GE(loops, host::soundFontPath().empty() ? 2 : 3) << table;
  EXPECT_EQ(off, "") << "sounds off the narration's loudest half second, " << r.narrationDb << " dBFS:\n" << table;
  EXPECT_TRUE(r.under.empty()) << table;
}

// How a sound sounds, as far as telling two letters apart goes: its
// spectrum (16 bands, 100 Hz to 8 kHz, each its share of the whole in dB,
// floored at -50) over eight equal parts of its sounding length, whatever
// its loudness and its silence at either end. Two sounds a listener takes
// for one another are near alike in every part; two letters of the book
// differ by 3 dB or more on average ("h" and "p", both a puff and an "uh",
// are the nearest pair).
using Signature = std::vector<std::vector<double>>;

Signature signatureOf(const soundgen::Pcm& stereo) {
  constexpr int kFrame = 1024, kBands = 16, kParts = 8;
  std::vector<float> mono(stereo.frames());
  for (std::size_t i = 0; i < mono.size(); ++i)
    for (int c = 0; c < stereo.channels; ++c) mono[i] += stereo.samples[i * stereo.channels + c];
  std::vector<std::vector<double>> frames;
  for (std::size_t at = 0; at + kFrame <= mono.size(); at += kFrame / 2) {
    std::vector<std::complex<double>> x(kFrame);
    for (int k = 0; k < kFrame; ++k) x[k] = mono[at + k] * (0.5 - 0.5 * std::cos(2 * M_PI * k / (kFrame - 1)));
    // An in-place radix-2 transform.
    for (int i = 1, j = 0; i < kFrame; ++i) {
      int bit = kFrame >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(x[i], x[j]);
    }
    for (int len = 2; len <= kFrame; len <<= 1) {
      const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
      for (int i = 0; i < kFrame; i += len) {
        std::complex<double> wk = 1;
        for (int k = 0; k < len / 2; ++k, wk *= w) {
          const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
          x[i + k] = u + v;
          x[i + k + len / 2] = u - v;
        }
      }
    }
    std::vector<double> bands(kBands);
    for (int k = 1; k < kFrame / 2; ++k) {
      const double hz = (double)k * stereo.rate / kFrame;
      const int band = (int)std::floor(kBands * std::log(hz / 100) / std::log(80.0));
      if (band >= 0 && band < kBands) bands[band] += std::norm(x[k]);
    }
    frames.push_back(bands);
  }
  double loudest = 0;
  for (const auto& f : frames) loudest = std::max(loudest, std::accumulate(f.begin(), f.end(), 0.0));
  std::vector<std::vector<double>> sounding;
  for (const auto& f : frames)
    if (std::accumulate(f.begin(), f.end(), 0.0) > loudest * 1e-4) sounding.push_back(f);
  Signature sig;
  for (int part = 0; part < kParts && !sounding.empty(); ++part) {
    const std::size_t from = part * sounding.size() / kParts;
    const std::size_t to = std::max(from + 1, (part + 1) * sounding.size() / kParts);
    std::vector<double> bands(kBands);
    for (std::size_t f = from; f < to; ++f)
      for (int b = 0; b < kBands; ++b) bands[b] += sounding[f][b];
    const double total = std::accumulate(bands.begin(), bands.end(), 0.0);
    for (double& b : bands) b = std::max(-50.0, 10 * std::log10(b / total + 1e-12));
    sig.push_back(bands);
  }
  return sig;
}

// The average difference of two signatures, in dB (a silent sound is far
// from everything).
double apart(const Signature& a, const Signature& b) {
  if (a.empty() || b.empty() || a.size() != b.size()) return 100;
  double sum = 0;
  int n = 0;
  for (std::size_t p = 0; p < a.size(); ++p)
    for (std::size_t k = 0; k < a[p].size(); ++k, ++n) sum += (a[p][k] - b[p][k]) * (a[p][k] - b[p][k]);
  return std::sqrt(sum / n);
}

// Closer than this, two letter sounds are one sound to a child.
constexpr double kAlikeDb = 1.5;

soundgen::Pcm decodeFile(const std::string& path) {
  const std::string bytes = sbtest::readFile(path);
  soundgen::Pcm pcm;
  pcm.rate = host::kAudioRate;
  pcm.channels = 2;
  EXPECT_TRUE(host::decodeAudio(bytes.data(), bytes.size(), 0, 60 * (std::size_t)host::kAudioRate, pcm.samples))
      << path;
  return pcm;
}

// The measure: a sound is alike itself louder or with silence before it;
// the same tone with a second one over it, another tone and a chime are not.
TEST(LetterSounds, TheMeasureTellsSoundsApartWhateverTheirLoudness) {
  const soundgen::Pcm a = toneAt(440, 400, 0.1);
  soundgen::Pcm louder = toneAt(440, 400, 0.2);
  louder.samples.insert(louder.samples.begin(), 4410, 0.f);
  EXPECT_LT(apart(signatureOf(a), signatureOf(louder)), kAlikeDb);
  soundgen::Pcm two = toneAt(440, 400, 0.1);
  const soundgen::Pcm upper = toneAt(1500, 400, 0.05);
  for (std::size_t i = 0; i < two.samples.size(); ++i) two.samples[i] += upper.samples[i];
  EXPECT_GT(apart(signatureOf(a), signatureOf(two)), 3);
  EXPECT_GT(apart(signatureOf(a), signatureOf(soundgen::chime())), 3);
  EXPECT_GT(apart(signatureOf(a), signatureOf(toneAt(700, 400, 0.1))), 3);
  EXPECT_EQ(apart(signatureOf(a), Signature{}), 100);
}

// Each letter sound of the book (ph_*.wav) against every other: none is
// near alike another, or a child hears two letters as one (as "r" was "er"
// once, so "river" sounded "er-i-vv-er").
TEST(BookSounds, NoTwoLetterSoundsSoundAlike) {
  const char* title = std::getenv("SB_BOOK_TITLE_DIR");
  ASSERT_NE(title, nullptr);
  const std::string audio = std::string(title) + "/Data/DemoBook/Audio/";
  std::map<std::string, Signature> letters;
  for (const auto& entry : std::filesystem::directory_iterator(audio)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ph_", 0) == 0 && entry.path().extension() == ".wav")
      letters[name] = signatureOf(decodeFile(entry.path().string()));
  }
  ASSERT_GE(letters.size(), 25u);
  std::string alike, nearest;
  double least = 100;
  for (auto a = letters.begin(); a != letters.end(); ++a)
    for (auto b = std::next(a); b != letters.end(); ++b) {
      const double d = apart(a->second, b->second);
      char line[160];
      std::snprintf(line, sizeof line, "\n  %s and %s: %.2f dB apart", a->first.c_str(), b->first.c_str(), d);
      if (d < kAlikeDb) alike += line;
      if (d < least) least = d, nearest = line;
    }
  EXPECT_EQ(alike, "") << "letter sounds a child hears as one";
  std::printf("the nearest two letter sounds:%s\n", nearest.c_str());
}

// The rope game's outro says the score after the outro's own cues (the
// score prefix followed by the number of questions answered right at the
// first try): every score a round of it can reach is a cue of the
// activities, so a child who gets them right hears it, and no cue fails.
TEST(BookSounds, EveryScoreTheRopeGameCanSayIsACue) {
  const char* title = std::getenv("SB_BOOK_TITLE_DIR");
  ASSERT_NE(title, nullptr);
  const std::string book = std::string(title) + "/Data/DemoBook/Book/";
  const std::string curriculum = sbtest::readFile(book + "Curricula/Strandfall.xml");
  const std::string cues = sbtest::readFile(book + "Activities/ActivityCues.xml");
  const std::string key = "ScorePrefix=\"";
  const std::size_t at = curriculum.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string prefix = curriculum.substr(at + key.size(), curriculum.find('"', at + key.size()) - at - key.size());
  ASSERT_FALSE(prefix.empty());
  int most = 0;
  for (std::size_t round = curriculum.find("<Round "); round != std::string::npos;) {
    const std::size_t next = curriculum.find("<Round ", round + 1);
    int questions = 0;
    for (std::size_t q = curriculum.find("<Question ", round); q != std::string::npos && q < next;
         q = curriculum.find("<Question ", q + 1))
      ++questions;
    most = std::max(most, questions);
    round = next;
  }
  ASSERT_GT(most, 0);
  for (int score = 1; score <= most; ++score)
    EXPECT_NE(cues.find("<Sequence Name=\"" + prefix + std::to_string(score) + "\""), std::string::npos)
        << prefix << score;
}

}  // namespace
