#include "Src/VrolMainState.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "deviceplatform/AppManager.h"
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/BaseUtils.h"
#include "deviceplatform/JsonFile.h"
#include "deviceplatform/MetaInfo.h"
#include "deviceplatform/RealPath.h"
#include "deviceplatform/SystemData.h"

namespace {

namespace T = Orvane::Tessel;
namespace fs = std::filesystem;

constexpr unsigned kDebugModule = 1024;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 272;
const char kWidgetName[] = "MicrophoneWidget";
const char kWidgetPackage[] = "KWIX-0x001E0003-000003";
const char kFirmwarePackage[] = "KWIX-0x001E0012-000001";
const char kFirmwareUpdateVersion[] = "2.2.2.0";

const char kLeadsOut[] = "where it really leads (links followed) is not inside the title folder";

// Whether `path`, a file of the title's own, really lies in the title folder
// (a link in it may lead anywhere); traced, naming it, when it does not.
bool insideTitle(const Glib::ustring& path) {
  if (host::realPathInside(path.raw(), CSystemData::Instance()->GetCurrentTitlePath().raw())) return true;
  T::CDebugHub(kDebugModule).DebugOut(1, "[VrolMainState] %s refused: %s\n", path.c_str(), kLeadsOut);
  return false;
}

// `folder` itself, or the first link under it, when it leads out of the
// title folder; empty when none does (or the folder cannot be listed: the
// copy then fails on it and says so). Links are not followed here: each is
// judged where it lies, and what a link inside leads to is met where it
// really lies.
std::string firstLeadingOut(const fs::path& folder, const std::string& title) {
  if (!host::realPathInside(folder.string(), title)) return folder.string();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_symlink(ec) && !host::realPathInside(it->path().string(), title)) return it->path().string();
  return std::string();
}

}  // namespace

VrolMainState::VrolMainState() : mDebug(kDebugModule) {}
VrolMainState::~VrolMainState() = default;

void VrolMainState::Enter(void*) {
  mDebug.SetDebugLevel(4);
  mDebug.DebugOut(4, "[VrolMainState] Enter\n\n");
  const Glib::ustring title = CSystemData::Instance()->GetCurrentTitlePath();

  Qrm::CMetaInfo meta(title);
  if (meta.IsValid()) {
    const Glib::ustring locale = meta.GetTagString("Locale");
    std::printf("Book Locale: %s\n", locale.c_str());
    mUseUSAssets = locale.raw() == "en-us" || locale.raw() == "en-gb";
  }
  mRequiredVersion = mUseUSAssets ? "2.1.3" : "2.2.2";
  mLaunched = false;

  const T::tDisplayScreenStats stats = mDisplay.GetScreenStats(0);
  mDebug.DebugOut(4, "\tscreen stats (%d x %d)\n", (int)stats.width, (int)stats.height);
  if (stats.width < kMinWidth || stats.height < kMinHeight) {
    mDebug.DebugOut(4, "\ton Trekko. Use errorQAV.png\n");
    compatibilityError();
  } else {
    mDebug.DebugOut(4, "\tScreen Size OK...\n");
    const Glib::ustring lib = CSystemData::Instance()->GetBasePath() + "lib/";
    std::string problem;
    const Glib::ustring firmware = BaseUtils::ReadVersionFromMeta(lib, problem);
    if (firmware.empty())
      mDebug.DebugOut(1, "\tdevice meta info %s%s refused: %s; the firmware counts as too old\n", lib.c_str(),
                      Qrm::CMetaInfo::FileName(), problem.empty() ? "missing, or without a version" : problem.c_str());
    if (BaseUtils::CompareVersion(firmware, mRequiredVersion) < 0) {
      mDebug.DebugOut(4, "\tError: Bad Version...\n");
      kwixError();
    } else {
      mDebug.DebugOut(4, "\tFirmware and Device OK...\n");
      mLaunched = true;
      mDebug.DebugOut(4, "\tChecking Microphone Widget...\n");
      if (CSystemData::Instance()->FindWidget(kWidgetName).empty()) {
        mDebug.DebugOut(4, "\tCan't find Microphone Widget!!!!\nTrying to install...\n");
        // A failed install is traced by the install itself; the title starts
        // anyway (it only cannot record).
        installMicrophoneWidget();
      } else {
        mDebug.DebugOut(4, "\tMicrophone widget OK...\n");
      }
      mDebug.DebugOut(4, "\tLaunching Title...\n");
      launchTitle();
    }
  }
  T::CEventHub().RegisterEventListener(&mTouchQueue, 0);
  T::CButtonHub().RegisterEventListener(&mButtonQueue);
}

bool VrolMainState::installMicrophoneWidget() {
  // Done in the process: the paths are taken as they are, whatever
  // characters they hold, and no command interpreter is involved.
  const fs::path source = fs::path(CSystemData::Instance()->GetCurrentTitlePath().raw()) / kWidgetPackage;
  const fs::path programs = CSystemData::Instance()->GetProgramFilesPath().raw();
  const fs::path target = programs / kWidgetPackage;
  // The copy follows links: one leading out of the title folder would bring
  // the device's files into the package.
  const std::string out = firstLeadingOut(source, CSystemData::Instance()->GetCurrentTitlePath().raw());
  if (!out.empty()) {
    mDebug.DebugOut(1, "\tWidget copy from %s refused: %s: %s\n", source.c_str(), out.c_str(), kLeadsOut);
    return false;
  }
  std::error_code ec;
  fs::create_directories(programs, ec);
  if (!ec) fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    mDebug.DebugOut(1, "\tWidget copy from %s failed: %s\n", source.c_str(), ec.message().c_str());
    return false;
  }
  // Safe to repeat: an earlier install's "res/UI" gives way to the fresh copy.
  const fs::path lower = target / "res" / "ui";
  const fs::path upper = target / "res" / "UI";
  if (fs::is_directory(lower, ec)) {
    if (!fs::equivalent(lower, upper, ec)) fs::remove_all(upper, ec);
    ec.clear();
    fs::rename(lower, upper, ec);
    if (ec) {
      mDebug.DebugOut(1, "\tWidget rename in %s failed: %s\n", target.c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

bool VrolMainState::ReadTitleApp(Glib::ustring& app) {
  const Glib::ustring title = CSystemData::Instance()->GetCurrentTitlePath();
  const Glib::ustring path = title + "AppInfo.json";
  Qrm::CJSonFile json(path, 0);
  std::string why;
  if (!json.Load()) why = json.GetError();
  else if ((app = json.GetRoot()["App"].asString()).empty()) why = "no \"App\" names the title's library";
  // The library is native code the title runs: it must be the title's own,
  // in its folder by its real path (a "..", or a link, leads anywhere).
  else if (!host::realPathInside((title + app).raw(), title.raw()))
    why = "\"App\" " + app.raw() + " leads out of the title folder";
  if (why.empty()) return true;
  T::CDebugHub(kDebugModule).DebugOut(1, "[VrolMainState] %s refused: %s\n", path.c_str(), why.c_str());
  return false;
}

void VrolMainState::launchTitle() {
  Glib::ustring app;
  if (ReadTitleApp(app)) {
    CAppManager::Instance()->PushApp(CSystemData::Instance()->GetCurrentTitlePath() + app, nullptr);
    return;
  }
  // A title whose application file is damaged cannot be started: the
  // launcher ends (the file and the reason are in the debug output), and the
  // application manager sees it leave on its first frame, starting nothing.
  exitApp();
}

void VrolMainState::exitApp() { CAppManager::Instance()->PopApp(); }

void VrolMainState::initGraphics() {
  const T::tDisplayScreenStats stats = mDisplay.GetScreenStats(0);
  const std::uint16_t h = stats.height, w = stats.width;
  mDisplayHandle = mDisplay.CreateHandle(h, w, T::kPixelFormatARGB8888, nullptr);
  BaseUtils::Assert(mDisplay.Register(mDisplayHandle, 0, 0, 1, 0) == 0, "Src/VrolMainState", 287,
                    "UI 0 Display manager registration failed.");
  mScreen.setFromDisplayHandle(mDisplayHandle);
  mScreenRect = T::tRect{0, (std::int16_t)w, 0, (std::int16_t)h};
}

void VrolMainState::drawScreen() {
  mScreen.blitFromBuffer(mPicture, mScreenRect, 0, 0, false);
  mDisplay.SwapBuffers(mDisplayHandle, true);
}

void VrolMainState::showError(const char* picture, const char* message) {
  mLaunched = false;
  initGraphics();
  // A picture leading out of the title folder is not read: the screen stays
  // blank, as for a missing one.
  const Glib::ustring path = CSystemData::Instance()->GetCurrentTitlePath() + picture;
  if (insideTitle(path)) mPicture.createFromPng(path);
  playAudio(message);
}

void VrolMainState::compatibilityError() {
  showError(mUseUSAssets ? "assets/Art/US/QAV_CartridgeCompatibilityAlert.png"
                         : "assets/Art/French/QAV_CartridgeCompatibilityAlert.png",
            "h_BN_TrekkoError.ogg");
}

void VrolMainState::kwixError() {
  mDebug.DebugOut(4, "\tError. Use errorKWIX.png\n");
  showError("assets/Art/UI_DownloadFailure.png", "h_BN_BrantleError.ogg");
  BaseUtils::RequestPackageZqC(kFirmwarePackage, kFirmwareUpdateVersion);
}

void VrolMainState::playAudio(const Glib::ustring& name) {
  Glib::ustring path = name;
  if (!BaseUtils::FileExists(name)) {
    path = CSystemData::Instance()->GetCurrentTitlePath() + "assets/audio/" + (mUseUSAssets ? "US/" : "French/") +
           name;
    // A sound leading out of the title folder counts as none there.
    if (!BaseUtils::FileExists(path) || !insideTitle(path)) path = CSystemData::Instance()->FindAudio(name);
  }
  mDebug.DebugOut(4, "Got path: %s\n", path.c_str());
  // The sound plays on after this service object is gone; nothing stops it.
  T::CAudioHub audio(nullptr);
  audio.StartAudio(path, 100, 255, 0, nullptr, 0, 0);
}

bool VrolMainState::DoKeyEventLoop() {
  for (const T::tButtonEventRecord& r : mButtonQueue.GetQueue()) {
    mDebug.DebugOut(4, "[VrolMainState] button: %d\n", (int)(r.buttonState & 0xFFFF));
    if (r.buttonState & 0x100) {
      exitApp();
      return true;
    }
  }
  return false;
}

void VrolMainState::DoTouchEventLoop() {
  for (const T::tTouchEventRecord& r : mTouchQueue.GetQueue())
    if (r.touchState == 1) exitApp();
}

void VrolMainState::Update(CGameStateHandler*) {
  mDebug.DebugOut(5, "[VrolMainState] Update()\n");
  if (mLaunched) {
    mDebug.DebugOut(4, "App should have launched. Why am I being printed????\n");
    return;
  }
  drawScreen();
  DoKeyEventLoop();
  DoTouchEventLoop();
}

void VrolMainState::Suspend() {
  mDebug.DebugOut(4, "[VrolMainState] Suspend\n");
  if (mDisplayHandle) mDisplay.UnRegister(mDisplayHandle, 0);
  T::CEventHub().UnregisterEventListener(&mTouchQueue);
  T::CButtonHub().UnregisterEventListener(&mButtonQueue);
}

void VrolMainState::Resume() {
  mDebug.DebugOut(4, "[VrolMainState] Resume\n");
  mDisplay.Invalidate(0, nullptr);
  // The error screen keeps drawing after an interruption: its surface is
  // registered again (Suspend took it off the display).
  if (mDisplayHandle) mDisplay.Register(mDisplayHandle, 0, 0, 1, 0);
  T::CEventHub().RegisterEventListener(&mTouchQueue, 0);
  T::CButtonHub().RegisterEventListener(&mButtonQueue);
}

void VrolMainState::Exit() {
  mDebug.DebugOut(4, "[VrolMainState] Exiting\n");
  if (mDisplayHandle) {
    mDisplay.UnRegister(mDisplayHandle, 0);
    mDisplay.DestroyHandle(mDisplayHandle, 0);
    mDisplayHandle = nullptr;
  }
  T::CEventHub().UnregisterEventListener(&mTouchQueue);
  T::CButtonHub().UnregisterEventListener(&mButtonQueue);
}
