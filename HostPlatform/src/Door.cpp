#include "deviceplatform/Door.h"

#include "deviceplatform/RealPath.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace host {
namespace door {
namespace {

const char* const kByText = "it leads out of the title folder";
const char* const kByLink = "where it really leads (links followed) is not inside the title folder";
const char* const kUntold = "where it really leads cannot be told";

std::atomic<bool> gKernelWanted{true};
std::atomic<bool> gKernelMissing{false};
std::atomic<int> gTitle{AT_FDCWD};
std::mutex gTitleLock;
std::string gTitlePath;  // the held title folder's path as given, no trailing '/'

bool isSlash(char c) { return c == '/'; }

// Whether the name's text stays beneath the folder it is read from: not
// absolute, and no ".." climbing above where it starts.
bool textStaysInside(const char* name) {
  if (!name || isSlash(name[0])) return false;
  int depth = 0;
  const char* p = name;
  while (*p) {
    const char* end = p;
    while (*end && !isSlash(*end)) ++end;
    const std::size_t n = (std::size_t)(end - p);
    if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (--depth < 0) return false;
    } else if (n > 0 && !(n == 1 && p[0] == '.')) {
      ++depth;
    }
    p = *end ? end + 1 : end;
  }
  return true;
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a regular file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

const char* reasonOf(int error, const char* name) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case ENOTDIR:
      return "no such file (a step of its path is not a folder)";
    case EACCES:
    case EPERM:
      return "it may not be opened (permissions)";
    case EXDEV:
      return textStaysInside(name) ? kByLink : kByText;
    case ELOOP:
      return "its links loop, or lead through the kernel's own links";
    case ENAMETOOLONG:
      return "its name is too long";
    case EISDIR:
      return "it is a folder, not a regular file";
    case ENXIO:
      return "it is a pipe or a device, not a regular file";
    default:
      return "it cannot be opened";
  }
}

bool below(const char* real, std::size_t n, const char* top, std::size_t topSize) {
  if (topSize == 1 && top[0] == '/') return n > 0 && real[0] == '/';
  return n >= topSize && std::memcmp(real, top, topSize) == 0 && (n == topSize || real[topSize] == '/');
}

// Without the kernel's rule: whether `fd`, opened as `name` beneath
// `folder`, really lies beneath it, by the real paths the kernel keeps.
bool openedBeneath(int folder, int fd, const char* name, const char** why) {
  char real[PATH_MAX];
  const std::size_t n = descriptorLink(fd, real);
  char top[PATH_MAX];
  std::size_t topSize = 0;
  if (folder == AT_FDCWD) {
    if (::getcwd(top, sizeof top)) topSize = std::strlen(top);
  } else {
    topSize = descriptorLink(folder, top);
  }
  if (n > 0 && topSize > 0) {
    if (below(real, n, top, topSize)) return true;
    *why = kByLink;
    return false;
  }
  // No /proc: the path is walked, as it was opened.
  if (folder == AT_FDCWD) {
    if (host::insideWorkingFolder(name)) return true;
    *why = kByLink;
    return false;
  }
  *why = kUntold;
  return false;
}

long openat2Call(int folder, const char* name, int flags, unsigned mode, unsigned long long resolve) {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = (unsigned long long)flags;
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = resolve;
  long fd;
  // The kernel answers EAGAIN when a rename or mount raced a ".." it
  // followed: asked again a few times.
  int tries = 0;
  do fd = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
  while (fd < 0 && errno == EAGAIN && ++tries < 8);
  return fd;
}

bool kernelHasRule() { return gKernelWanted.load(std::memory_order_relaxed) && !gKernelMissing.load(std::memory_order_relaxed); }

// Opens by the kernel's rule (`beneath` false: not confined, only no magic
// link followed). -2 when the kernel has no such call.
int kernelOpen(int folder, const char* name, int flags, unsigned mode, bool beneath, const char** why) {
  const unsigned long long resolve = RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
  const long fd = openat2Call(folder, name, flags, mode, resolve);
  if (fd >= 0) return (int)fd;
  if (errno == ENOSYS || errno == E2BIG) {
    gKernelMissing.store(true, std::memory_order_relaxed);
    return -2;
  }
  *why = reasonOf(errno, name);
  return -1;
}

// Without the kernel's rule, a file to be made: its folder is opened and
// judged first (nothing is made in a folder outside), then the file is made
// in that folder, not through a link (the link's far end may lie anywhere).
int madeByCheck(int folder, const char* name, int flags, unsigned mode, const char** why) {
  const char* slash = std::strrchr(name, '/');
  const std::string parent = slash ? std::string(name, (std::size_t)(slash - name)) : std::string(".");
  const char* leaf = slash ? slash + 1 : name;
  const int dir = ::openat(folder, parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *why = reasonOf(errno, name);
    return -1;
  }
  if (!openedBeneath(folder, dir, parent.c_str(), why)) {
    ::close(dir);
    return -1;
  }
  const int fd = ::openat(dir, leaf, flags | O_NOFOLLOW, mode);
  ::close(dir);
  if (fd < 0) {
    *why = reasonOf(errno == ELOOP ? EXDEV : errno, name);
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *why = "it is not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens `name` beneath `folder` with `flags`; for a file made, the check
// without the kernel's rule takes no link as the last step.
int openJudged(int folder, const char* name, int flags, unsigned mode, bool beneath, const char** why,
               long long* size = nullptr) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  if (!name || !*name) {
    *why = "no such file";
    return -1;
  }
  int fd = -2;
  if (kernelHasRule()) fd = kernelOpen(folder, name, flags, mode, beneath, why);
  if (fd == -1) return -1;
  const bool byCheck = fd == -2;
  if (byCheck) {
    if (beneath && !textStaysInside(name)) {
      *why = kByText;
      return -1;
    }
    if (flags & O_CREAT) return madeByCheck(folder, name, flags, mode, why);
    fd = ::openat(folder, name, flags, mode);
    if (fd < 0) {
      *why = reasonOf(errno, name);
      return -1;
    }
  }
  struct stat info;
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    *why = statted ? kindOf(info.st_mode) : "it cannot be opened";
    ::close(fd);
    return -1;
  }
  if (byCheck && beneath && !openedBeneath(folder, fd, name, why)) {
    ::close(fd);
    return -1;
  }
  if (size) *size = (long long)info.st_size;
  return fd;
}

}  // namespace

int titleFolder() { return gTitle.load(std::memory_order_acquire); }

bool holdTitleFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(gTitleLock);
  // A folder let go stays open a while: a reader on another thread may be
  // opening beneath it at this moment. Titles start and end a few times a
  // run; the oldest of those kept is closed.
  static int retired[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  static unsigned next = 0;
  const int old = gTitle.exchange(AT_FDCWD);
  if (old >= 0) {
    if (retired[next % 8] >= 0) ::close(retired[next % 8]);
    retired[next++ % 8] = old;
  }
  gTitlePath.clear();
  if (!folder || !*folder) return true;
  const int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  gTitlePath = folder;
  while (gTitlePath.size() > 1 && gTitlePath.back() == '/') gTitlePath.pop_back();
  gTitle.store(fd, std::memory_order_release);
  return true;
}

std::string heldTitleFolder() {
  std::lock_guard<std::mutex> hold(gTitleLock);
  return gTitlePath;
}

void useKernelRule(bool use) { gKernelWanted.store(use, std::memory_order_relaxed); }
bool kernelRule() { return kernelHasRule(); }

int openBeneath(int folder, const char* name, const char** why, long long* size) {
  return openJudged(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, true, why, size);
}

int lookBeneath(int folder, const char* name) {
  if (!name || !kernelHasRule()) return -1;
  const long fd = openat2Call(folder, *name ? name : ".", O_PATH | O_CLOEXEC, 0, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
  if (fd >= 0) {
    ::close((int)fd);
    return 1;
  }
  if (errno == EXDEV || errno == ELOOP) return 0;
  if (errno == ENOSYS || errno == E2BIG) gKernelMissing.store(true, std::memory_order_relaxed);
  return -1;
}

int createBeneath(int folder, const char* name, int flags, unsigned mode, const char** why) {
  return openJudged(folder, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode, true, why);
}

namespace {

bool readOpened(int fd, long long size, std::vector<unsigned char>& out, std::size_t maxBytes, const char** why) {
  bool ok = size >= 0;
  if (ok && (unsigned long long)size > (unsigned long long)maxBytes) {
    ok = false;
    *why = "it is larger than its reader takes";
  }
  if (ok) {
    out.resize((std::size_t)size);
    std::size_t got = 0;
    while (ok && got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;  // an error, or the file got shorter than its size
      else got += (std::size_t)n;
    }
    if (!ok) *why = "it cannot be read";
  } else if (!*why) {
    *why = "it cannot be read";
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

// Where an absolute path lies below the held title folder's path, what
// follows it (else null).
const char* belowTitle(const char* path, int& folder) {
  std::lock_guard<std::mutex> hold(gTitleLock);
  folder = gTitle.load(std::memory_order_relaxed);
  const std::size_t n = gTitlePath.size();
  if (folder < 0 || n == 0 || std::strncmp(path, gTitlePath.c_str(), n) != 0 || path[n] != '/') return nullptr;
  const char* rest = path + n;
  while (*rest == '/') ++rest;
  return rest;
}

}  // namespace

bool readBeneath(int folder, const char* name, std::vector<unsigned char>& out, std::size_t maxBytes,
                 const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  out.clear();
  long long size = -1;
  const int fd = openBeneath(folder, name, why, &size);
  return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
}

int openContent(const char* path, const char** why, long long* size) {
  if (!path || !isSlash(path[0])) return openBeneath(titleFolder(), path, why, size);
  int folder = AT_FDCWD;
  if (const char* rest = belowTitle(path, folder)) return openBeneath(folder, rest, why, size);
  // Beneath its own folder: the file's name may not be a link leading out
  // of the folder that holds it.
  const char* slash = std::strrchr(path, '/');
  const std::string top = slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path));
  const int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    static const char* ignored;
    (why ? *why : ignored) = errno == ENOENT ? "no such file" : "its folder cannot be opened";
    return -1;
  }
  const int fd = openBeneath(dir, slash + 1, why, size);
  ::close(dir);
  return fd;
}

int openFolderOf(const char* path, std::string& name, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  name.clear();
  if (!path || !*path) {
    *why = "no such file";
    return -1;
  }
  const char* slash = std::strrchr(path, '/');
  name = slash ? slash + 1 : path;
  if (name.empty() || name == "." || name == "..") {
    *why = "it names a folder, not a file";
    return -1;
  }
  int base = titleFolder();
  std::string folder = slash ? std::string(path, (std::size_t)(slash - path)) : std::string(".");
  if (isSlash(path[0])) {
    const char* rest = belowTitle(path, base);
    if (!rest) {
      const int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) *why = reasonOf(errno, path);
      return fd;
    }
    const char* restSlash = std::strrchr(rest, '/');
    folder = restSlash ? std::string(rest, (std::size_t)(restSlash - rest)) : std::string(".");
  }
  if (folder.empty()) folder = ".";
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (kernelHasRule()) {
    const int fd = kernelOpen(base, folder.c_str(), flags, 0, true, why);
    if (fd != -2) return fd;
  }
  if (!textStaysInside(folder.c_str())) {
    *why = kByText;
    return -1;
  }
  const int fd = ::openat(base, folder.c_str(), flags);
  if (fd < 0) {
    *why = reasonOf(errno, folder.c_str());
    return -1;
  }
  if (!openedBeneath(base, fd, folder.c_str(), why)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool readContent(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  out.clear();
  long long size = -1;
  const int fd = openContent(path, why, &size);
  return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
}

bool readInFolder(const std::string& folder, const char* name, std::vector<unsigned char>& out,
                  std::size_t maxBytes, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  out.clear();
  std::string top = folder.empty() ? std::string(".") : folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  {
    std::lock_guard<std::mutex> hold(gTitleLock);
    const int held = gTitle.load(std::memory_order_relaxed);
    if (held >= 0 && top == gTitlePath) {
      // Read under the lock's protection of the descriptor's life: the
      // title folder is let go only when the title ends.
      long long size = -1;
      const int fd = openBeneath(held, name, why, &size);
      return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
    }
  }
  const int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *why = "its folder cannot be opened";
    return false;
  }
  const bool ok = readBeneath(dir, name, out, maxBytes, why);
  ::close(dir);
  return ok;
}

}  // namespace door
}  // namespace host

namespace host {
namespace door {

// Added for the application manager: one open of the folder for the call,
// then the file beneath it.
int openInFolder(const std::string& folder, const char* name, const char** why, long long* size) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  std::string top = folder.empty() ? std::string(".") : folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  const int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *why = errno == ENOENT ? "no such file" : "its folder cannot be opened";
    return -1;
  }
  const int fd = openBeneath(dir, name, why, size);
  ::close(dir);
  return fd;
}

}  // namespace door
}  // namespace host

namespace host {
namespace door {
namespace {

// `name` beneath `folder` as a path only (O_PATH: nothing of the file is
// opened), judged as openBeneath judges a file, whatever its kind.
int pathBeneath(int folder, const char* name, const char** why) {
  if (!name || !*name) {
    *why = "no such file";
    return -1;
  }
  const int flags = O_PATH | O_CLOEXEC;
  if (kernelHasRule()) {
    const int fd = kernelOpen(folder, name, flags, 0, true, why);
    if (fd != -2) return fd;
  }
  if (!textStaysInside(name)) {
    *why = kByText;
    return -1;
  }
  const int fd = ::openat(folder, name, flags);
  if (fd < 0) {
    *why = reasonOf(errno, name);
    return -1;
  }
  if (!openedBeneath(folder, fd, name, why)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool statContent(const char* path, struct ::stat* info, bool* readable, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  if (readable) *readable = false;
  int fd = -1;
  if (!path || !isSlash(path[0])) {
    fd = pathBeneath(titleFolder(), path, why);
  } else {
    int folder = AT_FDCWD;
    if (const char* rest = belowTitle(path, folder)) {
      fd = pathBeneath(folder, rest, why);
    } else {
      const char* slash = std::strrchr(path, '/');
      const std::string top = slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path));
      const int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0) {
        *why = errno == ENOENT ? "no such file" : "its folder cannot be opened";
        return false;
      }
      fd = pathBeneath(dir, slash + 1, why);
      ::close(dir);
    }
  }
  if (fd < 0) return false;
  struct ::stat own;
  if (readable && !info) info = &own;
  const bool ok = !info || ::fstat(fd, info) == 0;
  if (!ok) *why = "it cannot be asked of";
  else if (readable && S_ISREG(info->st_mode)) *readable = ::faccessat(fd, "", R_OK, AT_EMPTY_PATH) == 0;
  ::close(fd);
  return ok;
}

}  // namespace door
}  // namespace host
