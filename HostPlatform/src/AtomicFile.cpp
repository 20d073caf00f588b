#include "deviceplatform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Pending {
  std::string target;
  std::string temp;
};

std::mutex& pendingLock() {
  static std::mutex m;
  return m;
}
std::map<FILE*, Pending>& pending() {
  static std::map<FILE*, Pending> p;
  return p;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool copyInto(int dst, const char* src) {
  int in = ::open(src, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT;  // nothing to keep: start empty
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof(buf));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(dst, buf + off, (size_t)(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

// Temporaries are the target's name, ".tmp" and six letters or digits.
const char kTempSuffix[] = ".tmp";
const size_t kTempRandom = 6;

// "<name>.tmp" and six letters or digits, with a name in front.
bool isTemporaryName(const char* name) {
  const size_t n = std::strlen(name);
  const size_t tail = sizeof(kTempSuffix) - 1 + kTempRandom;
  if (n <= tail || std::strncmp(name + n - tail, kTempSuffix, sizeof(kTempSuffix) - 1) != 0) return false;
  for (size_t i = n - kTempRandom; i < n; ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool isTemporaryOf(const std::string& base, const char* name) {
  return std::strlen(name) == base.size() + sizeof(kTempSuffix) - 1 + kTempRandom &&
         base.compare(0, base.size(), name, base.size()) == 0 && isTemporaryName(name);
}

// Removes the temporary `name` in the folder `dfd` if it is a regular file
// no writer holds (each writer keeps its temporary locked until it commits
// or gives up, and a killed writer's lock is gone with it).
void removeIfStale(int dfd, const char* name) {
  int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ::unlinkat(dfd, name, 0);
  ::close(fd);  // releases the lock
}

// A save killed before its commit leaves its temporary behind. The next save
// or load of the same target removes such leftovers: only that target's
// temporaries, only regular files, and only those no writer holds.
void removeStaleTemporaries(const std::string& target) {
  std::string folder = folderOf(target);
  size_t slash = target.rfind('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    if (isTemporaryOf(base, e->d_name)) removeIfStale(dfd, e->d_name);
  }
  ::closedir(d);
}

// Every temporary in the folder `dfd` (taken over) and in its subfolders,
// down to `depth` more levels; links are not followed.
void removeTemporariesBelow(int dfd, int depth) {
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return;
  }
  std::vector<std::string> folders;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (isTemporaryName(e->d_name)) removeIfStale(dfd, e->d_name);
    else if (depth > 0 && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) folders.emplace_back(e->d_name);
  }
  for (const std::string& name : folders) {
    const int sub = ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removeTemporariesBelow(sub, depth - 1);
  }
  ::closedir(d);
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

FILE* fopenAtomic(const char* path, const char* mode) {
  if (!path || !mode || !*path) return nullptr;
  bool append = std::strchr(mode, 'a') != nullptr;
  bool write = std::strchr(mode, 'w') != nullptr;
  if (!append && !write) return nullptr;

  std::string target(path);
  removeStaleTemporaries(target);
  std::string temp = target + kTempSuffix + std::string(kTempRandom, 'X');
  int fd = ::mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Held until the stream is closed: marks the temporary as in use.
  ::flock(fd, LOCK_EX | LOCK_NB);

  // Keep the permissions an ordinary create would give (or the old file's).
  struct stat st;
  mode_t perm;
  if (::stat(path, &st) == 0) {
    perm = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    perm = 0666 & ~mask;
  }
  ::fchmod(fd, perm);

  if (append && !copyInto(fd, path)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  FILE* f = ::fdopen(fd, mode);
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  if (append) std::fseek(f, 0, SEEK_END);
  std::lock_guard<std::mutex> l(pendingLock());
  pending()[f] = Pending{target, temp};
  return f;
}

void removeAtomicLeftovers(const char* path) {
  if (path && *path) removeStaleTemporaries(path);
}

void removeAtomicLeftoversBelow(const char* folder) {
  if (!folder || !*folder) return;
  // The data folders nest a few levels (player, package, recordings).
  constexpr int kDepth = 8;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) removeTemporariesBelow(fd, kDepth);
}

int fcloseAtomic(FILE* stream) {
  if (!stream) return EOF;
  Pending p;
  {
    std::lock_guard<std::mutex> l(pendingLock());
    auto it = pending().find(stream);
    if (it == pending().end()) return std::fclose(stream);  // not ours: close plainly
    p = it->second;
    pending().erase(it);
  }
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  ok = ok && ::fsync(::fileno(stream)) == 0;
  ok = (std::fclose(stream) == 0) && ok;
  if (!ok) {
    ::unlink(p.temp.c_str());
    return EOF;
  }
  if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
    ::unlink(p.temp.c_str());
    return EOF;
  }
  syncFolder(folderOf(p.target));
  return 0;
}
