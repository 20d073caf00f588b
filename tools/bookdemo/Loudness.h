#pragma once
// The loudness of the sounds the generator makes for the book, as a listener
// meets it: the RMS of a sound's loudest half second
// (soundgen::loudestHalfSecond). Cues, game sounds, chimes, hint and HUD
// sounds, the film's notes: that of the narration (espeak-ng's voice, whose
// sentences peak at -19 to -20 dBFS over half a second), so none stands out
// over the voice. The loops that play under them (the activities' music, the
// breeze) 8 dB under it: a cue over a loop is heard less than a dB louder
// than the cue alone.
#include "SoundWriters.h"

#include <utility>

namespace bookdemo {

constexpr double kCueLoudness = 0.1;    // -20 dBFS
constexpr double kLoopLoudness = 0.04;    // -28 dBFS

inline soundgen::Pcm atCueLoudness(soundgen::Pcm pcm) {
  return soundgen::atLoudestHalfSecond(std::move(pcm), kCueLoudness);
}
inline soundgen::Pcm atLoopLoudness(soundgen::Pcm pcm) {
  return soundgen::atLoudestHalfSecond(std::move(pcm), kLoopLoudness);
}

}  // namespace bookdemo
