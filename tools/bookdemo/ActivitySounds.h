#pragma once
// The pitches of the activity cues' sounds, shared by the generator and the
// end-to-end checks that listen for them in a run's recording. Each word has
// a pitch of its own, so a recording tells which word was spoken.
#include <string>

namespace bookdemo {

// 600 to 1150 Hz in steps of 50, from the cue's name.
inline double WordPitch(const std::string& cue) {
  unsigned h = 2166136261u;
  for (unsigned char c : cue) h = (h ^ c) * 16777619u;
  return 600.0 + 50.0 * (h % 12);
}

constexpr double kPromptPitch = 523;
constexpr double kRightPitch = 880;  // then 1320
constexpr double kWrongPitch = 196;
// A tile landing in the word builder's gap: a short knock.
constexpr double kDropPitch = 330;
constexpr int kDropMs = 120;

}  // namespace bookdemo
