/*
 * Records the player's voice to a ".wav" file behind a small screen with a blinking disc, a stop
 * square and a time bar. The constructor checks the start document and keeps either the request or
 * the reason it was refused; Enter acts on that, sets up the display and starts the capture. Each
 * Update then looks for a touch or the end of the time, and otherwise draws a frame. Every ending
 * outside Exit goes through finish, which closes the capture and pops the widget, while the
 * surface stays until Exit.
 */
#include "MicrophoneWidget.h"

#include "MicrophoneScreen.h"

#include "deviceplatform/AppManager.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/JsonFile.h"
#include "deviceplatform/SystemData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace micwidget {

namespace {

namespace T = Orvane::Tessel;

constexpr unsigned kDebugModule = 1030;
// The record indicator is lit half of each second.
constexpr std::uint64_t kBlinkUs = 500000;

bool endsWithWav(const std::string& name) {
  // A bare ".wav" has no name before its ending and is refused; "a.WAV" passes, as only A to Z are
  // lowered below.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return tail == ".wav";
}

// Where the recording may go: a ".wav" file in an existing folder of the
// player's data folder, named without "." or "..", its folder opened through
// the door (a link leading out of the data folder refused, as for any file
// of the player's).
bool checkRecordingPath(const std::string& path, const std::string& playerFolder, std::string& why) {
  // A NUL would cut the name the file system sees short of the one checked
  // here ("Book.dat\0.wav"); no control character belongs in a file name.
  for (const char c : path)
    if ((unsigned char)c < 0x20 || c == 0x7F) {
      // The message shows each such byte as "?", so a newline in the name cannot break the log
      // line.
      std::string shown = path;
      for (char& s : shown)
        if ((unsigned char)s < 0x20 || s == 0x7F) s = '?';
      why = "\"audiofilename\" has a control character: " + shown;
      return false;
    }
  if (path.empty() || path[0] != '/') {
    why = "\"audiofilename\" is not a full path: " + path;
    return false;
  }
  // Walks the steps between slashes: "/a/../b.wav" gives "a", then "..", and stops there. This
  // comes before the prefix test below, which compares text only and would let ".." climb out of
  // the player's folder.
  for (std::size_t from = 1; from <= path.size();) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    const std::string part = path.substr(from, to - from);
    if (part == "." || part == "..") {
      why = "\"audiofilename\" has a \".\" or \"..\" step: " + path;
      return false;
    }
    from = to + 1;
  }
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (!endsWithWav(name)) {
    why = "\"audiofilename\" is no \".wav\" file: " + path;
    return false;
  }
  // The closing slash makes the prefix end at a whole step: without it "/data/p1" would also match
  // "/data/p10/x.wav".
  std::string player = playerFolder;
  if (player.empty() || player.back() != '/') player += '/';
  if (path.compare(0, player.size(), player) != 0) {
    why = "\"audiofilename\" is outside the player's folder: " + path;
    return false;
  }
  // The folder as the door opens it (beneath the held data folder, each link
  // on the way judged as for every file of the player's), without making
  // anything; what is at the file's name looked at beneath it.
  std::string leaf;
  host::door::Why refusal;
  const host::door::Folder folder = host::door::openFolderOf(path.c_str(), leaf, &refusal);
  if (!folder.opened()) {
    why = "no folder to record into for " + path + ": " + refusal.words();
    return false;
  }
  struct stat st;
  // Nothing at the name yet is fine, as the recording will make it. A link is looked at itself,
  // not followed, so it counts as no regular file and is refused.
  const bool other = ::fstatat(folder.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode);
  if (other) {
    why = "\"audiofilename\" names something that is no file: " + path;
    return false;
  }
  return true;
}

// Clips pixel by pixel, so a shape may hang over any edge. Rows are kScreenWidth * 4 bytes apart
// with no padding, and 0x28B450 is stored as the bytes 28, B4, 50, FF.
void fill(std::uint8_t* rgba, int x, int y, int w, int h, std::uint32_t rgb) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      if (row < 0 || col < 0 || row >= kScreenHeight || col >= kScreenWidth) continue;
      std::uint8_t* p = rgba + ((std::size_t)row * kScreenWidth + (std::size_t)col) * 4;
      p[0] = (std::uint8_t)(rgb >> 16);
      p[1] = (std::uint8_t)(rgb >> 8);
      p[2] = (std::uint8_t)rgb;
      p[3] = 255;
    }
}

void disc(std::uint8_t* rgba, int cx, int cy, int r, std::uint32_t rgb) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= r * r) fill(rgba, cx + dx, cy + dy, 1, 1, rgb);
}

}  // namespace

// Fills `out` only once every check has passed; on false it is untouched and `why` holds the
// reason.
bool readRequest(const Qrm::CJSonFile* document, const std::string& playerFolder, Request& out, std::string& why) {
  if (!document) {
    why = "no start document";
    return false;
  }
  const Qrm::Value root = document->GetRoot();
  if (!root.isObject()) {
    why = "the start document is no JSON object";
    return false;
  }
  const Qrm::Value gl = root["usedopengl"], file = root["audiofilename"], limit = root["limittime"];
  if (!gl.isBool()) {
    why = gl.isNull() ? "no \"usedopengl\"" : "\"usedopengl\" is no true or false";
    return false;
  }
  if (!file.isString()) {
    why = file.isNull() ? "no \"audiofilename\"" : "\"audiofilename\" is no text";
    return false;
  }
  if (!limit.isInt()) {
    why = limit.isNull() ? "no \"limittime\"" : "\"limittime\" is no whole number";
    return false;
  }
  const int seconds = limit.asInt();
  if (seconds < 0) {
    why = "\"limittime\" is negative: " + std::to_string(seconds);
    return false;
  }
  const std::string path = file.asString().raw();
  if (!checkRecordingPath(path, playerFolder, why)) return false;
  out.usedOpenGl = gl.asBool();
  out.audioFile = path;
  // Zero asks for the longest time, and larger values are cut to it: 0 gives kMaxSeconds. draw
  // divides by this limit, so it must not stay 0.
  out.limitSeconds = seconds == 0 || seconds > kMaxSeconds ? kMaxSeconds : seconds;
  return true;
}

// `document` must point to a Qrm::CJSonFile or be null. It is read here and not kept; a refusal
// waits in mRefusal until Enter can log it and pop the widget.
MicrophoneWidget::MicrophoneWidget(const void* document) : mDebug(kDebugModule) {
  mDebug.SetDebugLevel(4);
  CSystemData* system = CSystemData::Instance();
  const std::string player = system->GetLocalDataPath(system->GetCurrentPlayerID(), "").raw();
  mDocumentRead = readRequest(static_cast<const Qrm::CJSonFile*>(document), player, mRequest, mRefusal);
}

MicrophoneWidget::~MicrophoneWidget() = default;

void MicrophoneWidget::Enter() {
  if (!mDocumentRead) {
    mDebug.DebugOut(1, "[MicrophoneWidget] start document refused: %s\n", mRefusal.c_str());
    finish(nullptr);
    return;
  }
  // The height goes before the width here.
  mSurface = mDisplay.CreateHandle(kScreenHeight, kScreenWidth, T::kPixelFormatARGB8888, nullptr);
  if (!mSurface || mDisplay.Register(mSurface, 0, 0, 1, 0) != 0 || !mScreen.setFromDisplayHandle(mSurface)) {
    mDebug.DebugOut(1, "[MicrophoneWidget] no display surface: nothing recorded\n");
    finish(nullptr);
    return;
  }
  const std::string picture = CSystemData::Instance()->GetCurrentTitlePath().raw() + kScreenPicture;
  // The picture is copied one to one over the whole screen, so another size is refused and the
  // plain shapes are drawn instead.
  mHavePicture = mPicture.createFromPng(picture) && mPicture.width() == kScreenWidth &&
                 mPicture.height() == kScreenHeight;
  if (!mHavePicture)
    mDebug.DebugOut(1, "[MicrophoneWidget] %s refused (missing, damaged or not %d x %d): drawn plain\n",
                    picture.c_str(), kScreenWidth, kScreenHeight);

  // The capture takes its limit in milliseconds (30 s is 30000), while Update and draw count in
  // microseconds.
  mCapture = T::CCameraHub().StartAudioCapture(mRequest.audioFile, nullptr, (std::uint32_t)mRequest.limitSeconds * 1000u, 0);
  if (!mCapture) {
    mDebug.DebugOut(1, "[MicrophoneWidget] the microphone did not start\n");
    finish(nullptr);
    return;
  }
  // Taken only after the capture has started, so the time bar and the limit do not count the setup
  // above.
  mStartUs = T::CKernelHub().GetElapsedTimeAsUSecs();
  mDebug.DebugOut(4, "[MicrophoneWidget] recording %s, at most %d s\n", mRequest.audioFile.c_str(),
                  mRequest.limitSeconds);
  listen(true);
  draw();
}

void MicrophoneWidget::Update() {
  // Also covers a failed Enter, after which there may be no surface or capture to work with.
  if (mDone) return;
  const std::uint64_t elapsed = T::CKernelHub().GetElapsedTimeAsUSecs() - mStartUs;
  // Touches are looked at before the time, so a touch in the square (x 290 to 389, y 60 to 159)
  // ends as "done" even when the limit has passed too.
  for (const T::tTouchEventRecord& touch : mTouches.GetQueue())
    if (touch.touchState == 1 && touch.x >= kDoneX && touch.x < kDoneX + kDoneSize && touch.y >= kDoneY &&
        touch.y < kDoneY + kDoneSize) {
      finish("done");
      return;
    }
  if (elapsed >= (std::uint64_t)mRequest.limitSeconds * 1000000u) {
    finish("time limit");
    return;
  }
  draw();
}

void MicrophoneWidget::draw() {
  std::uint8_t* rgba = T::CDisplayHub::GetBuffer(mSurface);
  if (!rgba) return;
  if (mHavePicture) {
    // The whole background is laid down anew each frame, before the disc and the bar, which are
    // painted over it.
    mScreen.blitFromBuffer(mPicture, T::tRect{0, kScreenWidth, 0, kScreenHeight}, 0, 0, false);
  } else {
    fill(rgba, 0, 0, kScreenWidth, kScreenHeight, kBackground);
    fill(rgba, kDoneX, kDoneY, kDoneSize, kDoneSize, kDoneColour);
    fill(rgba, kBarX, kBarY, kBarWidth, kBarHeight, kBarColour);
  }
  const std::uint64_t elapsed = T::CKernelHub().GetElapsedTimeAsUSecs() - mStartUs;
  // Lit from 0 to 499999 us, then painted in the background colour up to 999999 us, which also
  // hides a disc in the picture.
  disc(rgba, kDotX, kDotY, kDotRadius, (elapsed / kBlinkUs) % 2 == 0 ? kDotColour : kBackground);
  const std::uint64_t limit = (std::uint64_t)mRequest.limitSeconds * 1000000u;
  // Elapsed time is capped at the limit, so the fill never passes the bar's end: 15 s of 60 s
  // gives 15000000 * 400 / 60000000 = 100 pixels.
  const int gone = (int)((elapsed < limit ? elapsed : limit) * (std::uint64_t)kBarWidth / limit);
  fill(rgba, kBarX, kBarY, gone, kBarHeight, kBarFillColour);
  mDisplay.SwapBuffers(mSurface, true);
}

void MicrophoneWidget::listen(bool on) {
  if (on) T::CEventHub().RegisterEventListener(&mTouches, 0);
  else T::CEventHub().UnregisterEventListener(&mTouches);
}

// mDone is set first, so a second call does nothing and PopApp is asked for once. `why` is only
// for the log; a failed write is logged and the widget still leaves.
void MicrophoneWidget::finish(const char* why) {
  if (mDone) return;
  mDone = true;
  if (mCapture) {
    // Stopping writes the recording.
    if (T::CCameraHub().StopAudioCapture(mCapture) != 0)
      mDebug.DebugOut(1, "[MicrophoneWidget] the recording %s failed to be written\n", mRequest.audioFile.c_str());
    else
      mDebug.DebugOut(4, "[MicrophoneWidget] recorded %s (%s)\n", mRequest.audioFile.c_str(), why ? why : "stopped");
    // Cleared so that Exit does not stop the same capture again.
    mCapture = 0;
  }
  CAppManager::Instance()->PopApp();
}

// Takes the screen and the touches away but leaves the capture and mStartUs alone, so the
// recording is not ended here.
void MicrophoneWidget::Suspend() {
  if (mSurface) mDisplay.UnRegister(mSurface, 0);
  listen(false);
}

// Registers the surface with the same arguments as Enter; touches are wanted again only while the
// recording is unfinished.
void MicrophoneWidget::Resume() {
  if (mSurface) mDisplay.Register(mSurface, 0, 0, 1, 0);
  if (!mDone) listen(true);
}

// Does not go through finish, so no PopApp is asked for here. The surface is unregistered before
// its handle is destroyed, and the cleared members make a repeated call skip both the capture and
// the surface.
void MicrophoneWidget::Exit() {
  // Left before it finished (the device is shutting down): what was heard is kept.
  if (mCapture) {
    T::CCameraHub().StopAudioCapture(mCapture);
    mCapture = 0;
  }
  listen(false);
  if (mSurface) {
    mDisplay.UnRegister(mSurface, 0);
    mDisplay.DestroyHandle(mSurface, 0);
    mSurface = nullptr;
  }
}

}  // namespace micwidget
