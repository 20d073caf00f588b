#include "GEBase/ContentPath.h"

#include "GEBase/Trace.h"

#include "deviceplatform/RealPath.h"

#include <mutex>
#include <set>
#include <string>

namespace contentpath {
namespace {

const char* const kSource = "GEBase/ContentPath";

bool isSlash(char c) { return c == '/' || c == '\\'; }

const char* const kByText = "it leads out of the title folder";
const char* const kByLink = "where it really leads (links followed) is not inside the title folder";

void refused(std::string_view path, const char* namedBy, const char* why = kByText) {
  if (namedBy && *namedBy)
    GE_TRACE(kSource, "Path \"%.*s\" named by %s refused: %s", (int)path.size(), path.data(), namedBy, why);
  else
    GE_TRACE(kSource, "Path \"%.*s\" refused: %s", (int)path.size(), path.data(), why);
}

}  // namespace

bool resolve(std::string_view path, std::string& out) {
  out.clear();
  if (path.empty()) return true;
  if (isSlash(path[0])) return false;
  std::string result;
  result.reserve(path.size());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSlash(path[end])) ++end;
    const std::string_view step = path.substr(start, end - start);
    if (step == "..") {
      if (result.empty()) return false;
      const std::size_t slash = result.rfind('/');
      result.erase(slash == std::string::npos ? 0 : slash);
    } else if (!step.empty() && step != ".") {
      if (!result.empty()) result += '/';
      result.append(step);
    }
    start = end + 1;
  }
  out = std::move(result);
  return true;
}

bool realInside(std::string_view path, std::string_view folder) {
  return host::realPathInside(std::string(path), folder.empty() ? std::string(".") : std::string(folder));
}

bool openable(const char* path) {
  if (!path || isSlash(path[0]) || realInside(path)) return true;
  // Remembered, so a reader that asks again every frame is not traced every
  // frame; the set is bounded, past that each refusal is traced.
  static std::mutex lock;
  static std::set<std::string> traced;
  bool first = true;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (traced.size() < 1024) first = traced.insert(path).second;
  }
  std::string resolved;
  if (first) GE_TRACE(kSource, "File \"%s\" refused: %s", path, resolve(path, resolved) ? kByLink : kByText);
  return false;
}

bool insideTitle(std::string_view path) {
  std::string resolved;
  return resolve(path, resolved) && realInside(path);
}

bool allow(std::string_view path, const char* namedBy) {
  std::string resolved;
  if (!resolve(path, resolved)) {
    refused(path, namedBy);
    return false;
  }
  if (realInside(path)) return true;
  refused(path, namedBy, kByLink);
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
  std::string resolved;
  const bool ok = !namedAbsolute && resolve(absoluteFolder ? named : std::string_view(out), resolved);
  if (!ok) {
    refused(namedAbsolute ? named : std::string_view(out), namedBy);
    out.clear();
    return false;
  }
  if (!realInside(out, absoluteFolder ? folder : std::string_view())) {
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
    std::string resolved;
    if (!resolve(path.substr(folder.size() + 1), resolved)) {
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
