/*
 * Turns free-function calls into work on one shared Timer, on platform objects and on the
 * process's working folder. Clock readings come from GTimer; addFrameCount() samples it and stores
 * the step that getFrameTime() repeats until the next call. The functions that read or change the
 * player's profile build a temporary CPlayerProfile for the current player on each call.
 * pushPath() and popPath() pair up through pathStack, which holds the folders to return to. The
 * globals here have no lock around them.
 */
#include "GEBase/System.h"
#include "GEBase/Trace.h"

#include "deviceplatform/AppManager.h"
#include "deviceplatform/Kernel.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sys {

Timer GTimer;
std::uint32_t GFrameCount = 0;
float GLastFrameTime = 0.0f;
float GFrameDeltaTime = 0.0f;
void* GAppWindow = nullptr;
std::list<std::string> pathStack;

namespace {
PushAppHook gPushAppHook = nullptr;
}

void startGlobalTimer() { GTimer.start(); }
void stopGlobalTimer() { GTimer.stop(); }
void resetTime() { GTimer.reset(); }
void resetGlobalTimer() {
  // Cleared along with the clock: a last frame at 90 s against a clock back at 0 would make the
  // next addFrameCount() step about -90 s.
  GLastFrameTime = 0.0f;
  GTimer.reset();
}
float updateGlobalTimer() { return GTimer.update(); }
float getTime() { return (float)GTimer.getTime(); }
std::uint32_t getTimeMS() { return (std::uint32_t)(GTimer.getTime() * 1000.0); }
float getElapsedTime() { return GTimer.getElapsedTime(); }
std::uint32_t getElapsedTimeMS() { return (std::uint32_t)(GTimer.getElapsedTime() * 1000.0f); }
double getAbsoluteTime() { return GTimer.getAbsoluteTime(); }
// Microseconds to whole milliseconds, rounded down: 1999 gives 1. getAbsoluteTime() returns the
// undivided microseconds.
std::uint64_t getAbsoluteTimeMS() { return GTimer.GetCurrentTime() / 1000u; }

float addFrameCount() {
  GFrameCount += 1;
  float t = getTime();
  // Seconds since the previous call: readings of 2.0 and then 2.5 give 0.5.
  GFrameDeltaTime = t - GLastFrameTime;
  GLastFrameTime = t;
  return GFrameDeltaTime;
}
std::uint32_t getFrameCount() { return GFrameCount; }
float getFrameTime() { return GFrameDeltaTime; }
void setAppWindow(void* window) { GAppWindow = window; }
void* getAppWindow() { return GAppWindow; }

bool getProfilePath(std::string& dst) {
  CSystemData* data = CSystemData::Instance();
  dst = data->GetLocalDataPath(data->GetCurrentPlayerID(), data->GetCurrentGamePackageID()).raw();
  return !dst.empty();
}

bool getProfilePath(char* dst, int size) {
  if (!dst || size <= 0) return false;
  std::string folder;
  if (!getProfilePath(folder)) return false;
  // The terminator needs room too: a path of 5 characters wants a size of at least 6. When it does
  // not fit, dst is left untouched.
  if (folder.size() + 1 > (size_t)size) return false;
  std::memcpy(dst, folder.c_str(), folder.size() + 1);
  return true;
}

void sleep(unsigned n) {
  Orvane::Tessel::CKernelHub kernel;
  kernel.TaskSleep(n);
}

void enableInactivity(bool enable) { CAppManager::Instance()->EnableInactivity(enable); }
void popApp() { CAppManager::Instance()->PopApp(); }

void setPushAppHook(PushAppHook hook) { gPushAppHook = hook; }

bool pushApp(const char* name) {
  // The two parts are joined with no separator added, so one of them has to carry it. A null name
  // leaves the title's folder alone.
  std::string path = CSystemData::Instance()->GetCurrentTitlePath().raw() + (name ? name : "");
  return gPushAppHook ? gPushAppHook(path.c_str()) : false;
}

int getCurrentPlayerID() { return Qrm::CSystem::GetCurrentPlayerID(); }
bool isCheatEnable() { return Qrm::CSystem::AreCheatsEnabled(); }

int getBitz() {
  Qrm::CPlayerProfile profile(Qrm::CSystem::GetCurrentPlayerID());
  int bitz = profile.GetBitz();
  return bitz < 0 ? 0 : bitz;
}

bool addBitz(int n) {
  if (n == 0) return true;
  Qrm::CPlayerProfile profile(Qrm::CSystem::GetCurrentPlayerID());
  int current = profile.GetBitz();
  if (current < 0) current = 0;
  int total = n + current;
  // A negative n takes away, and the balance stops at zero: 30 with n = -50 totals -20 and stores
  // 0.
  profile.SetBitz(total < 0 ? 0 : total);
  profile.Save();
  return true;
}

void setBitz(int) {}

unsigned getBadgeNum() {
  Qrm::CPlayerProfile profile(Qrm::CSystem::GetCurrentPlayerID());
  return profile.GetBadges();
}

bool addBadge(unsigned id) {
  // Zero is turned down before a profile is built.
  if (id == 0) return false;
  Qrm::CPlayerProfile profile(Qrm::CSystem::GetCurrentPlayerID());
  return profile.AddBadge(id);
}

bool saveSysPlayerProfile() {
  Qrm::CPlayerProfile profile(Qrm::CSystem::GetCurrentPlayerID());
  return profile.Save();
}

bool pushPath(const char* path) {
  // The working folder, however long its path, is pushed whatever happens
  // next, so that each push has its pop: a folder that cannot be entered is
  // named and answered false, and its pop goes back to where it was. A
  // working folder that cannot be told is pushed as "" (its pop goes
  // nowhere and answers false).
  std::string cwd;
  // With a null buffer getcwd() allocates one as long as the path needs, hence the free() below.
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  } else {
    GE_TRACE("System", "pushPath: the working folder cannot be told: %s", std::strerror(errno));
    pathStack.emplace_back();
    return false;
  }
  pathStack.push_back(std::move(cwd));
  // A null path only records the working folder and succeeds.
  if (path && ::chdir(path) != 0) {
    GE_TRACE("System", "pushPath: %s cannot be entered: %s", path, std::strerror(errno));
    return false;
  }
  return true;
}

bool popPath() {
  if (pathStack.empty()) return false;
  const std::string back = std::move(pathStack.back());
  // Removed before the folder is entered, so a failed return still uses up its push and outer
  // pairs stay matched.
  pathStack.pop_back();
  if (back.empty()) return false;  // pushed when the working folder could not be told
  if (::chdir(back.c_str()) != 0) {
    GE_TRACE("System", "popPath: %s cannot be entered again: %s", back.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace sys
