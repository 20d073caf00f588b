// The demo book's sounds as a child hears them, decoded as the device plays
// them: every cue, game sound, chime and spoken message the book plays is
// about as loud as its narration, and the loops under them no louder.
#include "deviceplatform/AudioHub.h"
#include "SoundWriters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loudness in dBFS (soundgen::loudness) of each sound file under the title
// folder, by its path there. MIDI songs need a sound font to be heard.
std::map<std::string, double> loudnessOfEverySound(const std::string& title) {
  std::map<std::string, double> out;
  for (const auto& entry : fs::recursive_directory_iterator(title)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".wav" && ext != ".ogg" && !(ext == ".mid" && !host::soundFontPath().empty())) continue;
    const std::string bytes = sbtest::readFile(entry.path().string());
    soundgen::Pcm pcm;
    pcm.rate = host::kAudioRate;
    pcm.channels = 2;
    std::string error;
    const std::string name = fs::relative(entry.path(), title).string();
    EXPECT_TRUE(host::decodeAudio(bytes.data(), bytes.size(), 0, 60 * host::kAudioRate, pcm.samples, &error))
        << name << ": " << error;
    out[name] = 20 * std::log10(std::max(soundgen::loudness(pcm), 1e-9));
  }
  return out;
}

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

TEST(BookSounds, EveryCueIsAboutAsLoudAsTheNarration) {
  const char* title = std::getenv("SB_BOOK_TITLE_DIR");
  ASSERT_NE(title, nullptr);
  const std::map<std::string, double> sounds = loudnessOfEverySound(title);
  // The narration: the pages' sentences, the dictionary's description and
  // the words said one by one (not the phonemes, parts of a word, some of
  // them a quiet consonant).
  double sum = 0;
  int spoken = 0;
  for (const auto& [name, db] : sounds)
    if (has(name, "_Story_TXT.wav") || has(name, "/desc_") || has(name, "/word_")) {
      sum += db;
      ++spoken;
    }
  ASSERT_GE(spoken, 10);
  const double narration = sum / spoken;
  int cues = 0;
  std::string off;
  for (const auto& [name, db] : sounds) {
    if (has(name, "_Story_TXT.wav") || has(name, "/desc_") || has(name, "/word_") || has(name, "/ph_")) continue;
    char line[200];
    std::snprintf(line, sizeof line, "\n  %s: %.1f dBFS", name.c_str(), db);
    // The loops that play under the page's voice and cues.
    if (has(name, "act_music") || has(name, "breeze") || has(name, ".mid")) {
      if (db > narration + 1 || db < narration - 12) off += line;
      continue;
    }
    ++cues;
    if (std::fabs(db - narration) > 3) off += line;
  }
  EXPECT_GE(cues, 20);
  EXPECT_EQ(off, "") << "sounds not within 3 dB of the narration's " << narration << " dBFS";
}

}  // namespace
