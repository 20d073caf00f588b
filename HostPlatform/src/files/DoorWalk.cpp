// The door's rule: openat2 with RESOLVE_BENEATH where the kernel has it,
// else (and for a link the kernel refuses) the walk, a step at a time; then
// what was opened judged by its kind.
#include "DoorInside.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

namespace host {
namespace door {
namespace inside {

namespace {

// At most as many links in one name as the kernel follows.
constexpr int kMostLinks = 40;

std::atomic<bool> gKernelWanted{true};
std::atomic<bool> gKernelMissing{false};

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
int walk(int base, const char* name, int flags, unsigned mode, const PlaceOf& placeOfBase, Why* why, int* error) {
  auto refuse = [&](int e, Reason reason) {
    *error = e;
    *why = reason != Reason::None ? reason : reasonOf(e, name);
    return -1;
  };
  if (std::strlen(name) >= PATH_MAX) return refuse(ENAMETOOLONG, Reason::None);
  std::deque<Step> rest;
  {
    std::vector<std::string> steps;
    stepsOf(name, steps);
    for (std::string& s : steps) rest.push_back({std::move(s), false});
  }
  const std::size_t n = std::strlen(name);
  if (isSlash(name[0])) return refuse(EXDEV, Reason::OutByName);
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
    return fd >= 0 ? fd : refuse(errno, Reason::None);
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
        if (s != p[depth - out]) return refuse(EXDEV, Reason::OutByLink);
        --out;
      }
      if (out > 0) {
        if (last) return refuse(EXDEV, Reason::OutByLink);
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
        return refuse(EXDEV, Reason::OutByName);
      } else {
        const std::vector<std::string>* p = knownPlace();
        if (!p) return refuse(EXDEV, Reason::StepOutUnplaced);
        if (depthOf(*p) == 0) return refuse(EXDEV, Reason::OutByLink);
        out = 1;
        if (last) return refuse(EXDEV, Reason::OutByLink);
        continue;
      }
      if (last) return openSelf();
      continue;
    }
    if (!last) {
      // A step on the way: a folder, or a link judged before it is followed.
      const int fd = ::openat(trail.top(), s.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        if (!trail.down(fd)) return refuse(ENAMETOOLONG, Reason::TooDeep);
        continue;
      }
      const int e = errno;
      if (e != ENOTDIR) return refuse(e, Reason::None);
      if (!readLink(trail.top(), s.c_str(), target)) return refuse(errno == EINVAL ? ENOTDIR : errno, Reason::None);
    } else {
      // The last step: opened as asked, a link not followed by the kernel.
      const int fd = ::openat(trail.top(), s.c_str(), flags | O_NOFOLLOW, mode);
      if (fd >= 0) {
        struct stat info;
        if (!(flags & O_PATH) || ::fstat(fd, &info) != 0 || !S_ISLNK(info.st_mode)) return fd;
        ::close(fd);
      } else if (errno != ELOOP) {
        return refuse(errno, Reason::None);
      }
      if (!readLink(trail.top(), s.c_str(), target)) return refuse(errno == EINVAL ? ELOOP : errno, Reason::None);
    }

    // A link: judged, step by step, as it is followed.
    if (++links > kMostLinks) return refuse(ELOOP, Reason::Loop);
    if (!target[0]) return refuse(ENOENT, Reason::None);
    if (isSlash(target[0])) {
      const std::vector<std::string>* p = knownPlace();
      if (!p) return refuse(EXDEV, Reason::AbsoluteUnplaced);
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

// Where the folder `base` lies, asked only when a link leaves it (kept in
// `store` for the call): a hold's place, resolved at the hold; a folder
// opened by its path, found by that path; the working folder's for AT_FDCWD;
// none for a bare descriptor.
PlaceOf placeOfBase(const Beneath& base, std::vector<std::string>& store) {
  return [&base, &store]() -> const std::vector<std::string>* {
    const std::shared_ptr<const HeldState>& state = base.state();
    if (!state) return base.fd() == AT_FDCWD ? workingPlace(store) : nullptr;
    if (!state->findsPlace) return &state->place;
    store = placeOf(state->fd, state->path.c_str());
    return &store;
  };
}

}  // namespace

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
bool kernelHasRule() {
  return gKernelWanted.load(std::memory_order_relaxed) && !gKernelMissing.load(std::memory_order_relaxed);
}

int openJudged(const Beneath& base, const char* name, int flags, unsigned mode, Why* why, long long* size,
               int* error) {
  *why = Reason::None;
  int dummy;
  if (!error) error = &dummy;
  *error = 0;
  // A refusal beneath a player's folder is said of the player's folder.
  const bool players = base.state() && base.state()->players;
  auto refused = [&](Reason reason) {
    *why = players ? asPlayers(reason) : reason;
    return -1;
  };
  if (!name || !*name) {
    *error = ENOENT;
    return refused(Reason::Missing);
  }
  const int folder = base.fd();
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
        return refused(reasonOf(e, name));
      }
    }
  }
  if (fd == -2) {
    std::vector<std::string> store;
    fd = walk(folder, name, flags, mode, placeOfBase(base, store), why, error);
  }
  if (fd < 0) return refused(why->reason());
  if (flags & (O_PATH | O_DIRECTORY)) return fd;
  struct stat info;
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    *error = EINVAL;
    ::close(fd);
    return refused(statted ? kindOf(info.st_mode) : Reason::CannotOpen);
  }
  if (size) *size = (long long)info.st_size;
  return fd;
}

}  // namespace inside

void useKernelRule(bool use) { inside::gKernelWanted.store(use, std::memory_order_relaxed); }
bool kernelRule() { return inside::kernelHasRule(); }

}  // namespace door
}  // namespace host
