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
}  // namespace

bool keepAside(const char* path, std::string& keptAs, std::string& why) {
  keptAs.clear();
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
    aside = name + ".refused" + (n > 1 ? std::to_string(n) : std::string());
    error = renameIfFree(folder.fd(), name.c_str(), aside.c_str());
  }
  const std::string here(path);
  if (error == 0) {
    keptAs = here.substr(0, here.size() - name.size()) + aside;
    return true;
  }
  if (error == ENOENT) return true;  // nothing left at the name to keep
  if (error == EEXIST)
    why = "every name it could be kept under (" + name + ".refused to " + name + ".refused" +
          std::to_string(kAsideNames) + ") is taken";
  else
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
