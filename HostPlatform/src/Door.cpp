#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace host {
namespace door {

// The title folder as held: its descriptor, closed when the last hold on it
// ends, the path it was held by, and that path resolved (every link
// followed) at the hold, in steps.
struct HeldState {
  int fd = -1;
  std::string path;
  std::vector<std::string> place;
  ~HeldState() {
    if (fd >= 0) ::close(fd);
  }
};

HeldFolder holdOf(std::shared_ptr<const HeldState> state) {
  HeldFolder h;
  h.m_state = std::move(state);
  return h;
}

int HeldFolder::fd() const { return m_state ? m_state->fd : AT_FDCWD; }

const std::string& HeldFolder::path() const {
  static const std::string none;
  return m_state ? m_state->path : none;
}

namespace {

const char* const kByText = "it leads out of the title folder";
const char* const kByLink = "where it really leads (links followed) is not inside the title folder";
const char* const kAbsoluteUnplaced =
    "it is an absolute link, and where its folder lies is not known to judge where it leads";
const char* const kStepOutUnplaced =
    "it is a link stepping out of its folder, and where that folder lies is not known to judge where it leads";
const char* const kLoop = "its links loop, or lead through the kernel's own links";

// At most as many links in one name as the kernel follows.
constexpr int kMostLinks = 40;

std::atomic<bool> gKernelWanted{true};
std::atomic<bool> gKernelMissing{false};
std::mutex gTitleLock;
std::shared_ptr<const HeldState> gHeld;  // null while none is held

std::shared_ptr<const HeldState> held() {
  std::lock_guard<std::mutex> hold(gTitleLock);
  return gHeld;
}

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
      return kLoop;
    case ENAMETOOLONG:
      return "its name is too long";
    case EISDIR:
      return "it is a folder, not a regular file";
    case ENXIO:
      return "it is a pipe or a device, not a regular file";
    case EEXIST:
      return "it is there already";
    default:
      return "it cannot be opened";
  }
}

// The steps of a path: its names between slashes, empty ones dropped.
void stepsOf(const char* text, std::vector<std::string>& out) {
  out.clear();
  const char* p = text;
  while (*p) {
    const char* end = p;
    while (*end && !isSlash(*end)) ++end;
    if (end > p) out.emplace_back(p, (std::size_t)(end - p));
    p = *end ? end + 1 : end;
  }
}

// The place of the folder opened as `fd` by `path`: the path resolved, in
// steps, when it still names that folder; empty when it cannot be told.
std::vector<std::string> placeOf(int fd, const char* path) {
  std::vector<std::string> steps;
  char* real = path && *path ? ::realpath(path, nullptr) : nullptr;
  if (!real) return steps;
  struct stat a, b;
  if (::stat(real, &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    stepsOf(real, steps);
    if (steps.empty()) steps.emplace_back();  // the root: known, no step
  }
  ::free(real);
  return steps;
}

// Where the folder a walk starts from lies, asked only when a link leaves
// it on its way: null when it cannot be told.
using PlaceOf = std::function<const std::vector<std::string>*()>;

// One step of a name still to be walked, and whether it came from a link.
struct Step {
  std::string name;
  bool linked;
};

// The descriptors a walk holds: the folders it went down through, beneath
// the one it started from.
class Trail {
 public:
  static constexpr std::size_t kDeepest = 256;
  explicit Trail(int base) : m_base(base) {}
  ~Trail() {
    for (int fd : m_down) ::close(fd);
  }
  Trail(const Trail&) = delete;
  Trail& operator=(const Trail&) = delete;
  int top() const { return m_down.empty() ? m_base : m_down.back(); }
  bool atBase() const { return m_down.empty(); }
  // False (the descriptor closed) past a depth no title's folders reach.
  bool down(int fd) {
    if (m_down.size() >= kDeepest) {
      ::close(fd);
      return false;
    }
    m_down.push_back(fd);
    return true;
  }
  void up() {
    ::close(m_down.back());
    m_down.pop_back();
  }

 private:
  int m_base;
  std::vector<int> m_down;
};

// Puts the text of a link in front of the steps still to walk.
void spliceLink(std::deque<Step>& rest, const char* target) {
  std::vector<std::string> steps;
  stepsOf(target, steps);
  const std::size_t n = std::strlen(target);
  // A link whose text ends in a slash names a folder.
  if (n > 0 && isSlash(target[n - 1])) rest.push_front({".", true});
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) rest.push_front({*it, true});
}

// Reads the link `name` in `folder`; false (errno set) when it is none.
bool readLink(int folder, const char* name, char (&target)[PATH_MAX]) {
  const ssize_t n = ::readlinkat(folder, name, target, sizeof target);
  if (n < 0) return false;
  if ((std::size_t)n >= sizeof target) {
    errno = ENAMETOOLONG;
    return false;
  }
  target[n] = '\0';
  return true;
}

// Opens `name` beneath `base` with `flags` (O_NOFOLLOW added), walking it a
// step at a time as described in the header. The descriptor, or -1 with
// `why` and `error` (EXDEV when it leads out, else the errno met).
int walk(int base, const char* name, int flags, unsigned mode, const PlaceOf& placeOfBase, const char** why,
         int* error) {
  int dummy;
  if (!error) error = &dummy;
  auto refuse = [&](int e, const char* reason) {
    *error = e;
    *why = reason ? reason : reasonOf(e, name);
    return -1;
  };
  if (std::strlen(name) >= PATH_MAX) return refuse(ENAMETOOLONG, nullptr);
  std::deque<Step> rest;
  {
    std::vector<std::string> steps;
    stepsOf(name, steps);
    for (std::string& s : steps) rest.push_back({std::move(s), false});
  }
  const std::size_t n = std::strlen(name);
  if (isSlash(name[0])) return refuse(EXDEV, kByText);
  // A name that ends in a slash, and a folder asked for, end on the folder
  // itself: every step of the name is then a folder on the way.
  if ((n > 0 && isSlash(name[n - 1])) || (flags & O_DIRECTORY)) rest.push_back({".", false});

  Trail trail(base);
  const std::vector<std::string>* place = nullptr;
  bool placeAsked = false;
  // The base's place, in steps (none for the root), or null when unknown.
  auto knownPlace = [&]() {
    if (!placeAsked) {
      placeAsked = true;
      place = placeOfBase ? placeOfBase() : nullptr;
      if (place && place->empty()) place = nullptr;
    }
    return place;
  };
  auto depthOf = [](const std::vector<std::string>& p) {
    return p.size() == 1 && p[0].empty() ? std::size_t{0} : p.size();
  };
  // The folder reached, itself, as what is opened.
  auto openSelf = [&]() {
    const int fd = ::openat(trail.top(), ".", flags & ~(O_CREAT | O_EXCL | O_TRUNC), 0);
    return fd >= 0 ? fd : refuse(errno, nullptr);
  };
  // Levels above the base a link's text has stepped: its steps are then
  // compared with the base's place, never opened.
  std::size_t out = 0;
  int links = 0;
  char target[PATH_MAX];

  while (!rest.empty()) {
    const Step step = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    const std::string& s = step.name;
    const bool dot = s == ".";
    const bool dotdot = s == "..";

    if (out > 0) {
      const std::vector<std::string>& p = *place;
      const std::size_t depth = depthOf(p);
      if (dotdot) {
        if (out < depth) ++out;
      } else if (!dot) {
        if (s != p[depth - out]) return refuse(EXDEV, kByLink);
        --out;
      }
      if (out > 0) {
        if (last) return refuse(EXDEV, kByLink);
        continue;
      }
      // Back at the base.
      if (last) return openSelf();
      continue;
    }
    if (dot) {
      if (last) return openSelf();
      continue;
    }
    if (dotdot) {
      if (!trail.atBase()) {
        trail.up();
      } else if (!step.linked) {
        return refuse(EXDEV, kByText);
      } else {
        const std::vector<std::string>* p = knownPlace();
        if (!p) return refuse(EXDEV, kStepOutUnplaced);
        if (depthOf(*p) == 0) return refuse(EXDEV, kByLink);
        out = 1;
        if (last) return refuse(EXDEV, kByLink);
        continue;
      }
      if (last) return openSelf();
      continue;
    }
    if (!last) {
      // A step on the way: a folder, or a link judged before it is followed.
      const int fd = ::openat(trail.top(), s.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        if (!trail.down(fd)) return refuse(ENAMETOOLONG, "its path is too deep to be walked");
        continue;
      }
      const int e = errno;
      if (e != ENOTDIR) return refuse(e, nullptr);
      if (!readLink(trail.top(), s.c_str(), target)) return refuse(errno == EINVAL ? ENOTDIR : errno, nullptr);
    } else {
      // The last step: opened as asked, a link not followed by the kernel.
      const int fd = ::openat(trail.top(), s.c_str(), flags | O_NOFOLLOW, mode);
      if (fd >= 0) {
        struct stat info;
        if (!(flags & O_PATH) || ::fstat(fd, &info) != 0 || !S_ISLNK(info.st_mode)) return fd;
        ::close(fd);
      } else if (errno != ELOOP) {
        return refuse(errno, nullptr);
      }
      if (!readLink(trail.top(), s.c_str(), target)) return refuse(errno == EINVAL ? ELOOP : errno, nullptr);
    }

    // A link: judged, step by step, as it is followed.
    if (++links > kMostLinks) return refuse(ELOOP, kLoop);
    if (!target[0]) return refuse(ENOENT, nullptr);
    if (isSlash(target[0])) {
      const std::vector<std::string>* p = knownPlace();
      if (!p) return refuse(EXDEV, kAbsoluteUnplaced);
      while (!trail.atBase()) trail.up();
      out = depthOf(*p);
    }
    spliceLink(rest, target);
    if (rest.empty()) rest.push_back({".", true});  // a link to "/"
  }
  // A name of no steps ("./"): the base itself.
  return openSelf();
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
// link followed). -2 when the kernel has no such call; -1 with errno else.
int kernelOpen(int folder, const char* name, int flags, unsigned mode, bool beneath) {
  const unsigned long long resolve = RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
  const long fd = openat2Call(folder, name, flags, mode, resolve);
  if (fd >= 0) return (int)fd;
  if (errno == ENOSYS || errno == E2BIG) {
    gKernelMissing.store(true, std::memory_order_relaxed);
    return -2;
  }
  return -1;
}

// Where a walk's base lies, asked only when a link leaves it, and kept for
// the call: the held title folder's place when the base is its descriptor,
// the working folder's (as the kernel names it) for AT_FDCWD.
struct Placing {
  std::shared_ptr<const HeldState> held;
  std::vector<std::string> working;
};

const std::vector<std::string>* workingPlace(std::vector<std::string>& store) {
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here) || here[0] != '/') return nullptr;
  stepsOf(here, store);
  if (store.empty()) store.emplace_back();  // the root
  return &store;
}

PlaceOf heldPlace(int folder, Placing& keep) {
  return [folder, &keep]() -> const std::vector<std::string>* {
    if (folder == AT_FDCWD) return workingPlace(keep.working);
    if (folder < 0) return nullptr;
    keep.held = held();
    return keep.held && keep.held->fd == folder ? &keep.held->place : nullptr;
  };
}

// Opens `name` beneath `folder`: by the kernel's rule in one call, or, where
// the kernel has none or refuses a link, by the walk. What is opened is then
// judged by its kind: a regular file only (a folder when one is asked for).
int openJudged(int folder, const char* name, int flags, unsigned mode, const PlaceOf& place, const char** why,
               long long* size = nullptr, int* error = nullptr) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  int dummy;
  if (!error) error = &dummy;
  *error = 0;
  if (!name || !*name) {
    *why = "no such file";
    *error = ENOENT;
    return -1;
  }
  int fd = -2;
  if (kernelHasRule()) {
    fd = kernelOpen(folder, name, flags, mode, true);
    if (fd == -1) {
      const int e = errno;
      // The kernel refuses every link that leaves the folder on its way,
      // and any absolute one: the walk says whether it leads back inside.
      if (e == EXDEV || e == ELOOP) {
        fd = -2;
      } else {
        *error = e;
        *why = reasonOf(e, name);
        return -1;
      }
    }
  }
  if (fd == -2) fd = walk(folder, name, flags, mode, place, why, error);
  if (fd < 0) return -1;
  if (flags & (O_PATH | O_DIRECTORY)) return fd;
  struct stat info;
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    *why = statted ? kindOf(info.st_mode) : "it cannot be opened";
    *error = EINVAL;
    ::close(fd);
    return -1;
  }
  if (size) *size = (long long)info.st_size;
  return fd;
}

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

HeldFolder titleFolder() { return holdOf(held()); }

bool holdTitleFolder(const char* folder) {
  std::shared_ptr<HeldState> next;
  bool ok = true;
  if (folder && *folder) {
    const int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      next = std::make_shared<HeldState>();
      next->fd = fd;
      next->path = folder;
      while (next->path.size() > 1 && next->path.back() == '/') next->path.pop_back();
      next->place = placeOf(fd, folder);
    } else {
      ok = false;
    }
  }
  std::shared_ptr<const HeldState> old;
  {
    std::lock_guard<std::mutex> hold(gTitleLock);
    old = std::move(gHeld);
    gHeld = std::move(next);
  }
  // The folder let go is closed here unless a reader still holds it: then
  // when that reader's hold ends.
  return ok;
}

std::string heldTitleFolder() {
  const std::shared_ptr<const HeldState> h = held();
  return h ? h->path : std::string();
}

void useKernelRule(bool use) { gKernelWanted.store(use, std::memory_order_relaxed); }
bool kernelRule() { return kernelHasRule(); }

int openBeneath(int folder, const char* name, const char** why, long long* size) {
  Placing keep;
  return openJudged(folder, name, kReadFlags, 0, heldPlace(folder, keep), why, size);
}

int lookBeneath(int folder, const char* name) {
  if (!name) return -1;
  Placing keep;
  const char* why = nullptr;
  int error = 0;
  const int fd = openJudged(folder, *name ? name : ".", O_PATH | O_CLOEXEC, 0, heldPlace(folder, keep), &why,
                            nullptr, &error);
  if (fd >= 0) {
    ::close(fd);
    return 1;
  }
  return error == EXDEV || error == ELOOP ? 0 : -1;
}

int createBeneath(int folder, const char* name, int flags, unsigned mode, const char** why) {
  Placing keep;
  return openJudged(folder, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode, heldPlace(folder, keep), why);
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
// follows it (else null), with the folder held in `title`.
const char* belowTitle(const char* path, std::shared_ptr<const HeldState>& title) {
  title = held();
  if (!title) return nullptr;
  const std::size_t n = title->path.size();
  if (n == 0 || std::strncmp(path, title->path.c_str(), n) != 0 || path[n] != '/') return nullptr;
  const char* rest = path + n;
  while (*rest == '/') ++rest;
  return rest;
}

// A folder opened by its path for one call, its place found only if asked.
struct OpenedFolder {
  int fd = -1;
  std::string path;
  std::vector<std::string> place;
  bool placed = false;
  explicit OpenedFolder(std::string p) : path(std::move(p)) {
    fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~OpenedFolder() {
    if (fd >= 0) ::close(fd);
  }
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;
  PlaceOf placeOfIt() {
    return [this]() -> const std::vector<std::string>* {
      if (!placed) {
        placed = true;
        place = placeOf(fd, path.c_str());
      }
      return &place;
    };
  }
};

// The place of the held title folder, or of the working folder where none
// is held (`store` keeps it for the call).
PlaceOf placeOfHeld(const std::shared_ptr<const HeldState>& title, std::vector<std::string>& store) {
  return [&title, &store]() -> const std::vector<std::string>* {
    return title ? &title->place : workingPlace(store);
  };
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
  std::shared_ptr<const HeldState> title;
  std::vector<std::string> working;
  if (!path || !isSlash(path[0])) {
    title = held();
    return openJudged(title ? title->fd : AT_FDCWD, path, kReadFlags, 0, placeOfHeld(title, working), why, size);
  }
  if (const char* rest = belowTitle(path, title))
    return openJudged(title->fd, rest, kReadFlags, 0, placeOfHeld(title, working), why, size);
  // Beneath its own folder: the file's name may not be a link leading out
  // of the folder that holds it.
  const char* slash = std::strrchr(path, '/');
  OpenedFolder dir(slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path)));
  if (dir.fd < 0) {
    static const char* ignored;
    (why ? *why : ignored) = errno == ENOENT ? "no such file" : "its folder cannot be opened";
    return -1;
  }
  return openJudged(dir.fd, slash + 1, kReadFlags, 0, dir.placeOfIt(), why, size);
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
  std::shared_ptr<const HeldState> title;
  std::vector<std::string> working;
  std::string folder = slash ? std::string(path, (std::size_t)(slash - path)) : std::string(".");
  if (isSlash(path[0])) {
    const char* rest = belowTitle(path, title);
    if (!rest) {
      const int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) *why = reasonOf(errno, path);
      return fd;
    }
    const char* restSlash = std::strrchr(rest, '/');
    folder = restSlash ? std::string(rest, (std::size_t)(restSlash - rest)) : std::string(".");
  } else {
    title = held();
  }
  if (folder.empty()) folder = ".";
  return openJudged(title ? title->fd : AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                    placeOfHeld(title, working), why);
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
  long long size = -1;
  int fd;
  const std::shared_ptr<const HeldState> title = held();
  std::vector<std::string> working;
  if (title && top == title->path) {
    // The folder held for the read, not the lock: a switch meanwhile lets
    // the held folder go only once this read is done with it.
    fd = openJudged(title->fd, name, kReadFlags, 0, placeOfHeld(title, working), why, &size);
  } else {
    OpenedFolder dir(top);
    if (dir.fd < 0) {
      *why = "its folder cannot be opened";
      return false;
    }
    fd = openJudged(dir.fd, name, kReadFlags, 0, dir.placeOfIt(), why, &size);
  }
  return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
}

int openDevice(const char* path, const char** why, long long* size) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  if (!path || !*path) {
    *why = "no such file";
    return -1;
  }
  // The device's own links are followed, the kernel's own (/proc) are not.
  int fd = kernelHasRule() ? kernelOpen(AT_FDCWD, path, kReadFlags, 0, false) : -2;
  if (fd == -2) fd = ::open(path, kReadFlags);
  if (fd < 0) {
    *why = reasonOf(errno, path);
    return -1;
  }
  struct stat info;
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    *why = statted ? kindOf(info.st_mode) : "it cannot be opened";
    ::close(fd);
    return -1;
  }
  if (size) *size = (long long)info.st_size;
  return fd;
}

bool readDevice(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  out.clear();
  long long size = -1;
  const int fd = openDevice(path, why, &size);
  return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
}

int openInFolder(const std::string& folder, const char* name, const char** why, long long* size) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  std::string top = folder.empty() ? std::string(".") : folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  OpenedFolder dir(top);
  if (dir.fd < 0) {
    *why = errno == ENOENT ? "no such file" : "its folder cannot be opened";
    return -1;
  }
  return openJudged(dir.fd, name, kReadFlags, 0, dir.placeOfIt(), why, size);
}

// What is at `path`, judged as openContent judges a file but opened as a
// path only (O_PATH: nothing of the file is opened, whatever its kind).
bool statContent(const char* path, struct ::stat* info, bool* readable, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  if (readable) *readable = false;
  constexpr int kPathFlags = O_PATH | O_CLOEXEC;
  std::shared_ptr<const HeldState> title;
  std::vector<std::string> working;
  int fd = -1;
  if (!path || !isSlash(path[0])) {
    title = held();
    fd = openJudged(title ? title->fd : AT_FDCWD, path, kPathFlags, 0, placeOfHeld(title, working), why);
  } else if (const char* rest = belowTitle(path, title)) {
    fd = openJudged(title->fd, rest, kPathFlags, 0, placeOfHeld(title, working), why);
  } else {
    const char* slash = std::strrchr(path, '/');
    OpenedFolder dir(slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path)));
    if (dir.fd < 0) {
      *why = errno == ENOENT ? "no such file" : "its folder cannot be opened";
      return false;
    }
    fd = openJudged(dir.fd, slash + 1, kPathFlags, 0, dir.placeOfIt(), why);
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
