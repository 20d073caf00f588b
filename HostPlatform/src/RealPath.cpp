#include "deviceplatform/RealPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace host {

namespace {

bool realOf(const std::string& path, std::string& out) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  out = resolved;
  std::free(resolved);
  return true;
}

}  // namespace

std::string realPath(const std::string& path) {
  if (path.empty()) return realPath(".");
  std::string real;
  if (realOf(path, real)) return real;
  if (errno != ENOENT && errno != ENOTDIR) return std::string();
  // Not there (yet): its nearest existing folder, then the steps after it.
  std::string folder = path;
  std::vector<std::string> rest;  // the steps after the folder, last first
  for (;;) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    rest.push_back(slash == std::string::npos ? folder : folder.substr(slash + 1));
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (realOf(folder, real)) break;
    if ((errno != ENOENT && errno != ENOTDIR) || folder == "/" || folder == ".") return std::string();
  }
  // No link lies below a folder that is not there: those steps fold as text,
  // but a ".." may not climb back into the folder that exists.
  std::vector<std::string> steps;
  bool folded = false;
  for (auto step = rest.rbegin(); step != rest.rend(); ++step) {
    if (*step == "..") {
      if (steps.empty()) return std::string();
      steps.pop_back();
      folded = true;
    } else if (!step->empty() && *step != ".") {
      steps.push_back(*step);
    }
  }
  std::string whole = real;
  for (const std::string& step : steps) whole += (whole == "/" ? "" : "/") + step;
  // Folded, the steps may name what exists after all ("missing/../Book"):
  // that path, which has no ".." left, is resolved afresh.
  if (folded) return realPath(whole);
  if (steps.empty()) return real;
  // The first step that is not there may still be a link leading nowhere
  // yet: what would be made through it lands where it points.
  struct stat st;
  if (::lstat((real + "/" + steps.front()).c_str(), &st) == 0) return std::string();
  return whole;
}

bool realPathBelow(const std::string& real, const std::string& top) {
  if (real.empty() || top.empty()) return false;
  if (top == "/") return real[0] == '/';
  return real.compare(0, top.size(), top) == 0 && (real.size() == top.size() || real[top.size()] == '/');
}

bool realPathInside(const std::string& path, const std::string& folder) {
  return realPathBelow(realPath(path), realPath(folder));
}

}  // namespace host
