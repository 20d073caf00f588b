#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstdint>
#include <string>
#include <vector>

// Full-screen video. The host shows nothing; it reports a started video as
// playing for its length on the host clock (pauses excluded). The length in
// milliseconds comes from a text file beside the video, "<video>.length",
// else from the configurable default. A video file that does not exist ends
// at once. Every call is journalled for tests.
class DP_API CVideoPlayback {
public:
  CVideoPlayback();
  ~CVideoPlayback();
  CVideoPlayback(const CVideoPlayback&) = delete;
  CVideoPlayback& operator=(const CVideoPlayback&) = delete;

  void Start(const Glib::ustring& videoPath, const Glib::ustring& audioPath);
  void StopVideo();
  void PauseVideo();
  void ResumeVideo();
  // True from Start until the length has run (while paused too), StopVideo or End.
  bool IsVideoPlaying();
  void End();

  static void SetDefaultLengthMs(unsigned ms);
  static unsigned GetDefaultLengthMs();
  static const std::vector<std::string>& Journal();
  static void ClearJournal();

private:
  bool mPlaying = false;
  bool mPaused = false;
  std::uint64_t mEndUs = 0;        // host clock time the video ends, while running
  std::uint64_t mRemainingUs = 0;  // what is left, while paused
};
