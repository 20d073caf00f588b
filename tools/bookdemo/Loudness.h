#pragma once
// The one loudness of the sounds the generator makes for the book: that of
// its narration (espeak-ng's voice is heard at about -20.7 dBFS, measured by
// soundgen::loudness), so no cue, game sound or chime stands out over the
// voice, and sounds that meet (a wrong stroke's two cues, a game's catch
// over its music, a cue over the narration) stay well under full scale.
// Background loops (the activities' music, the breeze) sit a little under it.
#include "SoundWriters.h"

#include <utility>

namespace bookdemo {

constexpr double kCueLoudness = 0.1;  // -20 dBFS

inline soundgen::Pcm atCueLoudness(soundgen::Pcm pcm) { return soundgen::atLoudness(std::move(pcm), kCueLoudness); }

}  // namespace bookdemo
