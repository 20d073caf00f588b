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
  const char* refused = nullptr;
  const int folder = path ? door::openFolderOf(path, name, &refused) : -1;
  if (folder < 0) {
    why = std::string("its folder: ") + (refused ? refused : "it cannot be opened");
    return false;
  }
  int error = EEXIST;
  std::string aside;
  for (int n = 1; n <= kAsideNames && error == EEXIST; ++n) {
    aside = name + ".refused" + (n > 1 ? std::to_string(n) : std::string());
    error = renameIfFree(folder, name.c_str(), aside.c_str());
  }
  ::close(folder);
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
  const char* why = nullptr;
  const int folder = door::openFolderOf(path, name, &why);
  if (folder < 0) return std::string("its folder: ") + (why ? why : "it cannot be opened");
  ::close(folder);
  // What stands at the name, judged as a read would judge it: a step that
  // may not be searched, a folder, a pipe, a link leading out.
  struct stat info;
  why = nullptr;
  if (!door::statContent(path, &info, nullptr, &why)) {
    if (why && door::refusalOf(why) != door::Refusal::Missing) return why;
  } else if (!S_ISREG(info.st_mode)) {
    why = nullptr;
    const int fd = door::openContent(path, &why);
    if (fd >= 0) ::close(fd);
    else if (why) return why;
  }
  return error ? std::strerror(error) : "the system did not take it";
}

}  // namespace host
