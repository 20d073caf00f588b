// What the door's callers ask of it by a name: open, make, read whole, look
// at, each beneath the folder the name resolves to.
#include "DoorInside.h"

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace door {

using namespace inside;

namespace {

bool readOpened(int fd, long long size, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why) {
  bool ok = size >= 0;
  if (ok && (unsigned long long)size > (unsigned long long)maxBytes) {
    ok = false;
    *why = Reason::TooLarge;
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
    if (!ok) *why = Reason::Unreadable;
  } else if (!*why) {
    *why = Reason::Unreadable;
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

// A whole file through `open` (called with the reason's slot and the size's),
// bounded by `maxBytes`: the readers' one shape.
template <class Open>
bool openAndRead(Open open, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why) {
  Why none;
  if (!why) why = &none;
  out.clear();
  long long size = -1;
  const int fd = open(why, &size);
  return fd >= 0 && readOpened(fd, size, out, maxBytes, why);
}

// A path resolved and opened with `flags` beneath the folder it resolves to.
int openResolved(const char* path, int flags, Why* why, long long* size) {
  const Resolved r = resolve(path, false);
  if (r.whose == Resolved::Refused) {
    *why = r.why;
    return -1;
  }
  return openJudged(r.beneath(), r.rest.c_str(), flags, 0, why, size);
}

// The folder at `folder` (a path; "" the working folder), opened for one
// call beneath which a name is judged.
std::shared_ptr<const HeldState> folderAt(const std::string& folder) {
  std::string top = folder.empty() ? std::string(".") : folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  const std::shared_ptr<const HeldState> title = heldTitle();
  // The held folder is held for the read, not the lock: a switch meanwhile
  // lets it go only once this read is done with it.
  if (title && top == title->path) return title;
  return openByPath(std::move(top));
}

// Why the folder of a call could not be opened, from the open's errno: one
// kind for readInFolder and openInFolder alike (a missing folder holds no
// such file).
Reason folderRefused() { return errno == ENOENT ? Reason::Missing : Reason::FolderUnopened; }

}  // namespace

int openBeneath(const Beneath& folder, const char* name, Why* why, long long* size) {
  Why none;
  return openJudged(folder, name, kReadFlags, 0, why ? why : &none, size);
}

int lookBeneath(const Beneath& folder, const char* name) {
  if (!name) return -1;
  Why why;
  int error = 0;
  const int fd = openJudged(folder, *name ? name : ".", O_PATH | O_CLOEXEC, 0, &why, nullptr, &error);
  if (fd >= 0) {
    ::close(fd);
    return 1;
  }
  return error == EXDEV || error == ELOOP ? 0 : -1;
}

int createBeneath(const Beneath& folder, const char* name, int flags, unsigned mode, Why* why) {
  Why none;
  return openJudged(folder, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode, why ? why : &none);
}

bool readBeneath(const Beneath& folder, const char* name, std::vector<unsigned char>& out, std::size_t maxBytes,
                 Why* why) {
  return openAndRead([&](Why* w, long long* size) { return openBeneath(folder, name, w, size); }, out, maxBytes, why);
}

int openContent(const char* path, Why* why, long long* size) {
  Why none;
  return openResolved(path, kReadFlags, why ? why : &none, size);
}

bool readContent(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why) {
  return openAndRead([&](Why* w, long long* size) { return openContent(path, w, size); }, out, maxBytes, why);
}

bool readInFolder(const std::string& folder, const char* name, std::vector<unsigned char>& out,
                  std::size_t maxBytes, Why* why) {
  Why none;
  if (!why) why = &none;
  out.clear();
  const std::shared_ptr<const HeldState> top = folderAt(folder);
  if (!top) {
    *why = folderRefused();
    return false;
  }
  return readBeneath(holdOf(top), name, out, maxBytes, why);
}

bool listFolder(const Beneath& folder, std::vector<Entry>& out, std::size_t most, Why* why) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  out.clear();
  // The folder itself, opened for reading its names ("." beneath it: no
  // other name is asked).
  const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *why = reasonOf(errno, ".");
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    *why = reasonOf(errno, ".");
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (out.size() >= most) {
      *why = Reason::TooLarge;
      ok = false;
      break;
    }
    struct stat st;
    Entry entry;
    entry.name = e->d_name;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.mode = st.st_mode;
      entry.size = S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
    }
    out.push_back(std::move(entry));
  }
  ::closedir(dir);  // closes the folder's descriptor too
  return ok;
}

int openInFolder(const std::string& folder, const char* name, Why* why, long long* size) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  std::string top = folder.empty() ? std::string(".") : folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  const std::shared_ptr<const HeldState> dir = openByPath(std::move(top));
  if (!dir) {
    *why = folderRefused();
    return -1;
  }
  return openJudged(Beneath(holdOf(dir)), name, kReadFlags, 0, why, size);
}

int openDevice(const char* path, Why* why, long long* size) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  if (!path || !*path) {
    *why = Reason::Missing;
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
    *why = statted ? kindOf(info.st_mode) : Reason::CannotOpen;
    ::close(fd);
    return -1;
  }
  if (size) *size = (long long)info.st_size;
  return fd;
}

bool readDevice(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why) {
  return openAndRead([&](Why* w, long long* size) { return openDevice(path, w, size); }, out, maxBytes, why);
}

// What is at `path`, judged as openContent judges a file but opened as a
// path only (O_PATH: nothing of the file is opened, whatever its kind).
bool statContent(const char* path, struct ::stat* info, bool* readable, Why* why) {
  Why none;
  if (!why) why = &none;
  *why = Reason::None;
  if (readable) *readable = false;
  const int fd = openResolved(path, O_PATH | O_CLOEXEC, why, nullptr);
  if (fd < 0) return false;
  struct ::stat own;
  if (readable && !info) info = &own;
  const bool ok = !info || ::fstat(fd, info) == 0;
  if (!ok) *why = Reason::NotAskable;
  else if (readable && S_ISREG(info->st_mode)) *readable = ::faccessat(fd, "", R_OK, AT_EMPTY_PATH) == 0;
  ::close(fd);
  return ok;
}

}  // namespace door
}  // namespace host
