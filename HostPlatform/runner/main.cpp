// sbrunner: the host's application manager. It loads a title library, calls
// its CreateApp, then drives Enter, one Update per frame, Suspend/Resume and
// Exit, in a desktop window or headless with an input script and screenshots.
#include "InputScript.h"
#include "LoadLibrary.h"
#include "Options.h"
#include "Screenshot.h"
#include "SoundCard.h"
#include "Window.h"

#include "deviceplatform/AppInterface.h"
#include "deviceplatform/AppManager.h"
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/JsonFile.h"
#include "deviceplatform/Packages.h"
#include "deviceplatform/RealPath.h"
#include "deviceplatform/VideoPlayback.h"

#include <boost/shared_ptr.hpp>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using CreateAppFn = boost::shared_ptr<CAppInterface> (*)(void*);

// SIGINT and SIGTERM leave the title through its Exit, like closing the
// window, after the present frame. A second one ends the process at once,
// should that frame never end.
volatile std::sig_atomic_t gStopRequested = 0;
void requestStop(int signal) {
  gStopRequested = 1;
  std::signal(signal, SIG_DFL);
}
namespace T = Orvane::Tessel;

// The title changes the working directory: every path the runner keeps is
// made absolute first.
std::string absolute(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof(cwd))) return p;
  return std::string(cwd) + "/" + p;
}

bool exists(const std::string& p, bool folder) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

[[noreturn]] void fail(int code, const std::string& message) {
  std::fprintf(stderr, "sbrunner: %s\n", message.c_str());
  std::exit(code);
}

// Whether `library` is the title's own: the library the title folder's
// "AppInfo.json" names (the same file, or one of the same name), or any
// library for a folder that names none. Another (a launcher) runs in the
// title's place and is there to start it.
bool isTitlesOwnLibrary(const std::string& library, const std::string& title) {
  const std::string folder = title + (title.empty() || title.back() == '/' ? "" : "/");
  if (!exists(folder + "AppInfo.json", false)) return true;
  host::PackageInfo package;
  std::string why;
  struct stat own;  // as the package's reading looked it up: not looked up again
  if (!host::readPackageInfo(folder, package, why, &own)) return false;
  const std::size_t slash = library.rfind('/');
  if (library.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, package.app) == 0) return true;
  struct stat a;
  return ::stat(library.c_str(), &a) == 0 && a.st_dev == own.st_dev && a.st_ino == own.st_ino;
}

runner::Options parseCommandLine(int argc, char** argv) {
  runner::Options o;
  std::string error;
  switch (runner::parseOptions(argc, argv, o, error)) {
    case runner::ParseResult::Help:
      std::fputs(runner::kUsage, stdout);
      std::exit(0);
    case runner::ParseResult::Usage:
      std::fputs(runner::kUsage, stderr);
      fail(2, error);
    case runner::ParseResult::Run:
      break;
  }
  for (std::string* p : {&o.library, &o.title, &o.input, &o.journal, &o.audioOut, &o.base, &o.shots, &o.data})
    *p = absolute(*p);
  return o;
}

// Device events from the window or the script, posted to the platform.
struct HostInput : runner::DeviceInput {
  bool quitRequested = false;
  void touch(bool down, int x, int y) override {
    host::postEvent(T::CEventMessage::Touch(down ? 1 : 0, (std::int16_t)x, (std::int16_t)y));
  }
  void buttons(unsigned mask) override {
    unsigned old = T::CButtonHub().GetButtonState().buttonState;
    host::postEvent(T::CEventMessage::Button(mask, old ^ mask));
  }
  void tilt(int x, int y, int z) override {
    T::tAccelerometerData d{x, y, z, 0, 0};
    host::postEvent(T::CEventMessage::Accelerometer(d));
  }
  void quit() override { quitRequested = true; }
};

// One loaded application: its library, the object CreateApp returned and the
// start document it was given (kept as long as the application runs).
struct LoadedApp {
  void* handle = nullptr;
  boost::shared_ptr<CAppInterface> app;
  std::string library, title;
  std::unique_ptr<Qrm::CJSonFile> document;
  // The library stays loaded until the process ends: what its globals still
  // hold at exit stays reachable, and a title started again reuses it.
  ~LoadedApp() { app.reset(); }
};

// Title libraries loaded through their copy on disk (--library-through-file).
bool gLibraryThroughFile = false;

// The library open as `fd` (opened through the door, taken over here) is
// the one loaded: what was judged is what runs.
std::unique_ptr<LoadedApp> loadApp(int fd, long long size, const std::string& library, const std::string& title,
                                   std::unique_ptr<Qrm::CJSonFile> document, std::string& error) {
  auto loaded = std::make_unique<LoadedApp>();
  loaded->library = library;
  loaded->title = title;
  loaded->document = std::move(document);
  loaded->handle = runner::loadOpenedLibrary(fd, size, "title library " + library, error, gLibraryThroughFile);
  if (!loaded->handle) return nullptr;
  auto create = reinterpret_cast<CreateAppFn>(::dlsym(loaded->handle, "CreateApp"));
  if (!create) {
    error = library + " exports no CreateApp";
    return nullptr;
  }
  host::Session::get().setTitlePath(title);
  loaded->app = create(loaded->document.get());
  if (!loaded->app) {
    error = "CreateApp of " + library + " returned no application object";
    return nullptr;
  }
  return loaded;
}

// Push and pop requests arrive during a frame; they are carried out after it.
struct AppStack : CAppManager::Handler {
  std::vector<std::unique_ptr<LoadedApp>> apps;
  std::string pushLibrary, pushTitle;  // a requested push, carried out after the frame
  int pushFd = -1;                     // its library, as the door opened it
  long long pushSize = 0;              // its size, as the open found it
  std::unique_ptr<Qrm::CJSonFile> pushDocument;
  bool pushIsTitle = false;  // the push names a library by its path: a title's start, as the launcher's
  bool popRequested = false;
  // A launcher runs in the title's place (`launching`): the title it starts
  // is the run's first title, until one has started.
  bool launching = false;
  bool titleStarted = false;
  // Why the run's first title could not start: the run ends after the frame,
  // saying so, rather than going on with nothing to show. Any other
  // application pushed that cannot start hands back to the one that pushed
  // it, which goes on.
  std::string startFailure;
  ~AppStack() { dropPush(); }
  void dropPush() {
    if (pushFd >= 0) ::close(pushFd);
    pushFd = -1;
  }
  // Whether a push now starts the run's first title: the launcher's start of it.
  bool pushStartsFirstTitle(bool byLibrary) const {
    return byLibrary && launching && !titleStarted && apps.size() == 1;
  }
  // A push that cannot start: the run's first title ends the run after the
  // frame; any other is named here and the application that asked goes on.
  bool refuse(bool byLibrary, const std::string& why) {
    if (pushStartsFirstTitle(byLibrary)) startFailure = why;
    else std::fprintf(stderr, "sbrunner: %s\n", why.c_str());
    return false;
  }
  bool onPush(const std::string& path, void* document) override {
    dropPush();
    std::string library = path, title;
    // A title's library lies in the folder of the application that starts
    // it, also when a link is followed: a library anywhere else runs code
    // the title's folder never held. What is loaded is what the door opens
    // beneath that folder (a link leading out of it refused): a library
    // named below it is opened at once, with no look-up before; the look-ups
    // that word a refusal are made only when it is refused.
    const std::string from = apps.empty() ? std::string() : apps.back()->title;
    std::string top = from;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    const bool below = !from.empty() && library.compare(0, top.size() + 1, top + "/") == 0;
    host::door::Why why;
    long long size = 0;
    int fd = below ? host::door::openInFolder(top, library.c_str() + top.size() + 1, &why, &size) : -1;
    const bool folder =
        fd < 0 && (why.kind() == host::door::Refusal::Folder ||
                   (why.kind() != host::door::Refusal::Missing && exists(path, true)));
    if (!folder) {
      size_t slash = path.rfind('/');
      title = slash == std::string::npos ? "." : path.substr(0, slash);
      std::string refusal;
      if (fd >= 0) {
      } else if (!exists(library, false)) {
        refusal = "cannot start " + path + ": no library at " + library;
      } else if (!from.empty() && !host::realPathInside(library, from)) {
        refusal = "cannot start " + path + ": the library " + host::realPath(library) + " lies outside " + from;
      } else if (from.empty() && (fd = host::door::openContent(library.c_str(), &why, &size)) < 0) {
        refusal = "cannot start " + path + ": the library " + library + " refused: " + why.words();
      } else if (fd < 0) {
        refusal = "cannot start " + path + ": the library " + library + " refused: " +
                  (below ? why.words() : "it is not named below that folder");
      }
      if (!refusal.empty()) return refuse(true, refusal);
    } else {
      // A package folder: the library its "AppInfo.json" names, the
      // package's own, also when a link is followed.
      title = path + (path.back() == '/' ? "" : "/");
      host::PackageInfo package;
      std::string unread;
      if (exists(title + "AppInfo.json", false) && !host::readPackageInfo(title, package, unread)) {
        std::fprintf(stderr, "sbrunner: cannot start %s: %s\n", path.c_str(), unread.c_str());
        return false;
      }
      library = title + (package.app.empty() ? "title.so" : package.app);
      fd = host::door::openInFolder(title, package.app.empty() ? "title.so" : package.app.c_str(), &why, &size);
      if (fd < 0) {
        if (!exists(library, false))
          std::fprintf(stderr, "sbrunner: cannot start %s: no library at %s\n", path.c_str(), library.c_str());
        else if (!host::realPathInside(library, title))
          std::fprintf(stderr, "sbrunner: cannot start %s: the library %s lies outside %s\n", path.c_str(),
                       host::realPath(library).c_str(), title.c_str());
        else
          std::fprintf(stderr, "sbrunner: cannot start %s: the library %s refused: %s\n", path.c_str(),
                       library.c_str(), why.words());
        return false;
      }
    }
    pushFd = fd;
    pushSize = size;
    pushLibrary = library;
    pushTitle = title;
    pushIsTitle = !folder;
    // The caller's document lives only during the call: the application
    // started gets a copy of its own.
    pushDocument.reset(document ? new Qrm::CJSonFile(*static_cast<const Qrm::CJSonFile*>(document)) : nullptr);
    return true;
  }
  bool onPop() override {
    popRequested = true;
    return true;
  }
  CAppInterface* top() { return apps.empty() ? nullptr : apps.back()->app.get(); }
};

// The memory the process holds in kB, -1 when unknown: its resident pages
// ("VmRSS") with every page the sealed copies of its libraries hold. Those
// pages are shared memory, which the resident figure counts only where a
// mapping touched them: the copies' mappings are taken out of it and the
// copies' pages counted whole instead. `unmappedKb` gets the pages counted
// that no mapping shows (what a library loaded from its file would not
// hold).
long residentKb(long& unmappedKb) {
  unmappedKb = 0;
  long rss = -1;
  {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
  }
  if (rss < 0) return -1;
  // A copy's mapping's resident pages are the copy's own, but for those a
  // write made the process's own (its relocated data): "Anonymous", kept.
  long mappedKb = 0;
  bool copy = false;
  const std::string copyName = std::string("/memfd:") + runner::kLibraryCopyName;
  std::ifstream maps("/proc/self/smaps");
  for (std::string line; std::getline(maps, line);) {
    if (!line.empty() && std::isxdigit((unsigned char)line[0]) && !std::isupper((unsigned char)line[0]))
      copy = line.find(copyName) != std::string::npos;
    else if (copy && line.rfind("Rss:", 0) == 0)
      mappedKb += std::atol(line.c_str() + 4);
    else if (copy && line.rfind("Anonymous:", 0) == 0)
      mappedKb -= std::atol(line.c_str() + 10);
  }
  const long heldKb = (long)(runner::libraryCopiesHeld() / 1024);
  unmappedKb = heldKb > mappedKb ? heldKb - mappedKb : 0;
  return rss - mappedKb + heldKb;
}

}  // namespace

int main(int argc, char** argv) {
  runner::Options o = parseCommandLine(argc, argv);
  gLibraryThroughFile = o.libraryThroughFile;
  if (!exists(o.title, true)) fail(3, "title folder not found: " + o.title);
  // Held from here: every file the launcher and the title open by the
  // title's name is opened beneath it.
  if (!host::door::holdTitleFolder(o.title.c_str())) fail(3, "title folder cannot be held: " + o.title);
  // The title's library, opened once, here, and loaded as opened.
  int libraryFd = -1;
  long long librarySize = 0;
  {
    host::door::Why why;
    libraryFd = host::door::openContent(o.library.c_str(), &why, &librarySize);
    using host::door::Refusal;
    const Refusal kind = why.kind();
    if (libraryFd < 0 && (kind == Refusal::Missing || kind == Refusal::MissingStep || kind == Refusal::Folder ||
                          kind == Refusal::NotRegular))
      fail(3, "title library not found: " + o.library);
    if (libraryFd < 0) fail(4, "title library " + o.library + " refused: " + why.words());
  }

  std::vector<runner::ScriptEvent> script;
  if (!o.input.empty()) {
    std::ifstream in(o.input);
    if (!in) fail(3, "input script not found: " + o.input);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!runner::parseInputScript(text.str(), script, error)) fail(2, o.input + ": " + error);
  }

  // The frames' durations: a pattern, from the command line or a file.
  std::vector<std::uint32_t> frameTimes;
  if (!o.frameTimes.empty()) {
    std::string pattern = o.frameTimes;
    std::string error;
    if (pattern[0] == '@' && !runner::readFrameTimeFile(absolute(pattern.substr(1)), pattern, error)) fail(3, error);
    if (!runner::parseFrameTimes(pattern, frameTimes, error)) fail(2, "--frame-times " + o.frameTimes + ": " + error);
  }

  auto named = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
  };
  bool haveDisplay = named("DISPLAY") || named("WAYLAND_DISPLAY");
  bool windowed = o.mode == 1 || (o.mode == 0 && haveDisplay);
  if (o.frames < 0 && o.seconds < 0 && !windowed) o.frames = 600;
  runner::Window window;
  if (windowed) {
    std::string error;
    if (!window.open(480, 272, 2, error)) {
      if (o.mode == 1) fail(5, "cannot open a window: " + error);
      std::fprintf(stderr, "sbrunner: no window (%s), running headless\n", error.c_str());
      windowed = false;
      if (o.frames < 0 && o.seconds < 0) o.frames = 600;
    }
  }
  if (!o.shotFrames.empty() && !host::makeFolders(o.shots)) fail(3, "cannot create screenshot folder " + o.shots);

  host::Session& s = host::Session::get();
  s.setDataRoot(o.data);
  s.setPlayerId(o.player);
  s.setPackageId(o.package);
  if (o.scriptTimeBound > 0) s.setScriptTimeBound(double(o.scriptTimeBound));
  if (!o.base.empty()) s.setBasePath(o.base);
  host::setScreenSize(o.screenWidth, o.screenHeight);
  bool virtualClock = !windowed && !o.realClock;
  // A virtual clock starts at the run's start, whatever time the process
  // took to come here.
  if (virtualClock) s.startVirtualClock();
  else s.useVirtualClock(false);
  s.keepJournal(!o.journal.empty());
  if (!host::makeFolders(s.dataRoot())) fail(3, "cannot create player data folder " + s.dataRoot());
  // Held from here: the player's folders are made and written beneath it.
  if (!host::door::holdDataFolder(s.dataRoot().c_str())) fail(3, "player data folder cannot be held: " + s.dataRoot());

  // The sound stream starts with the run, at the clock's present time.
  host::resetAudio();
  if (!o.audioOut.empty() && !host::startAudioFile(o.audioOut)) fail(3, "cannot create audio output " + o.audioOut);
  runner::SoundCard soundCard;
  if (windowed) {
    std::string soundError;
    if (!soundCard.open(soundError))
      std::fprintf(stderr, "sbrunner: no sound device (%s), the title runs silent\n", soundError.c_str());
    else if (o.microphoneTone == 0 && !soundCard.openMicrophone(soundError))
      std::fprintf(stderr, "sbrunner: no microphone (%s), recordings hear silence\n", soundError.c_str());
  }
  if (o.microphoneTone > 0) {
    // One second of the tone, which the microphone hears over and over.
    std::vector<std::int16_t> tone(host::kMicrophoneRate);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = (std::int16_t)std::lround(12000.0 * std::sin(2 * M_PI * (double)o.microphoneTone * (double)i /
                                                              host::kMicrophoneRate));
    host::setMicrophoneInput(tone);
  }

  AppStack stack;
  CAppManager::Instance()->SetHandler(&stack);
  std::string error;
  {
    auto first = loadApp(libraryFd, librarySize, o.library, o.title, nullptr, error);
    if (!first) fail(4, error);
    stack.apps.push_back(std::move(first));
  }

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  HostInput input;
  // Each frame's duration: the pattern's times in turn, or 60 frames a second.
  auto frameUsOf = [&frameTimes](long f) -> std::uint64_t {
    return frameTimes.empty() ? 1000000 / 60 : frameTimes[std::size_t(f) % frameTimes.size()];
  };
  auto started = std::chrono::steady_clock::now();
  std::uint64_t startedUs = s.nowUsecs();
  std::uint64_t dueUs = 0;  // the real clock's end of the present frame, from the start
  // Events at frames come first in the script, those timed in seconds after.
  size_t next = 0, nextTimed = 0;
  while (nextTimed < script.size() && script[nextTimed].seconds < 0) ++nextTimed;
  const size_t framed = nextTimed;
  long frame = 0;
  bool suspended = false;
  int shots = 0;
  std::string notStarted;  // the folder of a title started by another that could not start
  // A launcher runs in the title's place: the run is there to start the
  // title, and says so when its frames end with none started.
  const bool launching = !isTitlesOwnLibrary(o.library, o.title);
  bool& titleStarted = stack.titleStarted;
  bool framesDone = false;

  stack.top()->Enter();
  if (stack.popRequested) {
    // The title ended itself while entering: it could not start (its own
    // message says why). It leaves through its Exit like any other.
    stack.top()->Exit();
    stack.apps.pop_back();
    CAppManager::Instance()->SetHandler(nullptr);
    fail(4, "the title in " + o.title + " could not start");
  }
  stack.launching = launching;
  runner::Frame f;  // the frame shown or shot, its buffer kept for the next
  for (; stack.top(); ++frame) {
    framesDone = (o.frames >= 0 && frame >= o.frames) ||
                 (o.seconds >= 0 && (double)(s.nowUsecs() - startedUs) / 1e6 >= o.seconds);
    if (framesDone) break;

    bool exitNow = false;
    const double runSeconds = (double)(s.nowUsecs() - startedUs) / 1e6;
    for (;;) {
      const runner::ScriptEvent* due = nullptr;
      if (next < framed && script[next].frame <= frame) due = &script[next++];
      else if (nextTimed < script.size() && script[nextTimed].seconds <= runSeconds) due = &script[nextTimed++];
      if (!due) break;
      const runner::ScriptEvent& e = *due;
      const std::vector<long>& a = e.args;
      if (e.command == "touch-down" || e.command == "touch-move") input.touch(true, (int)a[0], (int)a[1]);
      else if (e.command == "touch-up") host::postEvent(T::CEventMessage::Touch(0, (std::int16_t)a[0], (std::int16_t)a[1]));
      else if (e.command == "buttons") input.buttons((unsigned)a[0]);
      else if (e.command == "tilt") input.tilt((int)a[0], (int)a[1], (int)a[2]);
      else if (e.command == "orientation") host::postEvent(T::CEventMessage::Orientation((std::int32_t)a[0]));
      else if (e.command == "power-low") {
        host::setPowerState(T::kPowerLow);
        host::postEvent(T::CEventMessage::Power(T::kPowerLow));
      } else if (e.command == "audio-trigger") host::postEvent(T::CEventMessage::AudioTriggered());
      else if (e.command == "suspend" && !suspended) {
        stack.top()->Suspend();
        suspended = true;
      } else if (e.command == "resume" && suspended) {
        stack.top()->Resume();
        suspended = false;
      } else if (e.command == "exit") exitNow = true;
      else if (e.command == "memory") {
        long unmappedKb;
        const long kb = residentKb(unmappedKb);
        std::printf("sbrunner: memory at frame %ld: %ld kB (%ld kB of it library pages no mapping shows)\n", frame, kb,
                    unmappedKb);
      }
    }
    if (windowed) window.poll(input);
    if (exitNow || input.quitRequested || gStopRequested) break;

    const std::uint64_t frameUs = frameUsOf(frame);
    dueUs += frameUs;
    if (virtualClock) s.advanceClock(frameUs);
    if (suspended) {
      if (!virtualClock) std::this_thread::sleep_until(started + std::chrono::microseconds(dueUs));
      continue;  // a suspended application gets no frames
    }
    // Device events reach the title on this thread, between frames.
    host::deliverEvents();
    stack.top()->Update();
    host::pumpAudio();
    // The device shows a playing video over the title's frame.
    host::drawVideo();

    bool wantShot = o.shotFrames.count(frame) != 0;
    if (windowed || wantShot) {
      // An application drawing into display surfaces (the launcher) presents
      // through the display; everything else draws with GL.
      if (host::presentedFrame(f.width, f.height, f.rgba) || runner::grabFrame(f)) {
        if (windowed) window.present(f);
        if (wantShot) {
          char name[64];
          std::snprintf(name, sizeof(name), "frame-%05ld.png", frame);
          std::string path = o.shots + "/" + name;
          if (runner::writePng(path, f)) ++shots;
          else std::fprintf(stderr, "sbrunner: cannot write %s\n", path.c_str());
        }
      } else if (wantShot) {
        std::fprintf(stderr, "sbrunner: frame %ld: the title has no GL surface to capture\n", frame);
      }
    }

    if (stack.popRequested) {
      stack.popRequested = false;
      // The application the run began with, leaving on its first frame having
      // started nothing, could not start (a launcher whose title names no
      // library it may start, say): the run ends, saying so.
      const bool gaveUp = frame == 0 && stack.apps.size() == 1 && stack.pushLibrary.empty();
      stack.top()->Exit();
      stack.apps.pop_back();
      if (stack.top()) {
        s.setTitlePath(stack.apps.back()->title);
        stack.top()->Resume();
      }
      if (gaveUp) {
        notStarted = o.title;
        ++frame;
        break;
      }
    }
    if (!stack.startFailure.empty()) {
      ++frame;
      break;
    }
    if (!stack.pushLibrary.empty()) {
      std::string library, title;
      library.swap(stack.pushLibrary);
      title.swap(stack.pushTitle);
      const int fd = stack.pushFd;
      stack.pushFd = -1;
      const bool firstTitle = stack.pushStartsFirstTitle(stack.pushIsTitle);
      stack.top()->Suspend();
      auto pushed = loadApp(fd, stack.pushSize, library, title, std::move(stack.pushDocument), error);
      if (pushed) {
        stack.apps.push_back(std::move(pushed));
        stack.top()->Enter();
        if (stack.popRequested) {
          // The application started ended itself while entering: it could
          // not start (its own message says why). It hands back to the one
          // that started it, which goes on as when the child leaves it; the
          // run's first title ends the run here, saying so.
          stack.popRequested = false;
          stack.top()->Exit();
          stack.apps.pop_back();
          s.setTitlePath(stack.apps.back()->title);
          stack.top()->Resume();
          if (firstTitle) {
            notStarted = title;
            ++frame;
            break;
          }
          std::fprintf(stderr, "sbrunner: the application in %s left while starting: back to the one that started it\n",
                       title.c_str());
        } else if (stack.pushIsTitle) {
          titleStarted = true;
        }
      } else {
        s.setTitlePath(stack.apps.back()->title);
        stack.top()->Resume();
        if (firstTitle) {
          stack.startFailure = error;
          ++frame;
          break;
        }
        std::fprintf(stderr, "sbrunner: %s\n", error.c_str());
      }
    }
    if (!virtualClock) std::this_thread::sleep_until(started + std::chrono::microseconds(dueUs));
  }
  // Leave every application still running, the newest first.
  while (stack.top()) {
    if (suspended) {
      stack.top()->Resume();
      suspended = false;
    }
    stack.top()->Exit();
    stack.apps.pop_back();
  }
  CAppManager::Instance()->SetHandler(nullptr);
  soundCard.close();
  if (!o.audioOut.empty()) {
    if (host::finishAudioFile()) std::printf("sbrunner: sound written to %s\n", o.audioOut.c_str());
    else std::fprintf(stderr, "sbrunner: cannot write audio output %s\n", o.audioOut.c_str());
  }
  if (!o.journal.empty()) {
    std::ofstream out(o.journal);
    for (const std::string& call : s.journal()) out << call << "\n";
    if (!out) std::fprintf(stderr, "sbrunner: cannot write journal %s\n", o.journal.c_str());
  }
  std::printf("sbrunner: ran %ld frames, %d screenshots\n", frame, shots);
  if (!notStarted.empty()) fail(4, "the title in " + notStarted + " could not start");
  if (!stack.startFailure.empty()) fail(4, stack.startFailure);
  if (launching && framesDone && !titleStarted)
    fail(4, "no title started: " + o.library + " ran its " + std::to_string(frame) +
                " frames without starting the title in " + o.title);
  return 0;
}
