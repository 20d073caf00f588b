#include "Src/VrolMainState.h"
#include "deviceplatform/DeviceFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deviceplatform/AppManager.h"
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/BaseUtils.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/JsonFile.h"
#include "deviceplatform/MetaInfo.h"
#include "deviceplatform/RealPath.h"
#include "deviceplatform/SystemData.h"
#include "deviceplatform/Temporary.h"

namespace {

namespace T = Orvane::Tessel;

constexpr unsigned kDebugModule = 1024;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 272;
const char kWidgetName[] = "MicrophoneWidget";
const char kWidgetPackage[] = "KWIX-0x001E0003-000003";
const char kFirmwarePackage[] = "KWIX-0x001E0012-000001";
const char kFirmwareUpdateVersion[] = "2.2.2.0";

const char* const kLeadsOut = host::door::Why(host::door::Reason::OutByLink).words();

// Whether `path`, a file of the title's own, really lies in the title folder
// (a link in it may lead anywhere); traced, naming it, when it does not.
bool insideTitle(const Glib::ustring& path) {
  if (host::realPathInside(path.raw(), CSystemData::Instance()->GetCurrentTitlePath().raw())) return true;
  T::CDebugHub(kDebugModule).DebugOut(1, "[VrolMainState] %s refused: %s\n", path.c_str(), kLeadsOut);
  return false;
}

// A copy of the widget package shipped in the title, made file by file
// through the door: each file read beneath the title folder (a regular file
// only, never a pipe, no link leading out, bounded in size), each written
// into a fresh temporary folder beside the install's place. The package is
// put in place only whole.
class PackageCopy {
public:
  // Bounds on what a package may bring onto the device.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr std::size_t kMaxBytes = 256u << 20;
  static constexpr int kMaxFiles = 4096;
  static constexpr int kMaxDepth = 16;

  PackageCopy(std::string title, std::string package) : mTitle(std::move(title)), mPackage(std::move(package)) {}

  // Copies the folder `rel` of the package (relative to it, "" its top) into
  // the same place in the folder `into` (held open; `temp` its path, for
  // naming). False with refusal() set.
  bool copyFolder(int into, const std::string& temp, const std::string& rel, int depth) {
    const std::string from = mTitle + mPackage + (rel.empty() ? "" : "/" + rel);
    if (depth > kMaxDepth) return refuse(from, "its folders lie too deep");
    host::door::Why why;
    const host::door::Folder listed = host::door::openFolder(from.c_str(), &why);
    if (!listed.opened()) return refuse(from, why.words());
    std::vector<host::door::Entry> names;
    if (!host::door::listFolder(listed, names, (std::size_t)(kMaxFiles - mFiles), &why))
      return refuse(from, why.kind() == host::door::Refusal::TooLarge ? "the package holds too many files"
                                                                       : "it cannot be listed");
    std::vector<std::pair<std::string, bool>> entries;  // name, a folder
    for (const host::door::Entry& e : names) {
      if (e.mode == 0) return refuse(from + "/" + e.name, "it cannot be looked at");
      entries.emplace_back(e.name, S_ISDIR(e.mode));
    }
    for (const auto& [name, folder] : entries) {
      const std::string sub = rel.empty() ? name : rel + "/" + name;
      ++mFiles;
      if (folder) {
        if (::mkdirat(into, sub.c_str(), 0755) != 0) return refuse(temp + "/" + sub, std::strerror(errno));
        if (!copyFolder(into, temp, sub, depth + 1)) return false;
      } else if (!copyFile(into, temp, sub)) {
        return false;
      }
    }
    return true;
  }

  const std::string& refusal() const { return mRefusal; }

private:
  bool copyFile(int into, const std::string& temp, const std::string& sub) {
    const std::string rel = mPackage + "/" + sub;
    host::door::Why why;
    std::vector<unsigned char> bytes;
    // Read beneath the title folder: a link within it is read as the file it
    // leads to; anything that is not a regular file there is refused.
    if (!host::door::readInFolder(mTitle, rel.c_str(), bytes, kMaxFileBytes, &why))
      return refuse(mTitle + rel, why.words());
    mBytes += bytes.size();
    if (mBytes > kMaxBytes) return refuse(mTitle + rel, "the package is larger than the device takes");
    const std::string to = temp + "/" + sub;
    const int out = host::door::createBeneath(host::door::Beneath(into), sub.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755, &why);
    if (out < 0) return refuse(to, why.words());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += (std::size_t)n;
    }
    const bool closed = ::close(out) == 0;
    if (done < bytes.size() || !closed) return refuse(to, "it cannot be written");
    return true;
  }

  bool refuse(const std::string& file, const char* why) {
    mRefusal = file + ": " + why;
    return false;
  }

  std::string mTitle, mPackage, mRefusal;
  int mFiles = 0;
  std::size_t mBytes = 0;
};

// The install's work folder: hidden from the device's package listing (its
// name starts with a dot), beside the package's place, with six letters or
// digits of its own.
const std::string kInstallBase = std::string(".") + kWidgetPackage;
const char kInstallMark[] = ".install-";

// An install killed before its end leaves its work folder (a partial or a
// whole copy): the next start or install removes such folders, only those
// of ours (by their name) and only those no install holds (each holds its
// own locked until it ends, and a killed one's lock is gone with it).
void sweepInstallFolders(int programs) {
  host::temporary::sweep(host::door::Beneath(programs), kInstallBase.c_str(), kInstallMark, host::temporary::Kind::Folder);
}

// The device's program folder, opened through the door (it is the device's
// own, from its configuration), made first when missing; -1 when it cannot.
int openPrograms(const std::string& programs, std::string& why) {
  if (!host::makeFolders(programs)) {
    why = std::strerror(errno);
    return -1;
  }
  host::door::Why refused;
  const int fd = host::door::openFolder(programs.c_str(), &refused).release();
  if (fd < 0) why = refused ? refused.words() : std::strerror(errno);
  return fd;
}

}  // namespace

void VrolMainState::sweepInstallLeftovers() {
  const std::string programs = CSystemData::Instance()->GetProgramFilesPath().raw();
  const int fd = host::door::openFolder(programs.c_str(), nullptr).release();
  if (fd < 0) return;  // no program folder yet: nothing left to sweep
  sweepInstallFolders(fd);
  ::close(fd);
}

VrolMainState::VrolMainState(bool metaValid, const Glib::ustring& locale)
    : mDebug(kDebugModule), mMetaValid(metaValid), mLocale(locale) {}
VrolMainState::~VrolMainState() = default;

void VrolMainState::Enter(void*) {
  mDebug.SetDebugLevel(4);
  mDebug.DebugOut(4, "[VrolMainState] Enter\n\n");
  if (mMetaValid) {
    std::printf("Book Locale: %s\n", mLocale.c_str());
    mUseUSAssets = mLocale.raw() == "en-us" || mLocale.raw() == "en-gb";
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
      sweepInstallLeftovers();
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
  std::string title = CSystemData::Instance()->GetCurrentTitlePath().raw();
  if (!title.empty() && title.back() != '/') title += '/';
  const std::string source = title + kWidgetPackage;
  std::string programs = CSystemData::Instance()->GetProgramFilesPath().raw();
  if (!programs.empty() && programs.back() != '/') programs += '/';
  const std::string target = programs + kWidgetPackage;
  // Everything below is made, renamed and removed in the program folder as
  // held open here, by names in it.
  std::string why;
  const int folder = openPrograms(programs, why);
  if (folder < 0) {
    mDebug.DebugOut(1, "\tWidget copy from %s failed: no folder to copy into in %s: %s\n", source.c_str(),
                    programs.c_str(), why.c_str());
    return false;
  }
  sweepInstallFolders(folder);
  // The work folder, made fresh and ours alone, held locked until the
  // install ends (so a sweep by another start leaves it be).
  std::string name;
  const int work = host::temporary::make(host::door::Beneath(folder), kInstallBase + kInstallMark, host::temporary::Kind::Folder, name);
  if (work < 0) {
    mDebug.DebugOut(1, "\tWidget copy from %s failed: no folder to copy into in %s: %s\n", source.c_str(),
                    programs.c_str(), std::strerror(errno));
    ::close(folder);
    return false;
  }
  const std::string temp = programs + name;
  PackageCopy copy(title, kWidgetPackage);
  const char* failed = nullptr;
  if (!copy.copyFolder(work, temp, "", 0)) {
    failed = "refused";
    why = copy.refusal();
  } else {
    // The package's "res/ui" is the device's "res/UI" (which gives way).
    struct stat st;
    const bool renameUi = ::fstatat(work, "res/ui", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    if (renameUi) host::temporary::removeBeneath(host::door::Beneath(work), "res/UI");
    if (renameUi && ::renameat(work, "res/ui", work, "res/UI") != 0)
      why = "res/ui cannot be renamed: " + std::string(std::strerror(errno));
    else if (::fchmod(work, 0755) != 0)
      why = std::strerror(errno);
    // Put in place whole: a new package by a rename; an earlier install's
    // folder exchanged with the new one in one step, then removed.
    else if (::renameat(folder, name.c_str(), folder, kWidgetPackage) != 0 &&
             ::renameat2(folder, name.c_str(), folder, kWidgetPackage, RENAME_EXCHANGE) != 0)
      why = "it cannot be put in place at " + target + ": " + std::strerror(errno);
    if (!why.empty()) failed = "failed";
  }
  // Whatever is left in the work folder: a partial copy, or the earlier
  // install the new one replaced.
  host::temporary::removeBeneath(host::door::Beneath(folder), name.c_str());
  ::close(work);
  ::close(folder);
  if (!failed) return true;
  mDebug.DebugOut(1, "\tWidget copy from %s %s: %s\n", source.c_str(), failed, why.c_str());
  return false;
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
  // A picture leading out of the title folder is not read (it is named, and
  // the screen shows what an unreadable one would).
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
