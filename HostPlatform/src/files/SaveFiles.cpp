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

// Copies the regular file `name` in `folder` to `to` there, made whole and
// synced under a temporary name first and put at `to` only where nothing is:
// 0, or the errno value.
int copyAside(const door::Folder& folder, const std::string& name, const std::string& to) {
  std::string temp;
  const int out = temporary::make(folder, name + ".tmp", temporary::Kind::File, temp);
  if (out < 0) return errno ? errno : EIO;
  door::Why why;
  const int in = door::openBeneath(folder, name.c_str(), &why);
  int error = in < 0 ? EIO : 0;
  char buf[65536];
  while (error == 0) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    for (ssize_t put = 0; put < n && error == 0;) {
      const ssize_t w = ::write(out, buf + put, (std::size_t)(n - put));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) put += w;
    }
  }
  if (in >= 0) ::close(in);
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (error == 0) error = renameIfFree(folder.fd(), temp.c_str(), to.c_str());
  if (error != 0) ::unlinkat(folder.fd(), temp.c_str(), 0);
  ::close(out);
  return error;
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
  const std::string here(path);
  const std::string folderPath = here.substr(0, here.size() - name.size());
  struct stat st;
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;  // nothing at the name to keep
    why = std::strerror(errno);
    return false;
  }
  std::vector<Aside> names = namesAside(folder.fd(), name);
  // Kept already: a run ended before its save replaced the file.
  for (const Aside& a : names)
    if (a.copy && sameFile(a.st, st)) {
      keptAs = folderPath + asideName(name, a.number);
      return true;
    }
  // The next number above every copy kept: the order the copies were kept
  // in is the order of their numbers.
  long next = 1;
  for (const Aside& a : names)
    if (a.copy && a.number <= kHighestNumber) next = std::max(next, a.number + 1);
  int error = EEXIST;
  long n = next;
  for (; n < next + kKeptCopies && n <= kHighestNumber && error == EEXIST; ++n) {
    const std::string aside = asideName(name, n);
    // A second link: what was read stays at its name until the new save
    // replaces it in one step. A folder (nothing of it read) is moved; a
    // file system without links gets a copy.
    error = ::linkat(folder.fd(), name.c_str(), folder.fd(), aside.c_str(), 0) == 0 ? 0 : errno;
    if (error == EPERM && S_ISDIR(st.st_mode))
      error = renameIfFree(folder.fd(), name.c_str(), aside.c_str());
    else if ((error == EPERM || error == EOPNOTSUPP || error == EMLINK) && S_ISREG(st.st_mode))
      error = copyAside(folder, name, aside);
    if (error == 0) keptAs = folderPath + aside;
  }
  if (error == EEXIST) {
    why = "every name it could be kept under (" + asideName(name, next) + " to " +
          asideName(name, std::min(next + kKeptCopies - 1, kHighestNumber)) + ") is taken, none by a kept copy";
    return false;
  }
  if (error == ENOENT) return true;  // gone meanwhile: nothing left to keep
  if (error != 0) {
    why = std::strerror(error);
    return false;
  }
  // Past the copies kept, the lowest numbers (kept longest ago) give way.
  names = namesAside(folder.fd(), name);
  long copies = 0;
  for (const Aside& a : names) copies += a.copy && a.number <= kHighestNumber;
  for (const Aside& a : names) {
    if (copies <= kKeptCopies) break;
    if (!a.copy || a.number > kHighestNumber) continue;
    const std::string old = asideName(name, a.number);
    if (::unlinkat(folder.fd(), old.c_str(), 0) == 0) gaveWay = folderPath + old;
    --copies;
  }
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
