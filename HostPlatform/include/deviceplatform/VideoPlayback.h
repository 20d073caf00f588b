#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstdint>
#include <string>
#include <vector>

// Full-screen video with its sound, from one file: Ogg holding a Theora
// picture stream and, if it has sound, a Vorbis stream. Start reads the
// whole file; the picture runs on the host clock (pauses excluded) and is
// shown over the title by host::drawVideo, the sound plays in the audio
// hub's mix. The video is over once its last picture has had its time and
// its sound has ended. A file that is missing, damaged beyond playing or no
// such video is named on the debug channel with the reason and ends at once;
// one that is cut or has lost bytes plays what it holds, also named. Every
// call is journalled for tests.
class DP_API CVideoPlayback {
public:
  CVideoPlayback();
  ~CVideoPlayback();
  CVideoPlayback(const CVideoPlayback&) = delete;
  CVideoPlayback& operator=(const CVideoPlayback&) = delete;

  // The sound is the video file's own; an empty sound path plays the picture alone.
  void Start(const Glib::ustring& videoPath, const Glib::ustring& audioPath);
  void StopVideo();
  void PauseVideo();
  void ResumeVideo();
  // True from Start until the video is over (while paused too), StopVideo or End.
  bool IsVideoPlaying();
  void End();

  static const std::vector<std::string>& Journal();
  static void ClearJournal();

  struct State;

private:
  void close();  // ends the open video, if any, without a journal line
  State* mState = nullptr;  // the open video, null when none
};

namespace host {

// Draws the picture of the video now playing over the whole GL surface
// current on this thread (the title's), with a GL context of the platform's
// own, so the title's GL state is left as it was. The runner calls it after
// each frame of the title. False when no video shows or there is no surface.
DP_API bool drawVideo();

// Reads a video file held in memory as playback does, for fuzzing and
// measuring: decodes its pictures up to `maxFrames` and a second of its sound
// for each. Answers the pictures read, -1 for a file that is refused (the
// reason in `error`).
DP_API long decodeVideo(const void* data, std::size_t size, std::size_t maxFrames, std::string* error = nullptr);

}  // namespace host
