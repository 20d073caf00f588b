#include "deviceplatform/VideoPlayback.h"
#include "deviceplatform/HostSession.h"

#include <sys/stat.h>

#include <fstream>

namespace {
unsigned defaultLengthMs = 3000;
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
std::uint64_t now() { return host::Session::get().nowUsecs(); }
}  // namespace

CVideoPlayback::CVideoPlayback() { journal().push_back("Create"); }
CVideoPlayback::~CVideoPlayback() { journal().push_back("Destroy"); }

void CVideoPlayback::Start(const Glib::ustring& videoPath, const Glib::ustring& audioPath) {
  journal().push_back("Start " + videoPath.raw() + " " + audioPath.raw());
  struct stat st;
  if (::stat(videoPath.c_str(), &st) != 0) {
    mPlaying = false;
    return;
  }
  std::uint64_t lengthMs = defaultLengthMs;
  std::ifstream side(videoPath.raw() + ".length");
  unsigned long long ms;
  if (side >> ms) lengthMs = ms;
  mPlaying = true;
  mPaused = false;
  mEndUs = now() + lengthMs * 1000;
}

void CVideoPlayback::StopVideo() {
  journal().push_back("StopVideo");
  mPlaying = false;
  mPaused = false;
}

void CVideoPlayback::PauseVideo() {
  journal().push_back("PauseVideo");
  if (!IsVideoPlaying() || mPaused) return;
  mPaused = true;
  mRemainingUs = mEndUs - now();
}

void CVideoPlayback::ResumeVideo() {
  journal().push_back("ResumeVideo");
  if (!mPlaying || !mPaused) return;
  mPaused = false;
  mEndUs = now() + mRemainingUs;
}

bool CVideoPlayback::IsVideoPlaying() {
  if (mPlaying && !mPaused && now() >= mEndUs) mPlaying = false;
  return mPlaying;
}

void CVideoPlayback::End() {
  journal().push_back("End");
  mPlaying = false;
  mPaused = false;
}

void CVideoPlayback::SetDefaultLengthMs(unsigned ms) { defaultLengthMs = ms; }
unsigned CVideoPlayback::GetDefaultLengthMs() { return defaultLengthMs; }
const std::vector<std::string>& CVideoPlayback::Journal() { return journal(); }
void CVideoPlayback::ClearJournal() { journal().clear(); }
