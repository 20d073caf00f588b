#include "GEBase/PassedOver.h"

#include "GEBase/ContentPath.h"

#include "GEBase/Trace.h"
#include "deviceplatform/Door.h"

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <string>

namespace passedover {

namespace {

// Paths already named. Bounded, as a title could hold any number of them:
// when full it starts again, and a path is named once more.
constexpr std::size_t kMostNamed = 4096;

std::mutex& namedLock() {
  static std::mutex lock;
  return lock;
}

std::set<std::string>& named() {
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

const char* notAFile(const char* path) {
  // Asked of the door, beneath the title folder as the reader's open is.
  struct stat st;
  bool readable = false;
  if (!path || !*path || !contentpath::statFile(path, &st, &readable)) return nullptr;
  // The door's words, as its open would give them.
  if (const host::door::Why why = host::door::notRegular(st.st_mode)) return why.words();
  if (!readable) return host::door::Why(host::door::Reason::Permissions).words();
  return nullptr;
}

bool firstNaming(const char* path) {
  std::lock_guard<std::mutex> hold(namedLock());
  if (named().size() >= kMostNamed) named().clear();
  return named().insert(path).second;
}

void forgetNamed() {
  std::lock_guard<std::mutex> hold(namedLock());
  named().clear();
}

bool name(const char* what, const char* path, const char* then) {
  const char* why = notAFile(path);
  if (!why) return false;
  if (!firstNaming(path)) return true;
  // Also reached from the loading worker: the category goes with the call.
  traceInCategory(0xFFFFFFFFu, "GEBase/PassedOver", __LINE__, false, false, false, "%s %s refused: %s%s%s", what, path,
                  why, then ? "; " : "", then ? then : "");
  return true;
}

}  // namespace passedover
