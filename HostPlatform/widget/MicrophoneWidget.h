#pragma once
// The device's microphone widget, an application of its own that a title
// starts over itself through the application manager with a JSON start
// document: "usedopengl" (bool), "audiofilename" (where the recording goes,
// a ".wav" in the player's data folder) and "limittime" (whole seconds).
// It records from the device's microphone for at most the time limit, or
// until the child touches its "done" area, writes the recording as a 16-bit
// WAV file, and leaves, so the title resumes. A start document it refuses
// writes nothing: the widget says why and leaves at once.
#include "deviceplatform/AppInterface.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/EventQueues.h"
#include "deviceplatform/Kernel.h"

#include <cstdint>
#include <string>

namespace Qrm {
class CJSonFile;
}

namespace micwidget {

// A recording without a time of its own ("limittime" 0) stops after this
// long, and no recording lasts longer.
inline constexpr int kMaxSeconds = 120;

struct Request {
  // Whether the title draws with GL. The widget draws into a display
  // surface of its own over the title and leaves the title's GL surface as
  // it is, so either answer suits it.
  bool usedOpenGl = false;
  std::string audioFile;
  int limitSeconds = 0;  // 1..kMaxSeconds
};

// Reads the start document. `playerFolder` (ending in '/') is the player's
// data folder, which the recording's name must lie below, with no "." or
// ".." on the way; its folder must exist (nothing is created) and is judged
// as the door judges every file of the player's (host::door::openFolderOf:
// a link leading out of the data folder is refused, one within it taken).
// False, with the reason, for anything else.
bool readRequest(const Qrm::CJSonFile* document, const std::string& playerFolder, Request& out, std::string& why);

class MicrophoneWidget : public CAppInterface {
public:
  // `document` is the start document (a Qrm::CJSonFile*), read here; it may
  // be gone after the constructor.
  explicit MicrophoneWidget(const void* document);
  ~MicrophoneWidget() override;

  void Enter() override;
  void Update() override;
  void Exit() override;
  void Suspend() override;
  void Resume() override;

  bool recording() const { return mCapture != 0; }

private:
  void finish(const char* why);
  void draw();
  void listen(bool on);

  Orvane::Tessel::CDebugHub mDebug;
  bool mDocumentRead = false;
  std::string mRefusal;
  Request mRequest;
  std::uint32_t mCapture = 0;
  std::uint64_t mStartUs = 0;
  bool mDone = false;

  Orvane::Tessel::CTouchEventQueue mTouches;
  Orvane::Tessel::CDisplayHub mDisplay;
  Orvane::Tessel::tDisplayHandle mSurface = nullptr;
  CBlitBuffer mScreen;
  CBlitBuffer mPicture;
  bool mHavePicture = false;
};

}  // namespace micwidget
