#include "deviceplatform/Temporary.h"

#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace host {
namespace temporary {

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


namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in `folder` still names the file `was` (a link is not
// followed).
bool stillNames(int folder, const char* name, const struct stat& was) {
  struct stat now;
  return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, was);
}

bool removeBelow(int folder, const char* name, int depth);

// The names a folder is listed for at a time: a folder holding more is
// emptied in rounds.
constexpr std::size_t kListedAtATime = 4096;

// Removes all the folder `fd` (taken over) holds.
bool emptyFolder(int fd, int depth) {
  bool ok = true;
  std::vector<door::Entry> names;
  for (;;) {
    door::Why why;
    const bool whole = door::listFolder(door::Beneath(fd), names, kListedAtATime, &why);
    if (!whole && why.kind() != door::Refusal::TooLarge) ok = false;
    bool removed = false;
    for (const door::Entry& e : names) {
      const bool gone = removeBelow(fd, e.name.c_str(), depth + 1);
      removed = removed || gone;
      ok = gone && ok;
    }
    if (whole || !removed) break;
  }
  ::close(fd);
  return ok;
}

bool removeBelow(int folder, const char* name, int depth) {
  // Opened as a folder, not following a link: anything else at the name (a
  // file, a link, a pipe, a device) is refused by the open, never opened,
  // and removed by its name.
  const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    if (errno != ENOTDIR && errno != ELOOP) return false;
    return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
  }
  if (depth > 64) {
    ::close(fd);
    return false;
  }
  return emptyFolder(fd, depth) && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isNamed(const char* name, const char* base, const char* mark) {
  if (!name || !mark) return false;
  const std::size_t n = std::strlen(name), marked = std::strlen(mark) + kRandomLetters;
  if (n <= marked) return false;
  if (base && (n != std::strlen(base) + marked || std::strncmp(name, base, n - marked) != 0)) return false;
  if (std::strncmp(name + n - marked, mark, marked - kRandomLetters) != 0) return false;
  for (std::size_t i = n - kRandomLetters; i < n; ++i)
    if (!isLetterOrDigit(name[i])) return false;
  return true;
}

int make(const host::door::Beneath& in, const std::string& stem, Kind kind, std::string& name) {
  const int folder = in.fd();
  for (int tries = 0; tries < 16; ++tries) {
    name = stem + randomLetters(kRandomLetters);
    int fd = -1;
    if (kind == Kind::File) {
      fd = host::door::createBeneath(in, name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, nullptr);
      if (fd < 0) continue;
      // Writes block as any file's do; readable by its owner whatever the
      // process's mask, so a sweep can ask its lock.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      ::fchmod(fd, 0600);
    } else {
      if (::mkdirat(folder, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        return -1;
      }
      fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
    }
    // Ours only once locked and still at its name: a sweep that came
    // between the making and the lock may have taken it.
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && stillNames(folder, name.c_str(), st))
      return fd;
    ::close(fd);
  }
  return -1;
}

void removeIfStale(const door::Beneath& in, const char* name, Kind kind) {
  const int folder = in.fd();
  const int at = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;
  struct stat st;
  const bool file = kind == Kind::File;
  if (::fstat(at, &st) != 0 || !(file ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))) {
    ::close(at);
    return;
  }
  if (file && !(st.st_mode & S_IRUSR)) {
    // A writer keeps its temporary readable by its owner until it is put in
    // place: one its owner may not read is no writer's.
    if (stillNames(folder, name, st)) ::unlinkat(folder, name, 0);
    ::close(at);
    return;
  }
  // The file or folder looked at, opened to ask its lock: a folder through
  // itself, a file by its name beneath the folder, not following a link and
  // not blocking (no /proc needed); what is opened is taken only as the very
  // one looked at.
  const int held = file ? ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                        : ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(at);
  if (held < 0) return;
  struct stat opened;
  if (::fstat(held, &opened) != 0 || !sameFile(opened, st) || ::flock(held, LOCK_EX | LOCK_NB) != 0 ||
      !stillNames(folder, name, st)) {
    ::close(held);
    return;
  }
  if (file) {
    ::unlinkat(folder, name, 0);
    ::close(held);  // lets go of the lock
    return;
  }
  // A folder is emptied beneath the descriptor locked, then removed.
  const int listing = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0 && emptyFolder(listing, 0)) ::unlinkat(folder, name, AT_REMOVEDIR);
  ::close(held);
}

void sweep(const door::Beneath& in, const char* base, const char* mark, Kind kind, int depth) {
  const int folder = in.fd();
  std::vector<door::Entry> names;
  door::listFolder(in, names, kListedAtATime, nullptr);
  for (const door::Entry& e : names) {
    if (isNamed(e.name.c_str(), base, mark)) {
      removeIfStale(in, e.name.c_str(), kind);
    } else if (depth > 0 && S_ISDIR(e.mode)) {
      const int sub = ::openat(folder, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      sweep(door::Beneath(sub), base, mark, kind, depth - 1);
      ::close(sub);
    }
  }
}

bool removeBeneath(const door::Beneath& folder, const char* name) {
  return name && *name && removeBelow(folder.fd(), name, 0);
}

}  // namespace temporary
}  // namespace host
