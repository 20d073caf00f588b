#include "GEBase/ContentPath.h"

#include "GEBase/Trace.h"

namespace contentpath {
namespace {

const char* const kSource = "GEBase/ContentPath";

bool isSlash(char c) { return c == '/' || c == '\\'; }

void refused(std::string_view path, const char* namedBy) {
  if (namedBy && *namedBy)
    GE_TRACE(kSource, "Path \"%.*s\" named by %s refused: it leads out of the title folder", (int)path.size(),
             path.data(), namedBy);
  else
    GE_TRACE(kSource, "Path \"%.*s\" refused: it leads out of the title folder", (int)path.size(), path.data());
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

bool insideTitle(std::string_view path) {
  std::string resolved;
  return resolve(path, resolved);
}

bool allow(std::string_view path, const char* namedBy) {
  if (insideTitle(path)) return true;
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
  const bool ok = !namedAbsolute && (absoluteFolder ? insideTitle(named) : insideTitle(out));
  if (!ok) {
    refused(namedAbsolute ? named : std::string_view(out), namedBy);
    out.clear();
  }
  return ok;
}

bool allowJoined(std::string_view folder, std::string_view path, const char* namedBy) {
  while (!folder.empty() && isSlash(folder.back())) folder.remove_suffix(1);
  const bool absoluteFolder = !folder.empty() && isSlash(folder[0]);
  if (absoluteFolder && path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
      isSlash(path[folder.size()])) {
    if (insideTitle(path.substr(folder.size() + 1))) return true;
    refused(path, namedBy);
    return false;
  }
  return allow(path, namedBy);
}

}  // namespace contentpath
