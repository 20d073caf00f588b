#pragma once
// The book's own music and ambience around an activity that plays music of
// its own: silenced when the activity's music starts, the ambience given back
// (looping) when the activity stops its music.
#include "Activities/ActivityServices.h"

namespace ActivityMusic {

inline void SilenceBook() {
  if (IActivityHost* host = ActivityServices::Host()) {
    host->PauseMusic();
    host->PauseAmbient();
  }
}

// Stops the activity's music cue (without callbacks) and lets the book's
// ambience play again.
inline void StopAndGiveBackAmbience(std::uint32_t& musicInstId) {
  ActivityCues::Stop(musicInstId);
  if (IActivityHost* host = ActivityServices::Host()) host->ResumeAmbient();
}

}  // namespace ActivityMusic
