/*
 * Forwards playback calls to one CVideoPlayback, which OnPlayVideo creates and CloseVideoPlayer
 * ends and deletes. Stopping keeps that object, so another video can start only after
 * CloseVideoPlayer has cleared the pointer. Pausing, resuming and stopping need a video begun by
 * OnPlayVideo, while IsFinished may also be asked when idle.
 */
#include "GeneralLibrary/Platform/Orvane/VideoPlayer.h"

#include "GEBase/Assert.h"
#include "deviceplatform/VideoPlayback.h"

VideoPlayer::VideoPlayer() = default;

// Deletes a playback object left open without stopping or ending it.
VideoPlayer::~VideoPlayer() { delete mVideoPlayback; }

EVideoErrorCode VideoPlayer::OpenVideoPlayer() { return EVEC_OK; }

EVideoErrorCode VideoPlayer::CloseVideoPlayer() {
  // This goes through the virtual OnStopVideo, which asserts a playback object, so closing an idle
  // player already fails there.
  StopVideo();
  GE_ASSERT(0 != mVideoPlayback);
  mVideoPlayback->End();
  delete mVideoPlayback;
  mVideoPlayback = nullptr;
  return EVEC_OK;
}

bool VideoPlayer::IsFinished() {
  if (!mVideoPlayback) return false;
  return !mVideoPlayback->IsVideoPlaying();
}

EVideoErrorCode VideoPlayer::OnPlayVideo(const std::string& name, bool /*flag*/) {
  GE_ASSERT(0 == mVideoPlayback);
  mVideoPlayback = new CVideoPlayback();
  // Picture and sound come from the same file.
  Glib::ustring path(mVideoPath + name);
  mVideoPlayback->Start(path, path);
  return EVEC_OK;
}

EVideoErrorCode VideoPlayer::StopVideo() {
  EVideoErrorCode Rtv = OnStopVideo();
  GE_ASSERT(Rtv == EVEC_OK);
  return EVEC_OK;
}

EVideoErrorCode VideoPlayer::OnStopVideo() {
  GE_ASSERT(mVideoPlayback != 0);
  mVideoPlayback->StopVideo();
  return EVEC_OK;
}

EVideoErrorCode VideoPlayer::OnPauseVideo() {
  GE_ASSERT(mVideoPlayback != 0);
  mVideoPlayback->PauseVideo();
  return EVEC_OK;
}

EVideoErrorCode VideoPlayer::OnResumeVideo() {
  GE_ASSERT(mVideoPlayback != 0);
  mVideoPlayback->ResumeVideo();
  return EVEC_OK;
}
