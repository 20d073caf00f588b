#pragma once
// The book's two background channels, music and ambient sound. A configured
// name becomes a cue name and a cue package; the cue plays on the cue
// sequencer, unmanaged, so a page turn's stop of the managed cues leaves it
// playing. Pausing and resuming act on the sound engine's current music and
// ambient sounds; the queries act on the cue instances.
//
// Names: "<n>cue" picks package n (0..5); a music name may carry a prefix
// before its first '.', where "MINIGAME" means package 2 and "ACTIVITY"
// package 4 whatever the token says. Ambient names have no prefix: a '.'
// belongs to the cue name.
#include <string>
#include <vector>

namespace Vireo {

namespace Vireo_Internal {
class MusicAndAmbientImp;
}

class MusicAndAmbient {
public:
  MusicAndAmbient();
  // Does not stop the cues.
  ~MusicAndAmbient();
  MusicAndAmbient(const MusicAndAmbient&) = delete;
  MusicAndAmbient& operator=(const MusicAndAmbient&) = delete;

  // Stops and re-names each channel whose name is not empty.
  void set(const std::string& music, const std::string& ambient);
  // The sound files the cues of these names play (read as set() reads them,
  // quietly), added to `files`: a spread's load readies them before its
  // pages start them. Main thread.
  static void addSoundFiles(const std::string& music, const std::string& ambient, std::vector<std::string>& files);
  // Start the channel's cue; the sequencer's result code (0 success).
  int playMusic(bool loop);
  int playAmbient(bool loop);
  // Stops both cues silently; names, cues and packages stay.
  void stop();
  bool pauseMusic();
  bool pauseAmbient();
  bool resumeMusic();
  bool resumeAmbient();
  bool isMusicPlaying() const;
  bool isAmbientPlaying() const;
  bool isMusicPaused() const;
  bool isAmbientPaused() const;
  bool isPlaying() const;
  bool isMusicValid() const;
  bool isAmbientValid() const;
  bool isMusicDone() const;
  bool isAmbientDone() const;

  // The parsed cue of each channel, for the tests and the trace.
  const std::string& musicCue() const;
  int musicPackage() const;
  const std::string& ambientCue() const;
  int ambientPackage() const;

private:
  Vireo_Internal::MusicAndAmbientImp* m_imp;
};

}  // namespace Vireo
