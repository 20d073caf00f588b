// The folders the door opens for a caller to make, rename and remove files
// in, the player's among them: each carries where it lies and whose it is
// with its descriptor, so what is made in it is judged by that.
#include "DoorInside.h"
#include "deviceplatform/DeviceFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace door {

using namespace inside;

namespace {

// A folder opened for a caller carries the path it was opened by, to find
// where it lies when a link in it asks (the path resolved, and taken only
// while it still names the folder opened).
Folder opened(int fd, const char* path, bool players) {
  auto state = std::make_shared<HeldState>();
  state->fd = fd;
  state->path = path;
  state->findsPlace = true;
  state->players = players;
  return folderOf(std::move(state));
}

// The path a folder resolved beneath the held title folder is found by: a
// relative name is taken from where the title folder lies (resolved when it
// was held), not from the working folder.
std::string pathOf(const Resolved& r, const char* folder) {
  if (r.whose != Resolved::Title || !r.folder || r.folder->place.empty() || isSlash(folder[0])) return folder;
  std::string path;
  for (const std::string& step : r.folder->place) path += "/" + step;
  if (!r.rest.empty()) path += "/" + r.rest;
  return path;
}

bool isPlayers(const Folder& folder) {
  const Beneath beneath(folder);
  return beneath.state() && beneath.state()->players;
}

}  // namespace

Folder openFolder(const char* folder, Why* why) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  if (!folder || !*folder) {
    *why = Reason::Missing;
    return Folder();
  }
  const Resolved r = resolve(folder, true);
  if (r.whose == Resolved::Refused) {
    *why = r.why;
    return Folder();
  }
  if (r.whose == Resolved::AsItStands) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *why = reasonOf(errno, folder);
      return Folder();
    }
    return opened(fd, folder, false);
  }
  const int fd = openJudged(r.beneath(), r.rest.empty() ? "." : r.rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                            why);
  if (fd < 0) return Folder();
  return opened(fd, pathOf(r, folder).c_str(), r.whose == Resolved::Player);
}

Folder openFolderOf(const char* path, std::string& name, Why* why) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  name.clear();
  if (!path || !*path) {
    *why = Reason::Missing;
    return Folder();
  }
  const char* slash = std::strrchr(path, '/');
  name = slash ? slash + 1 : path;
  if (name.empty() || name == "." || name == "..") {
    *why = Reason::NamesFolder;
    return Folder();
  }
  if (!slash) return openFolder(".", why);
  return openFolder(slash == path ? "/" : std::string(path, (std::size_t)(slash - path)).c_str(), why);
}

bool makePlayerFolder(const char* path, Why* why) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  std::shared_ptr<const HeldState> data = heldData();
  const char* rest = path && isSlash(path[0]) ? below(path, data, true) : nullptr;
  if (!rest && path && dataNamedUnheld(path)) {
    // The data folder itself is the device's (its place is given, not a
    // title's): made by its path when it is missing, then held.
    if (makeFolders(heldDataFolder())) {
      data = heldData();
      rest = below(path, data, true);
    }
  }
  if (!rest) {
    *why = data ? Reason::PlayersOutByName : Reason::NoPlayerFolder;
    return false;
  }
  if (!textStaysInside(rest)) {
    *why = Reason::PlayersOutByName;
    return false;
  }
  // Each step opened beneath the data folder (a link on the way judged as
  // any), and made, when missing, in the folder before it as opened: the
  // folder made is where the judged folder is, whatever is swapped in.
  const Beneath beneath(holdOf(data));
  std::vector<std::string> steps;
  stepsOf(rest, steps);
  std::string prefix;
  int parent = -1;  // the folder before this step, opened beneath the data folder
  bool ok = true;
  for (const std::string& step : steps) {
    if (step == ".") continue;
    const std::string next = prefix.empty() ? step : prefix + "/" + step;
    int error = 0;
    int fd = openJudged(beneath, next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0, why, nullptr, &error);
    if (fd < 0 && error == ENOENT) {
      const int in = parent >= 0 ? parent : data->fd;
      if (::mkdirat(in, step.c_str(), 0755) != 0 && errno != EEXIST) {
        *why = reasonOf(errno, step.c_str());
        ok = false;
        break;
      }
      fd = openJudged(beneath, next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0, why);
    }
    if (fd < 0) {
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

bool renameFile(const char* from, const char* to, Why* why) {
  Why none;
  if (!why) why = &none;
  std::string fromName, toName;
  const Folder fromFolder = openFolderOf(from, fromName, why);
  if (!fromFolder.opened()) return false;
  const Folder toFolder = openFolderOf(to, toName, why);
  if (!toFolder.opened()) return false;
  // A player's file stays in the player's folders, and nothing else is
  // brought into them.
  if (isPlayers(fromFolder) != isPlayers(toFolder)) {
    *why = Reason::PlayersOutByName;
    return false;
  }
  if (::renameat(fromFolder.fd(), fromName.c_str(), toFolder.fd(), toName.c_str()) != 0) {
    *why = reasonOf(errno, from);
    return false;
  }
  return true;
}

bool removeFile(const char* path, Why* why) {
  Why none;
  if (!why) why = &none;
  std::string name;
  const Folder folder = openFolderOf(path, name, why);
  if (!folder.opened()) return false;
  if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) {
    *why = reasonOf(errno, path);
    return false;
  }
  return true;
}

}  // namespace door
}  // namespace host
