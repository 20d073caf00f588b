#include "deviceplatform/SaveFiles.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/Temporary.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

namespace host {

namespace {
// How many copies of a save are kept aside at most.
constexpr int kKeptCopies = 9;
// The highest number a kept copy's name carries; a name beyond it is no copy
// of ours.
constexpr long kHighestNumber = 999999999;
// The names of a folder looked at for kept copies: a folder holding more is
// looked at in its first ones.
constexpr std::size_t kNamesLookedAt = 16384;
// The free names a keeping tries in turn: only a name the listing did not
// show (a folder holding more than it looks at) is found taken.
constexpr int kNamesTried = 64;

// Renames `from` to `to` within `folder` unless something is at `to`: 0, or
// the errno value (EEXIST when the name is taken).
int renameIfFree(int folder, const char* from, const char* to) {
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link made only where none is,
  // then the first removed.
  if (::linkat(folder, from, folder, to, 0) == 0) {
    if (::unlinkat(folder, from, 0) == 0) return 0;
    const int error = errno;
    ::unlinkat(folder, to, 0);
    return error;
  }
  if (errno == EEXIST || errno == ENOENT) return errno;
  // Nor links: the name is looked at just before the rename (the player's
  // folder is the title's alone; only another writer there in between could
  // have its file replaced).
  struct stat st;
  if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// The name of the n-th copy kept aside for `name` (1: "NAME.refused").
std::string asideName(const std::string& name, long n) {
  return name + ".refused" + (n > 1 ? std::to_string(n) : std::string());
}

// The number `entry` carries as a name aside for `name` ("NAME.refused" 1,
// "NAME.refusedN" N from 2, written without a leading zero), or 0.
long asideNumber(const std::string& entry, const std::string& name) {
  const std::string stem = name + ".refused";
  if (entry.compare(0, stem.size(), stem) != 0) return 0;
  const std::string digits = entry.substr(stem.size());
  if (digits.empty()) return 1;
  if (digits.size() > 9 || digits[0] == '0') return 0;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 2 ? n : 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name aside and what stands there.
struct Aside {
  long number;
  bool copy;  // a regular file: a kept copy
  struct stat st;
};

// The names aside for `name` in `folder`, lowest number first.
std::vector<Aside> namesAside(int folder, const std::string& name) {
  std::vector<door::Entry> entries;
  door::listFolder(door::Beneath(folder), entries, kNamesLookedAt, nullptr);
  std::vector<Aside> out;
  for (const door::Entry& e : entries) {
    const long n = asideNumber(e.name, name);
    struct stat st;
    if (n == 0 || ::fstatat(folder, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out.push_back({n, S_ISREG(st.st_mode), st});
  }
  std::sort(out.begin(), out.end(), [](const Aside& a, const Aside& b) { return a.number < b.number; });
  return out;
}

// The highest number a kept copy carries (0: none).
long highestCopy(const std::vector<Aside>& names) {
  long highest = 0;
  for (const Aside& a : names)
    if (a.copy) highest = std::max(highest, a.number);
  return highest;
}

// The lowest number above `after` that no name aside holds; 0 when every
// one up to the highest is held.
long freeAbove(const std::vector<Aside>& names, long after) {
  long n = after + 1;
  for (const Aside& a : names)
    if (a.number == n) ++n;
  return n <= kHighestNumber ? n : 0;
}

// Whether the files open as `a` and `b`, each `size` bytes, hold the same
// bytes: read a block at a time, up to the first that differs.
bool sameBytes(int a, int b, long long size) {
  char x[16384], y[16384];
  for (long long at = 0; at < size;) {
    const std::size_t n = (std::size_t)std::min<long long>((long long)sizeof x, size - at);
    if (::pread(a, x, n, (off_t)at) != (ssize_t)n || ::pread(b, y, n, (off_t)at) != (ssize_t)n ||
        std::memcmp(x, y, n) != 0)
      return false;
    at += (long long)n;
  }
  return true;
}

// The number of the kept copy holding what is at `name` already (a run
// ended before its save replaced the file), or 0. A copy is the same file
// (a second link) or holds the same bytes (a copy, where the file system
// makes no links), whatever the file system does with links. Only the
// copies that stay (the newest nine) are looked at, and only one of the
// same size is read (opened through the door), against `damaged` (the file
// at `name`, open; -1 when it cannot be read): a big file in the folder
// costs nothing unless its size is the save's.
long keptAlready(const door::Folder& folder, const std::string& name, const struct stat& st, int damaged,
                 const std::vector<Aside>& names) {
  int looked = 0;
  for (auto a = names.rbegin(); a != names.rend() && looked < kKeptCopies; ++a) {
    if (!a->copy) continue;
    ++looked;
    if (sameFile(a->st, st)) return a->number;
    if (damaged < 0 || a->st.st_size != st.st_size) continue;
    long long size = -1;
    const int copy = door::openBeneath(folder, asideName(name, a->number).c_str(), nullptr, &size);
    const bool same = copy >= 0 && size == (long long)st.st_size && sameBytes(damaged, copy, size);
    if (copy >= 0) ::close(copy);
    if (same) return a->number;
  }
  return 0;
}

// Renumbers the copies kept, lowest first, each to the lowest number above
// the one before it that nothing holds: their order stays the order they
// were kept in at every step (a kill between two renames included), and the
// numbers above them are free again. Made when something holds the highest
// number (a stray file named as a copy).
void renumber(int folder, const std::string& name, const std::vector<Aside>& names) {
  std::set<long> held;
  for (const Aside& a : names) held.insert(a.number);
  long below = 0;
  for (const Aside& a : names) {
    if (!a.copy) continue;
    long to = below + 1;
    while (held.count(to)) ++to;
    below = a.number;
    if (to < a.number &&
        renameIfFree(folder, asideName(name, a.number).c_str(), asideName(name, to).c_str()) == 0) {
      held.erase(a.number);
      held.insert(to);
      below = to;
    }
  }
}

// Past the copies kept, the lowest numbers (kept longest ago) give way:
// removed. The path of the last removed ("" when none was).
std::string giveWay(int folder, const std::string& name, const std::string& folderPath) {
  const std::vector<Aside> names = namesAside(folder, name);
  long copies = 0;
  for (const Aside& a : names) copies += a.copy;
  std::string gone;
  for (const Aside& a : names) {
    if (copies <= kKeptCopies) break;
    if (!a.copy) continue;
    const std::string old = asideName(name, a.number);
    if (::unlinkat(folder, old.c_str(), 0) == 0) gone = folderPath + old;
    --copies;
  }
  return gone;
}

// Copies the file open as `damaged` (the file `name` in `folder`) whole
// into a fresh temporary there (named as the atomic writer's, so a sweep
// takes one a kill left), synced: 0 with its name in `temp` and its
// descriptor, holding it locked until it is put in place or given up, in
// `held`; or the errno value.
int copyToTemporary(const door::Folder& folder, const std::string& name, int damaged, std::string& temp, int& held) {
  const int out = temporary::make(folder, name + ".tmp", temporary::Kind::File, temp);
  held = out;
  if (out < 0) {
    temp.clear();
    return errno ? errno : EIO;
  }
  int error = 0;
  char buf[65536];
  for (off_t at = 0; error == 0;) {
    const ssize_t n = ::pread(damaged, buf, sizeof buf, at);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    at += n;
    for (ssize_t put = 0; put < n && error == 0;) {
      const ssize_t w = ::write(out, buf + put, (std::size_t)(n - put));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) put += w;
    }
  }
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder.fd(), temp.c_str(), 0);
    temp.clear();
    ::close(out);
    held = -1;
  }
  return error;
}

// A descriptor closed when it goes.
struct Opened {
  int fd;
  ~Opened() {
    if (fd >= 0) ::close(fd);
  }
};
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
  const std::string here(path);
  const std::string folderPath = here.substr(0, here.size() - name.size());
  struct stat st;
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;  // nothing at the name to keep
    why = std::strerror(errno);
    return false;
  }
  // What is at the name is read through the door, once: compared with the
  // copies kept, and copied where no link can be made.
  door::Why unread;
  const Opened damaged{S_ISREG(st.st_mode) ? door::openBeneath(folder, name.c_str(), &unread) : -1};
  std::vector<Aside> names = namesAside(folder.fd(), name);
  if (const long kept = keptAlready(folder, name, st, damaged.fd, names)) {
    keptAs = folderPath + asideName(name, kept);
    gaveWay = giveWay(folder.fd(), name, folderPath);  // a run ended before it
    return true;
  }
  // The lowest free number above every copy kept: the order the copies were
  // kept in is the order of their numbers. Where something holds the
  // highest number, the copies are renumbered down first.
  long n = freeAbove(names, highestCopy(names));
  if (n == 0) {
    renumber(folder.fd(), name, names);
    names = namesAside(folder.fd(), name);
    n = freeAbove(names, highestCopy(names));
  }
  const long first = n;
  long last = n;
  std::string temp;  // the copy, made once, where the file system makes no link
  int held = -1;     // its descriptor, its lock marking it as in use
  int error = EEXIST;
  for (int tries = 0; n != 0 && error == EEXIST && tries < kNamesTried; ++tries) {
    const std::string aside = asideName(name, n);
    last = n;
    // A second link: what was read stays at its name until the new save
    // replaces it in one step. However a link fails (none on this file
    // system, another device, too many links, no such call), a regular file
    // gets a copy and anything else (nothing of it was read) is moved.
    error = ::linkat(folder.fd(), name.c_str(), folder.fd(), aside.c_str(), 0) == 0 ? 0 : errno;
    if (error != 0 && error != EEXIST && error != ENOENT) {
      if (!S_ISREG(st.st_mode)) {
        error = renameIfFree(folder.fd(), name.c_str(), aside.c_str());
      } else if (damaged.fd < 0) {
        if (unread.kind() == door::Refusal::Missing) return true;  // gone meanwhile
        why = std::string("it cannot be read for a copy: ") + unread.words();
        return false;
      } else {
        error = temp.empty() ? copyToTemporary(folder, name, damaged.fd, temp, held) : 0;
        if (error == 0) error = renameIfFree(folder.fd(), temp.c_str(), aside.c_str());
        if (error == 0) temp.clear();
      }
    }
    if (error == 0) keptAs = folderPath + aside;
    // Taken by a name the listing did not show: the next free one.
    if (error == EEXIST) n = freeAbove(names, n);
  }
  if (!temp.empty()) ::unlinkat(folder.fd(), temp.c_str(), 0);
  if (held >= 0) ::close(held);
  if (error == EEXIST || n == 0) {
    why = first == 0 ? "every number a copy of it could carry is held, and the copies kept cannot be renumbered"
                     : "the names tried for it (" + asideName(name, first) + " to " + asideName(name, last) +
                           ") are all taken";
    return false;
  }
  if (error == ENOENT) return true;  // gone meanwhile: nothing left to keep
  if (error != 0) {
    why = std::strerror(error);
    return false;
  }
  gaveWay = giveWay(folder.fd(), name, folderPath);
  return true;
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
