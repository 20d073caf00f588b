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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using soundlevels::Role;

TEST(BookSounds, EverySoundIsWithinThreeDecibelsOfTheNarrationsLoudestHalfSecond) {
  const char* title = std::getenv("SB_BOOK_TITLE_DIR");
  ASSERT_NE(title, nullptr);
  const soundlevels::Report r = soundlevels::titleReport(title);
  ASSERT_EQ(r.error, "");
  const std::string table = soundlevels::format(r);
  // The pages' sentences, the dictionary's description and the words.
  int spoken = 0, effects = 0, loops = 0;
  for (const soundlevels::Level& l : r.levels) spoken += l.role == Role::Narration;
  ASSERT_GE(spoken, 10) << table;
  ASSERT_GT(r.narrationDb, -24) << table;
  ASSERT_LT(r.narrationDb, -14) << table;
  std::string off;
  for (const soundlevels::Level& l : r.levels) {
    char line[200];
    std::snprintf(line, sizeof line, "\n  %s (%s): %.1f dBFS", l.name.c_str(), soundlevels::roleName(l.role), l.db);
    switch (l.role) {
      case Role::Narration: break;
      // Parts of a word: no louder than the narration, some a quiet consonant.
      case Role::WordPart:
        if (l.db > r.narrationDb + 3) off += line;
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
  EXPECT_GE(effects, 20) << table;
  EXPECT_GE(loops, host::soundFontPath().empty() ? 2 : 3) << table;
  EXPECT_EQ(off, "") << "sounds off the narration's loudest half second, " << r.narrationDb << " dBFS:\n" << table;
}

}  // namespace
