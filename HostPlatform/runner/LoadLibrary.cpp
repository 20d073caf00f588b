#include "LoadLibrary.h"
#include "LibraryImage.h"

#include "deviceplatform/Door.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace runner {
namespace {

// The loader knows a library by the name it was loaded by, and takes a
// later load of the same name for the same library without looking at the
// file. A descriptor's name ("/proc/self/fd/7") would name another file once
// its number were reused: every descriptor a library was loaded through
// stays open, so its number never is. Titles start a few times a run.
void keepOpen(int fd) {
  static std::mutex lock;
  static std::vector<int> kept;
  std::lock_guard<std::mutex> hold(lock);
  kept.push_back(fd);
}

std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

const char* loaderError() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}

// Libraries larger than this are taken for damaged.
constexpr long long kMaxLibraryBytes = 1ll << 31;

bool copyBytes(int from, int to, long long size) {
  std::vector<char> buf(1 << 16);
  long long done = 0;
  while (done < size) {
    const ssize_t n = ::pread(from, buf.data(), (std::size_t)std::min<long long>((long long)buf.size(), size - done),
                              (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the file got shorter
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = ::write(to, buf.data() + off, (std::size_t)(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      off += w;
    }
    done += n;
  }
  return true;
}

// Whether the library open as `fd` is one the loader can map without
// faulting (LibraryImage.h); when not, it is closed and `error` names it.
bool mapsWhole(int fd, const std::string& name, std::string& error) {
  std::string why;
  if (checkLibraryFile(fd, why)) return true;
  error = "cannot load " + name + ": " + why;
  ::close(fd);
  return false;
}

}  // namespace

bool descriptorShownAsFile(int fd) {
  struct stat held, shown;
  return ::fstat(fd, &held) == 0 && ::stat(procName(fd).c_str(), &shown) == 0 && held.st_dev == shown.st_dev &&
         held.st_ino == shown.st_ino;
}

void* loadByDescriptor(int fd, const std::string& name, std::string& error) {
  if (!mapsWhole(fd, name, error)) return nullptr;
  void* handle = ::dlopen(procName(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = "cannot load " + name + ": " + loaderError();
    ::close(fd);
    return nullptr;
  }
  keepOpen(fd);
  return handle;
}

void* loadByCopy(int fd, const std::string& name, const std::string& tempRoot, std::string& error) {
  if (!mapsWhole(fd, name, error)) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size > kMaxLibraryBytes) {
    error = "cannot load " + name + ": it cannot be read, or it is larger than a library can be";
    ::close(fd);
    return nullptr;
  }
  std::string root = tempRoot;
  if (root.empty()) {
    const char* t = std::getenv("TMPDIR");
    root = t && *t == '/' ? t : "/tmp";
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // A folder of our own: mkdtemp makes it, with a name no one could guess
  // beforehand, readable and writable by us alone, or fails.
  std::string folder = root + "/sbrunner-library-XXXXXX";
  if (!::mkdtemp(&folder[0])) {
    error = "cannot load " + name + ": no private folder for its copy in " + root + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // The loader takes a name it has loaded before for that library: each
  // copy of a run gets a name of its own, whatever folder name comes again.
  static std::atomic<unsigned> copies{0};
  const std::string copy = folder + "/library-" + std::to_string(copies.fetch_add(1) + 1) + ".so";
  std::string leaf;
  host::door::Why why;
  void* handle = nullptr;
  host::door::Folder dir = host::door::openFolderOf(copy.c_str(), leaf, &why);
  int out = dir.opened() ? host::door::createBeneath(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700, &why) : -1;
  if (out < 0) {
    error = "cannot load " + name + ": its copy " + copy + " cannot be made: " + why.words();
  } else {
    const bool copied = copyBytes(fd, out, (long long)info.st_size);
    const bool closed = ::close(out) == 0;
    out = -1;
    if (!copied || !closed) error = "cannot load " + name + ": it cannot be read into its copy " + copy;
    else if (!(handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL))) error = "cannot load " + name + ": " + loaderError();
  }
  if (dir.opened()) {
    ::unlinkat(dir.fd(), leaf.c_str(), 0);
    dir.close();
  }
  ::rmdir(folder.c_str());
  ::close(fd);
  return handle;
}

void* loadOpenedLibrary(int fd, const std::string& name, std::string& error) {
  if (descriptorShownAsFile(fd)) return loadByDescriptor(fd, name, error);
  return loadByCopy(fd, name, "", error);
}

}  // namespace runner
