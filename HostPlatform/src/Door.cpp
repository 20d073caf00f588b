#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"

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

// Every reason the door gives, named once: a refusal's kind is found from
// which of these it is (refusalOf), never from its words.
const char* const kMissing = "no such file";
const char* const kMissingStep = "no such file (a step of its path is not a folder)";
const char* const kPermissions = "it may not be opened (permissions)";
const char* const kByText = "it leads out of the title folder";
const char* const kByLink = "where it really leads (links followed) is not inside the title folder";
const char* const kPlayerByText = "it leads out of the player's folder";
const char* const kPlayerByLink = "where it really leads (links followed) is not inside the player's folder";
const char* const kAbsoluteUnplaced =
    "it is an absolute link, and where its folder lies is not known to judge where it leads";
const char* const kStepOutUnplaced =
    "it is a link stepping out of its folder, and where that folder lies is not known to judge where it leads";
const char* const kLoop = "its links loop, or lead through the kernel's own links";
const char* const kNameTooLong = "its name is too long";
const char* const kTooDeep = "its path is too deep to be walked";
const char* const kIsFolder = "it is a folder, not a regular file";
const char* const kIsPipe = "it is a pipe, not a regular file";
const char* const kIsDevice = "it is a device, not a regular file";
const char* const kIsSocket = "it is a socket, not a regular file";
const char* const kNotRegular = "it is not a regular file";
const char* const kPipeOrDevice = "it is a pipe or a device, not a regular file";
const char* const kNamesFolder = "it names a folder, not a file";
const char* const kExists = "it is there already";
const char* const kCannotOpen = "it cannot be opened";
const char* const kTooLarge = "it is larger than its reader takes";
const char* const kUnreadable = "it cannot be read";
const char* const kFolderUnopened = "its folder cannot be opened";
const char* const kNotAskable = "it cannot be asked of";
const char* const kNoPlayerFolder = "the player's data folder is not held";

struct Reason {
  const char* const* words;
  Refusal kind;
};
const Reason kReasons[] = {
    {&kMissing, Refusal::Missing},         {&kMissingStep, Refusal::MissingStep},
    {&kPermissions, Refusal::Permissions}, {&kByText, Refusal::LeadsOut},
    {&kByLink, Refusal::LeadsOut},         {&kPlayerByText, Refusal::LeadsOut},
    {&kPlayerByLink, Refusal::LeadsOut},   {&kAbsoluteUnplaced, Refusal::LeadsOut},
    {&kStepOutUnplaced, Refusal::LeadsOut}, {&kLoop, Refusal::Loop},
    {&kNameTooLong, Refusal::TooLong},     {&kTooDeep, Refusal::TooLong},
    {&kIsFolder, Refusal::Folder},     {&kIsPipe, Refusal::NotRegular},
    {&kIsDevice, Refusal::NotRegular},     {&kIsSocket, Refusal::NotRegular},
    {&kNotRegular, Refusal::NotRegular},   {&kPipeOrDevice, Refusal::NotRegular},
    {&kNamesFolder, Refusal::Folder},  {&kExists, Refusal::Exists},
    {&kCannotOpen, Refusal::Other},        {&kTooLarge, Refusal::TooLarge},
    {&kUnreadable, Refusal::Unreadable},   {&kFolderUnopened, Refusal::FolderUnopened},
    {&kNotAskable, Refusal::Other},        {&kNoPlayerFolder, Refusal::FolderUnopened},
};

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

// The player's data folder: the path it is named by, and its hold, made at
// its first use (or when held) and kept until it is named again.
struct DataHold {
  std::mutex lock;
  std::string path;
  std::shared_ptr<const HeldState> state;
};
DataHold& dataHold() {
  static DataHold d;
  return d;
}

std::shared_ptr<const HeldState> openHeld(const char* folder);

std::shared_ptr<const HeldState> heldData() {
  DataHold& d = dataHold();
  std::lock_guard<std::mutex> hold(d.lock);
  if (!d.state && !d.path.empty()) d.state = openHeld(d.path.c_str());
  return d.state;
}

// The player's folders the door opened (by openFolderOf) beneath the data
// folder, known by their identity, not their descriptor's number (which the
// caller closes and the system hands out again): a file made in one is
// judged as the player's, and a link in it judged against where it lies.
struct PlayerFolder {
  dev_t dev;
  ino_t ino;
  std::string path;
};
std::mutex gPlayerLock;
std::deque<PlayerFolder>& playerFolders() {
  static std::deque<PlayerFolder> folders;
  return folders;
}
constexpr std::size_t kPlayerFoldersKept = 32;

void rememberPlayerFolder(int fd, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return;
  std::lock_guard<std::mutex> hold(gPlayerLock);
  std::deque<PlayerFolder>& folders = playerFolders();
  // A folder removed and its number given to another: the newest is kept.
  for (auto it = folders.begin(); it != folders.end(); ++it) {
    if (it->dev == info.st_dev && it->ino == info.st_ino) {
      folders.erase(it);
      break;
    }
  }
  if (folders.size() >= kPlayerFoldersKept) folders.pop_front();
  folders.push_back({info.st_dev, info.st_ino, path});
}

// Whether `fd` is the data folder or a player's folder the door opened, and
// the path it was opened by (in `path`, when given).
bool isPlayerFolder(int fd, std::string* path) {
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  if (const std::shared_ptr<const HeldState> data = heldData()) {
    struct stat own;
    if (::fstat(data->fd, &own) == 0 && own.st_dev == info.st_dev && own.st_ino == info.st_ino) {
      if (path) *path = data->path;
      return true;
    }
  }
  std::string found;
  {
    std::lock_guard<std::mutex> hold(gPlayerLock);
    for (const PlayerFolder& f : playerFolders())
      if (f.dev == info.st_dev && f.ino == info.st_ino) found = f.path;
  }
  // Still that folder by its path: a folder removed since had its number
  // given to another, which is no player's.
  struct stat now;
  if (found.empty() || ::stat(found.c_str(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    return false;
  if (path) *path = found;
  return true;
}

// A refusal for leading out, said of the player's folder.
const char* asPlayers(const char* why) {
  if (why == kByText) return kPlayerByText;
  if (why == kByLink) return kPlayerByLink;
  return why;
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
  if (S_ISDIR(mode)) return kIsFolder;
  if (S_ISFIFO(mode)) return kIsPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kIsDevice;
  if (S_ISSOCK(mode)) return kIsSocket;
  return kNotRegular;
}

const char* reasonOf(int error, const char* name) {
  switch (error) {
    case ENOENT:
      return kMissing;
    case ENOTDIR:
      return kMissingStep;
    case EACCES:
    case EPERM:
      return kPermissions;
    case EXDEV:
      return textStaysInside(name) ? kByLink : kByText;
    case ELOOP:
      return kLoop;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EISDIR:
      return kIsFolder;
    case ENXIO:
      return kPipeOrDevice;
    case EEXIST:
      return kExists;
    default:
      return kCannotOpen;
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
        if (!trail.down(fd)) return refuse(ENAMETOOLONG, kTooDeep);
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
    if (keep.held && keep.held->fd == folder) return &keep.held->place;
    keep.held = heldData();
    if (keep.held && keep.held->fd == folder) return &keep.held->place;
    // A player's folder the door opened: where it lies, found now.
    std::string path;
    if (!isPlayerFolder(folder, &path)) return nullptr;
    keep.working = placeOf(folder, path.c_str());
    return &keep.working;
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
    *why = kMissing;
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
        if (*why != asPlayers(*why) && isPlayerFolder(folder, nullptr)) *why = asPlayers(*why);
        return -1;
      }
    }
  }
  if (fd == -2) fd = walk(folder, name, flags, mode, place, why, error);
  if (fd < 0) {
    if (*why != asPlayers(*why) && isPlayerFolder(folder, nullptr)) *why = asPlayers(*why);
    return -1;
  }
  if (flags & (O_PATH | O_DIRECTORY)) return fd;
  struct stat info;
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    *why = statted ? kindOf(info.st_mode) : kCannotOpen;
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

namespace {

std::shared_ptr<const HeldState> openHeld(const char* folder) {
  const int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto next = std::make_shared<HeldState>();
  next->fd = fd;
  next->path = folder;
  while (next->path.size() > 1 && next->path.back() == '/') next->path.pop_back();
  next->place = placeOf(fd, folder);
  return next;
}

}  // namespace

bool holdTitleFolder(const char* folder) {
  std::shared_ptr<const HeldState> next;
  if (folder && *folder) {
    next = openHeld(folder);
    // The hold in place is kept: the caller says the folder could not be
    // held and stops.
    if (!next) return false;
  }
  const bool ok = true;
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

bool holdDataFolder(const char* folder) {
  DataHold& d = dataHold();
  std::string path = folder ? folder : "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::shared_ptr<const HeldState> next = path.empty() ? nullptr : openHeld(path.c_str());
  std::shared_ptr<const HeldState> old;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.path = std::move(path);
    old = std::move(d.state);
    d.state = next;
  }
  return next || !folder || !*folder;
}

std::string heldDataFolder() {
  DataHold& d = dataHold();
  std::lock_guard<std::mutex> hold(d.lock);
  return d.path;
}

Refusal refusalOf(const char* why) {
  if (!why) return Refusal::None;
  for (const Reason& r : kReasons)
    if (*r.words == why) return r.kind;
  return Refusal::Other;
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
    *why = kTooLarge;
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
    if (!ok) *why = kUnreadable;
  } else if (!*why) {
    *why = kUnreadable;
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

// Where an absolute path lies below the held data folder's path, what
// follows it (else null), with the data folder held in `data`.
const char* belowData(const char* path, std::shared_ptr<const HeldState>& data) {
  data = heldData();
  if (!data) return nullptr;
  const std::size_t n = data->path.size();
  if (n == 0 || std::strncmp(path, data->path.c_str(), n) != 0 || (path[n] != '/' && path[n] != '\0')) return nullptr;
  const char* rest = path + n;
  while (*rest == '/') ++rest;
  return rest;
}

// Whether an absolute path lies below the held data folder's path rather
// than the title folder's (the deeper of the two, when both hold it).
bool playersPath(const char* path, const std::shared_ptr<const HeldState>& data) {
  std::shared_ptr<const HeldState> title;
  return !belowTitle(path, title) || data->path.size() > title->path.size();
}

// Whether the data folder's path is named but could not be held: a path
// below it is then refused, never opened as it stands.
bool dataNamedUnheld(const char* path) {
  DataHold& d = dataHold();
  std::lock_guard<std::mutex> hold(d.lock);
  const std::size_t n = d.path.size();
  return !d.state && n > 0 && std::strncmp(path, d.path.c_str(), n) == 0 && (path[n] == '/' || path[n] == '\0');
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
  std::shared_ptr<const HeldState> data;
  const char* inData = belowData(path, data);
  if (inData && playersPath(path, data)) {
    const char* rest = inData;
    // A player's file: beneath the data folder, judged as the player's.
    Placing keep;
    const int fd = openJudged(data->fd, rest, kReadFlags, 0, heldPlace(data->fd, keep), why, size);
    if (fd < 0 && why) *why = asPlayers(*why);
    return fd;
  }
  if (const char* rest = belowTitle(path, title))
    return openJudged(title->fd, rest, kReadFlags, 0, placeOfHeld(title, working), why, size);
  // Beneath its own folder: the file's name may not be a link leading out
  // of the folder that holds it.
  const char* slash = std::strrchr(path, '/');
  OpenedFolder dir(slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path)));
  if (dir.fd < 0) {
    static const char* ignored;
    (why ? *why : ignored) = errno == ENOENT ? kMissing : kFolderUnopened;
    return -1;
  }
  return openJudged(dir.fd, slash + 1, kReadFlags, 0, dir.placeOfIt(), why, size);
}

int openFolder(const char* folder, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  if (!folder || !*folder) {
    *why = kMissing;
    return -1;
  }
  std::shared_ptr<const HeldState> title;
  std::vector<std::string> working;
  std::string inside = folder;
  if (isSlash(folder[0])) {
    std::shared_ptr<const HeldState> data;
    const char* below = belowData(folder, data);
    if (below && playersPath(folder, data)) {
      // The player's folder: beneath the data folder, and remembered as the
      // player's for the files made in it.
      Placing keep;
      const int fd = openJudged(data->fd, *below ? below : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                                heldPlace(data->fd, keep), why);
      if (fd < 0) *why = asPlayers(*why);
      else rememberPlayerFolder(fd, folder);
      return fd;
    }
    if (dataNamedUnheld(folder)) {
      *why = kNoPlayerFolder;
      return -1;
    }
    const char* rest = belowTitle(folder, title);
    if (!rest && !(title && title->path == folder)) {
      const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) *why = reasonOf(errno, folder);
      return fd;
    }
    inside = rest ? rest : "";
  } else {
    title = held();
  }
  if (inside.empty()) inside = ".";
  return openJudged(title ? title->fd : AT_FDCWD, inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                    placeOfHeld(title, working), why);
}

int openFolderOf(const char* path, std::string& name, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  name.clear();
  if (!path || !*path) {
    *why = kMissing;
    return -1;
  }
  const char* slash = std::strrchr(path, '/');
  name = slash ? slash + 1 : path;
  if (name.empty() || name == "." || name == "..") {
    *why = kNamesFolder;
    return -1;
  }
  if (!slash) return openFolder(".", why);
  return openFolder(slash == path ? "/" : std::string(path, (std::size_t)(slash - path)).c_str(), why);
}

bool renameFile(const char* from, const char* to, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  std::string fromName, toName;
  const int fromFolder = openFolderOf(from, fromName, why);
  if (fromFolder < 0) return false;
  const int toFolder = openFolderOf(to, toName, why);
  bool ok = toFolder >= 0;
  if (ok && ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0) {
    *why = reasonOf(errno, from);
    ok = false;
  }
  if (toFolder >= 0) ::close(toFolder);
  ::close(fromFolder);
  return ok;
}

bool removeFile(const char* path, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  std::string name;
  const int folder = openFolderOf(path, name, why);
  if (folder < 0) return false;
  const bool ok = ::unlinkat(folder, name.c_str(), 0) == 0;
  if (!ok) *why = reasonOf(errno, path);
  ::close(folder);
  return ok;
}

bool makePlayerFolder(const char* path, const char** why) {
  static const char* ignored;
  if (!why) why = &ignored;
  *why = nullptr;
  std::shared_ptr<const HeldState> data;
  const char* rest = path && isSlash(path[0]) ? belowData(path, data) : nullptr;
  if (!rest && path && dataNamedUnheld(path)) {
    // The data folder itself is the device's (its place is given, not a
    // title's): made by its path when it is missing, then held.
    const std::string root = heldDataFolder();
    if (makeFolders(root)) rest = belowData(path, data);
  }
  if (!rest) {
    *why = data ? kPlayerByText : kNoPlayerFolder;
    return false;
  }
  if (!textStaysInside(rest)) {
    *why = kPlayerByText;
    return false;
  }
  // Each step opened beneath the data folder (a link on the way judged as
  // any), and made, when missing, in the folder before it as opened: the
  // folder made is where the judged folder is, whatever is swapped in.
  std::vector<std::string> steps;
  stepsOf(rest, steps);
  std::string prefix;
  int parent = -1;  // the folder before this step, opened beneath the data folder
  bool ok = true;
  for (const std::string& step : steps) {
    if (step == ".") continue;
    const std::string next = prefix.empty() ? step : prefix + "/" + step;
    Placing keep;
    int error = 0;
    int fd = openJudged(data->fd, next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0, heldPlace(data->fd, keep), why,
                        nullptr, &error);
    if (fd < 0 && error == ENOENT) {
      const int in = parent >= 0 ? parent : data->fd;
      if (::mkdirat(in, step.c_str(), 0755) != 0 && errno != EEXIST) {
        *why = reasonOf(errno, step.c_str());
        ok = false;
        break;
      }
      fd = openJudged(data->fd, next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0, heldPlace(data->fd, keep), why);
    }
    if (fd < 0) {
      *why = asPlayers(*why);
      ok = false;
      break;
    }
    if (parent >= 0) ::close(parent);
    parent = fd;
    prefix = next;
  }
  if (parent >= 0) ::close(parent);
  return ok;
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
      *why = kFolderUnopened;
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
    *why = kMissing;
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
    *why = statted ? kindOf(info.st_mode) : kCannotOpen;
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
    *why = errno == ENOENT ? kMissing : kFolderUnopened;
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
  } else if (const char* rest = belowData(path, title); rest && playersPath(path, title)) {
    Placing keep;
    fd = openJudged(title->fd, rest, kPathFlags, 0, heldPlace(title->fd, keep), why);
    if (fd < 0) *why = asPlayers(*why);
  } else if (const char* rest = belowTitle(path, title)) {
    fd = openJudged(title->fd, rest, kPathFlags, 0, placeOfHeld(title, working), why);
  } else {
    const char* slash = std::strrchr(path, '/');
    OpenedFolder dir(slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path)));
    if (dir.fd < 0) {
      *why = errno == ENOENT ? kMissing : kFolderUnopened;
      return false;
    }
    fd = openJudged(dir.fd, slash + 1, kPathFlags, 0, dir.placeOfIt(), why);
  }
  if (fd < 0) return false;
  struct ::stat own;
  if (readable && !info) info = &own;
  const bool ok = !info || ::fstat(fd, info) == 0;
  if (!ok) *why = kNotAskable;
  else if (readable && S_ISREG(info->st_mode)) *readable = ::faccessat(fd, "", R_OK, AT_EMPTY_PATH) == 0;
  ::close(fd);
  return ok;
}

}  // namespace door
}  // namespace host
