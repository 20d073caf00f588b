#include "GEBase/ContentPath.h"
#include "GEBase/PassedOver.h"

#include "GEBase/Trace.h"

#include "deviceplatform/Door.h"
#include "deviceplatform/RealPath.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace contentpath {
namespace {

const char* const kSource = "GEBase/ContentPath";

bool isSlash(char c) { return c == '/' || c == '\\'; }

// The door's words for a path leading out, by its text or by its links.
const char* const kByText = host::door::Why(host::door::Reason::OutByName).words();
const char* const kByLink = host::door::Why(host::door::Reason::OutByLink).words();

void refused(std::string_view path, const char* namedBy, const char* why = kByText) {
  if (namedBy && *namedBy)
    GE_TRACE(kSource, "Path \"%.*s\" named by %s refused: %s", (int)path.size(), path.data(), namedBy, why);
  else
    GE_TRACE(kSource, "Path \"%.*s\" refused: %s", (int)path.size(), path.data(), why);
}

}  // namespace

namespace {

// Walks the path's steps ('\\' as '/', empty and "." steps dropped): `down`
// for a step into a folder, `up` for "..", which answers false when it would
// climb above where the path starts. False for an absolute path or such a
// climb.
template <class Down, class Up>
bool walkSteps(std::string_view path, Down&& down, Up&& up) {
  if (path.empty()) return true;
  if (isSlash(path[0])) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSlash(path[end])) ++end;
    const std::string_view step = path.substr(start, end - start);
    if (step == "..") {
      if (!up()) return false;
    } else if (!step.empty() && step != ".") {
      down(step);
    }
    start = end + 1;
  }
  return true;
}

// resolve's answer without its result: whether the path's text stays in
// the folder it is read from, nothing built.
bool staysInside(std::string_view path) {
  std::size_t depth = 0;
  return walkSteps(path, [&](std::string_view) { ++depth; }, [&] { return depth > 0 && (--depth, true); });
}

}  // namespace

bool resolve(std::string_view path, std::string& out) {
  out.clear();
  std::string result;
  result.reserve(path.size());
  const bool inside = walkSteps(
      path,
      [&](std::string_view step) {
        if (!result.empty()) result += '/';
        result.append(step);
      },
      [&] {
        if (result.empty()) return false;
        const std::size_t slash = result.rfind('/');
        result.erase(slash == std::string::npos ? 0 : slash);
        return true;
      });
  if (inside) out = std::move(result);
  return inside;
}

bool realInside(std::string_view path, std::string_view folder) {
  if (!folder.empty()) return host::realPathInside(std::string(path), std::string(folder));
  // The title folder: asked of the kernel's rule where it has one (one
  // lookup, nothing opened), else with the path on the stack, as most are
  // short.
  char text[512];
  if (path.size() < sizeof text) {
    std::memcpy(text, path.data(), path.size());
    text[path.size()] = '\0';
    const int beneath = host::door::lookBeneath(host::door::titleFolder(), path.empty() ? "." : text);
    if (beneath >= 0) return beneath == 1;
    return host::insideWorkingFolder(path.empty() ? "." : text);
  }
  return host::insideWorkingFolder(std::string(path).c_str());
}

namespace {

// A refusal by where a file really leads, traced once per path: a reader that
// asks again every frame is not traced every frame. The set is bounded; past
// that each refusal is traced.
std::mutex refusedLock;
std::set<std::string> refusedTraced;

void refusedOpen(const char* path) {
  bool first = true;
  {
    std::lock_guard<std::mutex> hold(refusedLock);
    if (refusedTraced.size() < 1024) first = refusedTraced.insert(path).second;
  }
  if (first) GE_TRACE(kSource, "File \"%s\" refused: %s", path, staysInside(path) ? kByLink : kByText);
}

}  // namespace

void forgetRefusals() {
  {
    std::lock_guard<std::mutex> hold(refusedLock);
    refusedTraced.clear();
  }
  passedover::forgetNamed();
}

bool openable(const char* path) {
  if (!path || isSlash(path[0]) || realInside(path)) return true;
  refusedOpen(path);
  return false;
}

namespace {

void refusedAtDoor(const char* path, host::door::Why why) {
  if (!why || why.kind() == host::door::Refusal::Missing) return;
  // One list of names said with what passes a file over, so a cache the door
  // refuses is not named again by its reader.
  if (passedover::firstNaming(path)) GE_TRACE(kSource, "File \"%s\" refused: %s", path, why.words());
}

}  // namespace

int openFile(const char* path, long long* size, host::door::Why* whyOut) {
  host::door::Why why;
  const int fd = host::door::openContent(path, &why, size);
  if (fd < 0 && path) refusedAtDoor(path, why);
  if (whyOut) *whyOut = fd < 0 ? why : host::door::Why();
  return fd;
}

bool readFile(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes) {
  host::door::Why why;
  const bool ok = host::door::readContent(path, out, maxBytes, &why);
  if (!ok && path) refusedAtDoor(path, why);
  return ok;
}

bool statFile(const char* path, struct ::stat* info, bool* readable) {
  host::door::Why why;
  const bool ok = host::door::statContent(path, info, readable, &why);
  if (!ok && path) refusedAtDoor(path, why);
  return ok;
}

bool insideTitle(std::string_view path) {
  return staysInside(path) && realInside(path);
}

bool allow(std::string_view path, const char* namedBy) {
  // By its text only: where its links lead is judged by the door as the file
  // is opened, beneath the title folder (no look-up ahead of the open).
  if (staysInside(path)) return true;
  refused(path, namedBy);
  return false;
}

bool join(std::string_view folder, std::string_view named, std::string& out, const char* namedBy) {
  out.assign(folder);
  if (!out.empty() && !isSlash(out.back())) out += '/';
  out.append(named);
  const bool absoluteFolder = !folder.empty() && isSlash(folder[0]);
  // A file opened from outside the title folder has no title folder above
  // it to climb to: what it names stays below its own folder.
  const bool namedAbsolute = !named.empty() && isSlash(named[0]);
  const bool ok = !namedAbsolute && staysInside(absoluteFolder ? named : std::string_view(out));
  if (!ok) {
    refused(namedAbsolute ? named : std::string_view(out), namedBy);
    out.clear();
    return false;
  }
  // Beneath the title folder the door judges the links as the file is
  // opened; a folder opened from outside has no door of its own: its links
  // are judged here.
  if (absoluteFolder && !realInside(out, folder)) {
    refused(out, namedBy, kByLink);
    out.clear();
    return false;
  }
  return true;
}

bool allowJoined(std::string_view folder, std::string_view path, const char* namedBy) {
  while (!folder.empty() && isSlash(folder.back())) folder.remove_suffix(1);
  const bool absoluteFolder = !folder.empty() && isSlash(folder[0]);
  if (absoluteFolder && path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
      isSlash(path[folder.size()])) {
    if (!staysInside(path.substr(folder.size() + 1))) {
      refused(path, namedBy);
      return false;
    }
    if (realInside(path, folder)) return true;
    refused(path, namedBy, kByLink);
    return false;
  }
  return allow(path, namedBy);
}

}  // namespace contentpath
