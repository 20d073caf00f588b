// The door's holds: the title folder, the player's data folder, and the
// folders it opens for a caller, each with where it lies; and the one
// resolution of a path to the folder it is opened beneath.
#include "DoorInside.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace host {
namespace door {

HeldState::~HeldState() {
  if (fd >= 0) ::close(fd);
}

HeldFolder holdOf(std::shared_ptr<const HeldState> state) {
  HeldFolder h;
  h.m_state = std::move(state);
  return h;
}

Folder folderOf(std::shared_ptr<const HeldState> state) {
  Folder f;
  f.m_state = std::move(state);
  return f;
}

int HeldFolder::fd() const { return m_state ? m_state->fd : AT_FDCWD; }

const std::string& HeldFolder::path() const {
  static const std::string none;
  return m_state ? m_state->path : none;
}

int Folder::fd() const { return m_state ? m_state->fd : -1; }

int Folder::release() {
  const int own = m_state ? ::fcntl(m_state->fd, F_DUPFD_CLOEXEC, 0) : -1;
  m_state.reset();
  return own;
}

Beneath::Beneath(const HeldFolder& held) : m_fd(held.fd()), m_state(held.m_state) {}
Beneath::Beneath(const Folder& folder) : m_fd(folder.fd()), m_state(folder.m_state) {}

namespace inside {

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

const std::vector<std::string>* workingPlace(std::vector<std::string>& store) {
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here) || here[0] != '/') return nullptr;
  stepsOf(here, store);
  if (store.empty()) store.emplace_back();  // the root
  return &store;
}

std::shared_ptr<const HeldState> openByPath(std::string path, bool players) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto opened = std::make_shared<HeldState>();
  opened->fd = fd;
  opened->path = std::move(path);
  opened->findsPlace = true;
  opened->players = players;
  return opened;
}

namespace {

std::mutex gTitleLock;
std::shared_ptr<const HeldState> gHeld;  // null while none is held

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

// A folder held by its path, its place resolved now.
std::shared_ptr<const HeldState> openHeld(const char* folder, bool players) {
  const int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto next = std::make_shared<HeldState>();
  next->fd = fd;
  next->path = folder;
  while (next->path.size() > 1 && next->path.back() == '/') next->path.pop_back();
  next->place = placeOf(fd, folder);
  next->players = players;
  return next;
}

}  // namespace

const char* below(const char* path, const std::shared_ptr<const HeldState>& held, bool itself) {
  if (!held) return nullptr;
  const std::size_t n = held->path.size();
  if (n == 0 || std::strncmp(path, held->path.c_str(), n) != 0 || !(path[n] == '/' || (itself && path[n] == '\0')))
    return nullptr;
  const char* rest = path + n;
  while (*rest == '/') ++rest;
  return rest;
}

std::shared_ptr<const HeldState> heldTitle() {
  std::lock_guard<std::mutex> hold(gTitleLock);
  return gHeld;
}

std::shared_ptr<const HeldState> heldData() {
  DataHold& d = dataHold();
  std::lock_guard<std::mutex> hold(d.lock);
  if (!d.state && !d.path.empty()) d.state = openHeld(d.path.c_str(), true);
  return d.state;
}

bool dataNamedUnheld(const char* path) {
  DataHold& d = dataHold();
  std::lock_guard<std::mutex> hold(d.lock);
  const std::size_t n = d.path.size();
  return !d.state && n > 0 && std::strncmp(path, d.path.c_str(), n) == 0 && (path[n] == '/' || path[n] == '\0');
}

Beneath Resolved::beneath() const { return whose == Title && !folder ? Beneath(AT_FDCWD) : Beneath(holdOf(folder)); }

Resolved resolve(const char* path, bool asFolder) {
  Resolved r;
  if (!path || !isSlash(path[0])) {
    r.whose = Resolved::Title;
    r.folder = heldTitle();
    r.rest = path ? path : "";
    return r;
  }
  const std::shared_ptr<const HeldState> data = heldData();
  const std::shared_ptr<const HeldState> title = heldTitle();
  const char* inData = below(path, data, true);
  const char* inTitle = below(path, title, false);
  // Below both: the deeper of the two holds it.
  if (inData && (!inTitle || data->path.size() > title->path.size())) {
    r.whose = Resolved::Player;
    r.folder = data;
    r.rest = inData;
    return r;
  }
  if (asFolder && dataNamedUnheld(path)) {
    r.why = Reason::NoPlayerFolder;
    return r;
  }
  if (inTitle || (asFolder && title && title->path == path)) {
    r.whose = Resolved::Title;
    r.folder = title;
    r.rest = inTitle ? inTitle : "";
    return r;
  }
  if (asFolder) {
    // Any other folder, the engine's own, is taken as it stands.
    r.whose = Resolved::AsItStands;
    r.rest = path;
    return r;
  }
  // Beneath its own folder: the file's name may not be a link leading out
  // of the folder that holds it.
  const char* slash = std::strrchr(path, '/');
  r.folder = openByPath(slash == path ? std::string("/") : std::string(path, (std::size_t)(slash - path)));
  if (!r.folder) {
    const Reason system = reasonOf(errno, path);
    r.why = errno == ENOENT ? Reason::Missing : systems(system) ? system : Reason::FolderUnopened;
    return r;
  }
  r.whose = Resolved::Own;
  r.rest = slash + 1;
  return r;
}

}  // namespace inside

using namespace inside;

HeldFolder titleFolder() { return holdOf(heldTitle()); }

bool holdTitleFolder(const char* folder) {
  std::shared_ptr<const HeldState> next;
  if (folder && *folder) {
    next = openHeld(folder, false);
    // The hold in place is kept: the caller says the folder could not be
    // held and stops.
    if (!next) return false;
  }
  std::shared_ptr<const HeldState> old;
  {
    std::lock_guard<std::mutex> hold(gTitleLock);
    old = std::move(gHeld);
    gHeld = std::move(next);
  }
  // The folder let go is closed here unless a reader still holds it: then
  // when that reader's hold ends.
  return true;
}

std::string heldTitleFolder() {
  const std::shared_ptr<const HeldState> h = heldTitle();
  return h ? h->path : std::string();
}

bool holdDataFolder(const char* folder) {
  DataHold& d = dataHold();
  std::string path = folder ? folder : "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::shared_ptr<const HeldState> next = path.empty() ? nullptr : openHeld(path.c_str(), true);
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

}  // namespace door
}  // namespace host
