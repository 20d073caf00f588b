#pragma once
// The book's own music and ambience around an activity that plays music of
// its own: silenced when the activity's music starts, and given back (both
// of them) when the activity stops its music, ends, is left or is pushed
// down. What an activity paused it gives back once, at the latest when it is
// destroyed.
#include "Activities/ActivityServices.h"

namespace ActivityMusic {

class BookPause {
public:
  BookPause() = default;
  BookPause(const BookPause&) = delete;
  BookPause& operator=(const BookPause&) = delete;
  ~BookPause() { GiveBack(); }

  // Pauses the book's music and ambience.
  void Silence() {
    if (IActivityHost* host = ActivityServices::Host()) {
      host->PauseMusic();
      host->PauseAmbient();
      mPaused = true;
    }
  }
  // Lets the book's music and ambience play again when this paused them.
  void GiveBack() {
    if (!mPaused) return;
    mPaused = false;
    if (IActivityHost* host = ActivityServices::Host()) {
      host->ResumeMusic();
      host->ResumeAmbient();
    }
  }

private:
  bool mPaused = false;
};

// Stops the activity's music cue (without callbacks) and gives the book's
// music and ambience back.
inline void StopAndGiveBack(std::uint32_t& musicInstId, BookPause& book) {
  ActivityCues::Stop(musicInstId);
  book.GiveBack();
}

}  // namespace ActivityMusic
