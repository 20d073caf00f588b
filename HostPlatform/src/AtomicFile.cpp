#include "deviceplatform/AtomicFile.h"

#include "deviceplatform/Door.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A write under way: the folder it is made in, held open from the start
// (the temporary is made, renamed and the folder synced through it, so a
// link swapped in meanwhile changes nothing), and the two names in it.
struct Pending {
  host::door::Folder folder;
  std::string name;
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

// Copies the old content of `name` beneath `folder` into `dst`, opened
// through the door (a regular file only, never a pipe).
bool copyInto(int dst, const host::door::Folder& folder, const char* name) {
  host::door::Why why;
  int in = host::door::openBeneath(folder, name, &why);
  if (in < 0) return why.kind() == host::door::Refusal::Missing;  // nothing to keep: start empty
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
void removeStaleTemporariesIn(int folder, const std::string& base) {
  const int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return;
  }
  while (dirent* e = ::readdir(d)) {
    if (isTemporaryOf(base, e->d_name)) removeIfStale(dfd, e->d_name);
  }
  ::closedir(d);
}

void removeStaleTemporaries(const std::string& target) {
  std::string name;
  const host::door::Folder folder = host::door::openFolderOf(target.c_str(), name, nullptr);
  if (folder.opened()) removeStaleTemporariesIn(folder.fd(), name);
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

}  // namespace

FILE* fopenAtomic(const char* path, const char* mode) {
  if (!path || !mode || !*path) return nullptr;
  bool append = std::strchr(mode, 'a') != nullptr;
  bool write = std::strchr(mode, 'w') != nullptr;
  if (!append && !write) return nullptr;

  // The target's folder through the door: beneath the title folder for a
  // title's file, so the temporary is made inside it in one call.
  Pending p;
  p.folder = host::door::openFolderOf(path, p.name, nullptr);
  if (!p.folder.opened()) return nullptr;
  removeStaleTemporariesIn(p.folder.fd(), p.name);

  // Keep the permissions an ordinary create would give (or the old file's).
  struct stat st;
  mode_t perm;
  if (::fstatat(p.folder.fd(), p.name.c_str(), &st, 0) == 0) {
    perm = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    perm = 0666 & ~mask;
  }
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 16; ++tries) {
    p.temp = p.name + kTempSuffix + randomLetters(kTempRandom);
    fd = host::door::createBeneath(p.folder, p.temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, nullptr);
  }
  if (fd < 0) return nullptr;
  // Writes block as any file's do.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Held until the stream is closed: marks the temporary as in use.
  ::flock(fd, LOCK_EX | LOCK_NB);
  ::fchmod(fd, perm);

  const auto giveUp = [&p, fd] {
    ::close(fd);
    ::unlinkat(p.folder.fd(), p.temp.c_str(), 0);
  };
  if (append && !copyInto(fd, p.folder, p.name.c_str())) {
    giveUp();
    return nullptr;
  }
  FILE* f = ::fdopen(fd, mode);
  if (!f) {
    giveUp();
    return nullptr;
  }
  if (append) std::fseek(f, 0, SEEK_END);
  std::lock_guard<std::mutex> l(pendingLock());
  pending()[f] = p;
  return f;
}

std::string randomLetters(std::size_t count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<unsigned char> bytes(count);
  if (count && ::getrandom(bytes.data(), count, GRND_NONBLOCK) != (ssize_t)count) {
    static std::atomic<unsigned long long> counter{0};
    unsigned long long v = (unsigned long long)::getpid() * 2654435761ull + (unsigned long long)::time(nullptr) +
                           counter.fetch_add(0x9E3779B97F4A7C15ull);
    for (unsigned char& b : bytes) {
      v = v * 6364136223846793005ull + 1442695040888963407ull;
      b = (unsigned char)(v >> 33);
    }
  }
  std::string out(count, 'x');
  for (std::size_t i = 0; i < count; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
  return out;
}

void removeAtomicLeftovers(const char* path) {
  if (path && *path) removeStaleTemporaries(path);
}

void removeAtomicLeftoversBelow(const char* folder) {
  if (!folder || !*folder) return;
  // The data folders nest a few levels (player, package, recordings).
  constexpr int kDepth = 8;
  // Through the door: the player's folder beneath the held data folder, so
  // a link there leading out is not swept.
  const int fd = host::door::openFolder(folder, nullptr).release();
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
  ok = ok && ::renameat(p.folder.fd(), p.temp.c_str(), p.folder.fd(), p.name.c_str()) == 0;
  if (!ok) {
    ::unlinkat(p.folder.fd(), p.temp.c_str(), 0);
    return EOF;
  }
  ::fsync(p.folder.fd());
  return 0;
}
