#include "deviceplatform/RealPath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

// The kernel keeps the real path of every open descriptor: asking it once is
// cheaper than the C library's walk, which reads each step of the path as a
// possible link.
std::size_t descriptorLink(int fd, char (&target)[PATH_MAX]) {
  char link[32] = "/proc/self/fd/";
  char* end = link + 14;
  char digits[12];
  int n = 0;
  unsigned value = (unsigned)fd;
  do digits[n++] = (char)('0' + value % 10);
  while ((value /= 10) != 0);
  while (n > 0) *end++ = digits[--n];
  *end = '\0';
  const ssize_t got = ::readlink(link, target, sizeof target);
  return got > 0 && (std::size_t)got < sizeof target && target[0] == '/' ? (std::size_t)got : 0;
}

namespace {

bool realOfDescriptor(int fd, std::string& out) {
  char target[PATH_MAX];
  const std::size_t n = descriptorLink(fd, target);
  if (n == 0) return false;
  out.assign(target, n);
  return true;
}

bool realOf(const std::string& path, std::string& out) {
  if (path == ".") {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here)) {
      out = here;
      return true;
    }
  } else {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;  // errno tells why, as the library's walk would
    const bool told = realOfDescriptor(fd, out);
    ::close(fd);
    if (told) return true;
  }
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

namespace {

// Whether the real path in `real` (`n` bytes) is the working folder's or lies
// below it, asked of the kernel without building any string.
bool belowWorkingFolder(const char* real, std::size_t n) {
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return false;
  const std::size_t top = std::strlen(here);
  if (top == 1) return n > 0 && real[0] == '/';
  return n >= top && std::memcmp(real, here, top) == 0 && (n == top || real[top] == '/');
}

bool descriptorBelowWorkingFolder(int fd, bool& told) {
  char target[PATH_MAX];
  const std::size_t n = descriptorLink(fd, target);
  told = n > 0;
  return told && belowWorkingFolder(target, n);
}

}  // namespace

bool insideWorkingFolder(const char* path) {
  if (!path) return false;
  const int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    bool told = false;
    const bool inside = descriptorBelowWorkingFolder(fd, told);
    ::close(fd);
    if (told) return inside;
  }
  // Not there (yet), or no /proc: the whole walk.
  return realPathInside(path, ".");
}

bool openedInsideWorkingFolder(int fd, const char* path) {
  bool told = false;
  const bool inside = fd >= 0 && descriptorBelowWorkingFolder(fd, told);
  // Without /proc the descriptor cannot be asked: the path is, as it was opened.
  return told ? inside : insideWorkingFolder(path);
}

}  // namespace host
