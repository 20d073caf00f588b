#include "deviceplatform/SaveFiles.h"
#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {
// How many names a save may be kept aside under.
constexpr int kAsideNames = 9;

// Renames `from` to `to` within `folder` unless something is at `to`: 0, or
// the errno value (EEXIST when the name is taken).
int renameIfFree(int folder, const char* from, const char* to) {
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link made only where none is,
  // then the first removed.
  if (::linkat(folder, from, folder, to, 0) != 0) return errno;
  if (::unlinkat(folder, from, 0) != 0) {
    const int error = errno;
    ::unlinkat(folder, to, 0);
    return error;
  }
  return 0;
}

// The name of the n-th place aside for `name` (1: "NAME.refused").
std::string asideName(const std::string& name, int n) {
  return name + ".refused" + (n > 1 ? std::to_string(n) : std::string());
}

// The place aside whose copy was kept longest ago: of the regular files at
// the nine names, the one whose change time (set when it was renamed there)
// is oldest, the lowest number on a tie. 0 when none holds a regular file.
int oldestKept(int folder, const std::string& name) {
  int oldest = 0;
  struct timespec when {};
  for (int n = 1; n <= kAsideNames; ++n) {
    struct stat st;
    if (::fstatat(folder, asideName(name, n).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (oldest == 0 || st.st_ctim.tv_sec < when.tv_sec ||
        (st.st_ctim.tv_sec == when.tv_sec && st.st_ctim.tv_nsec < when.tv_nsec)) {
      oldest = n;
      when = st.st_ctim;
    }
  }
  return oldest;
}
}  // namespace

bool keepAside(const char* path, std::string& keptAs, std::string& gaveWay, std::string& why) {
  keptAs.clear();
  gaveWay.clear();
  why.clear();
  std::string name;
  door::Why refused(door::Reason::CannotOpen);
  const door::Folder folder = path ? door::openFolderOf(path, name, &refused) : door::Folder();
  if (!folder.opened()) {
    why = std::string("its folder: ") + refused.words();
    return false;
  }
  int error = EEXIST;
  std::string aside;
  for (int n = 1; n <= kAsideNames && error == EEXIST; ++n) {
    aside = asideName(name, n);
    error = renameIfFree(folder.fd(), name.c_str(), aside.c_str());
  }
  const std::string here(path);
  const std::string folderPath = here.substr(0, here.size() - name.size());
  if (error == EEXIST) {
    // Every place taken: the oldest kept copy gives way to the newest
    // refused bytes, in one rename over it, so that no refusal stops every
    // later save.
    const int oldest = oldestKept(folder.fd(), name);
    if (oldest == 0) {
      why = "every name it could be kept under (" + asideName(name, 1) + " to " + asideName(name, kAsideNames) +
            ") is taken, none by a kept copy";
      return false;
    }
    aside = asideName(name, oldest);
    error = ::renameat2(folder.fd(), name.c_str(), folder.fd(), aside.c_str(), 0) == 0 ? 0 : errno;
    if (error == 0) gaveWay = folderPath + aside;
  }
  if (error == 0) {
    keptAs = folderPath + aside;
    return true;
  }
  if (error == ENOENT) return true;  // nothing left at the name to keep
  why = std::strerror(error);
  return false;
}

std::string whyNotWritten(const char* path, int error) {
  if (!path || !*path) return "it has no name";
  std::string name;
  door::Why why;
  if (!door::openFolderOf(path, name, &why).opened())
    return std::string("its folder: ") + (why ? why.words() : door::Why(door::Reason::CannotOpen).words());
  // What stands at the name, judged as a read would judge it: a step that
  // may not be searched, a folder, a pipe, a link leading out.
  struct stat info;
  why = {};
  if (!door::statContent(path, &info, nullptr, &why)) {
    if (why && why.kind() != door::Refusal::Missing) return why.words();
  } else if (!S_ISREG(info.st_mode)) {
    why = {};
    const int fd = door::openContent(path, &why);
    if (fd >= 0) ::close(fd);
    else if (why) return why.words();
  }
  return error ? std::strerror(error) : "the system did not take it";
}

}  // namespace host
