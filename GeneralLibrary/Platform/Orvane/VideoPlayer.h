#pragma once
// One full-screen video at a time over the platform's playback object. The
// player is idle until PlayVideo and must be closed before the next video;
// misuse is a programming error and stops the program.
#include <string>

class CVideoPlayback;

enum EVideoErrorCode {
  EVEC_OK = 0,
};

class VideoPlayer {
public:
  VideoPlayer();
  virtual ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  virtual EVideoErrorCode OpenVideoPlayer();
  virtual EVideoErrorCode CloseVideoPlayer();
  // False while idle; true once the platform reports the video over.
  virtual bool IsFinished();
  virtual EVideoErrorCode OnPlayVideo(const std::string& name, bool flag);
  virtual EVideoErrorCode OnStopVideo();
  virtual EVideoErrorCode OnPauseVideo();
  virtual EVideoErrorCode OnResumeVideo();

  // The folder is put directly in front of every name: give it its "/".
  void SetVideoPath(const std::string& folder) { mVideoPath = folder; }
  const std::string& GetVideoPath() const { return mVideoPath; }

  EVideoErrorCode PlayVideo(const std::string& name) { return OnPlayVideo(name, true); }
  EVideoErrorCode StopVideo();
  EVideoErrorCode PauseVideo() { return OnPauseVideo(); }
  EVideoErrorCode ResumeVideo() { return OnResumeVideo(); }

private:
  std::string mVideoPath;
  CVideoPlayback* mVideoPlayback = nullptr;
};
