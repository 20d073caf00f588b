#include "LoadLibrary.h"
#include "LibraryImage.h"

#include "deviceplatform/Door.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace runner {
namespace {

// A library loaded: its sealed memory file, kept open and mapped for the
// run, and its handle. The loader knows a library by the name it was loaded
// by, and takes a later load of the same name for the same library without
// looking at the file: a descriptor's name ("/proc/self/fd/7") would name
// another file once its number were reused, so it never is. A library
// started again (the same bytes) is the one loaded before, as the loader
// does for the same file: its globals live on, and its bytes are not mapped
// twice. Titles start a few times a run.
struct Kept {
  int fd;
  const unsigned char* bytes;
  std::uint64_t size;
  void* handle;
};
std::mutex gKeptLock;
std::vector<Kept>& kept() {
  static std::vector<Kept> all;
  return all;
}

std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

const char* loaderError() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}

#ifdef MFD_NOEXEC_SEAL
constexpr unsigned kNoExecSeal = MFD_NOEXEC_SEAL;
#else
constexpr unsigned kNoExecSeal = 0x0008U;  // the kernel's, where the C library does not name it
#endif

bool writeAll(int to, const unsigned char* bytes, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(to, bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += (std::size_t)w;
  }
  return true;
}

// Copies the `length` bytes at `offset` of `from` to the same offset of `to`,
// in the kernel where it can. 0, or the error; a file that ends sooner
// leaves the rest as it was (zeros).
int copyRange(int from, int to, std::uint64_t offset, std::uint64_t length) {
  bool inKernel = true;
  std::vector<unsigned char> buf;
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want = (std::size_t)std::min<std::uint64_t>(1u << 30, length - done);
    ssize_t n;
    if (inKernel) {
      if (::lseek(to, (off_t)(offset + done), SEEK_SET) < 0) return errno;
      off_t at = (off_t)(offset + done);
      n = ::sendfile(to, from, &at, want);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        inKernel = false;
        continue;
      }
    } else {
      buf.resize(1 << 16);
      n = ::pread(from, buf.data(), std::min(buf.size(), want), (off_t)(offset + done));
      if (n > 0) {
        for (ssize_t put = 0; put < n;) {
          const ssize_t w = ::pwrite(to, buf.data() + put, (std::size_t)(n - put), (off_t)(offset + done + put));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) return errno ? errno : EIO;
          put += w;
        }
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    done += (std::uint64_t)n;
  }
  return 0;
}

// What of a library of `size` bytes open as `from` the loader reads: its ELF
// header, its program headers and every range a program header gives (the
// loaded ranges, its notes, its dynamic table), each widened to whole pages
// as the loader maps them, in order and merged. Its headers are read by the
// check's own reader (readLibraryHeaders): a file it refuses gives its
// headers alone (the ELF header, and the program headers where they were
// read), and the check refuses it by them, in the same words.
std::vector<std::pair<std::uint64_t, std::uint64_t>> rangesRead(int from, std::uint64_t size) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // [start, end)
  const std::uint64_t page = (std::uint64_t)::sysconf(_SC_PAGESIZE);
  auto add = [&](std::uint64_t at, std::uint64_t length) {
    if (at >= size) return;
    const std::uint64_t end = length > size - at ? size : at + length;
    const std::uint64_t start = at / page * page;
    ranges.emplace_back(start, std::min(size, (end + page - 1) / page * page));
  };
  add(0, sizeof(ElfW(Ehdr)));
  LibraryHeaders headers;
  std::string why;
  const ReadAt fromFile = [from](std::uint64_t offset, void* to, std::size_t n) {
    return ::pread(from, to, n, (off_t)offset) == (ssize_t)n;
  };
  const bool taken = readLibraryHeaders(fromFile, size, headers, why);
  add(headers.elf.e_phoff, headers.program.size() * sizeof(ElfW(Phdr)));
  if (taken)
    for (const ElfW(Phdr)& p : headers.program) add(p.p_offset, p.p_filesz);
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
    else merged.push_back(r);
  }
  return merged;
}

// A library's sealed bytes, mapped read-only for its check.
struct Sealed {
  int fd = -1;
  const unsigned char* bytes = nullptr;
  std::uint64_t size = 0;
  Sealed() = default;
  Sealed(const Sealed&) = delete;
  Sealed& operator=(const Sealed&) = delete;
  ~Sealed() {
    if (bytes) ::munmap(const_cast<unsigned char*>(bytes), (std::size_t)size);
    if (fd >= 0) ::close(fd);
  }
  // Kept for the run as the bytes of `handle`.
  void keep(void* handle) {
    std::lock_guard<std::mutex> hold(gKeptLock);
    kept().push_back({fd, bytes, size, handle});
    fd = -1;
    bytes = nullptr;
  }
  // The library loaded before from these very bytes; null when none was.
  // The copies are read, not touched through their mappings: a hole read
  // stays a hole, where a mapping's touch would give it a page.
  void* loadedBefore() const {
    std::lock_guard<std::mutex> hold(gKeptLock);
    for (const Kept& k : kept())
      if (k.size == size && sameBytes(k.fd, fd, size)) return k.handle;
    return nullptr;
  }
  static bool sameBytes(int a, int b, std::uint64_t size) {
    std::vector<unsigned char> x(1 << 16), y(1 << 16);
    for (std::uint64_t at = 0; at < size;) {
      const std::size_t n = (std::size_t)std::min<std::uint64_t>(x.size(), size - at);
      if (::pread(a, x.data(), n, (off_t)at) != (ssize_t)n || ::pread(b, y.data(), n, (off_t)at) != (ssize_t)n ||
          std::memcmp(x.data(), y.data(), n) != 0)
        return false;
      at += n;
    }
    return true;
  }
};

int sealedCopy(int from, long long found, bool whole, std::uint64_t& size, std::string& error) {
  size = 0;
  // Refused by the size the door's open found, before a byte is copied.
  if (found < 0 || (std::uint64_t)found > kMostLibraryBytes) {
    error = "it is larger than a library can be (" + std::to_string(found) + " bytes, at most " +
            std::to_string(kMostLibraryBytes) + ")";
    ::close(from);
    return -1;
  }
  // Never run as a program (the loader maps it, which asks no mode); a
  // kernel that knows no such seal makes it without.
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int memory = ::memfd_create(kLibraryCopyName, flags | kNoExecSeal);
  if (memory < 0 && errno == EINVAL) memory = ::memfd_create(kLibraryCopyName, flags);
  if (memory < 0) {
    error = std::string("no memory file for its copy: ") + std::strerror(errno);
    ::close(from);
    return -1;
  }
  // The copy has the file's size and its bytes at their offsets; what the
  // loader never reads is left a hole, which holds no memory and reads as
  // zeros (to the check as to the loader).
  size = (std::uint64_t)found;
  int failed = ::ftruncate(memory, (off_t)size) == 0 ? 0 : errno;
  if (!failed) {
    if (whole) {
      failed = copyRange(from, memory, 0, size);
    } else {
      for (const auto& r : rangesRead(from, size))
        if ((failed = copyRange(from, memory, r.first, r.second - r.first)) != 0) break;
    }
  }
  ::close(from);
  if (failed) {
    error = std::string("it cannot be read into its copy in memory: ") + std::strerror(failed);
  } else if (::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    error = std::string("its copy in memory cannot be sealed: ") + std::strerror(errno);
  } else {
    return memory;
  }
  ::close(memory);
  size = 0;
  return -1;
}

// The bytes of `from` sealed in memory and checked there, or found to be a
// library loaded before (`before`, its handle: checked then); false (`from`
// closed either way) with `error` naming the library.
bool sealedAndChecked(int from, long long size, const std::string& name, bool whole, Sealed& s, void*& before,
                      std::string& error) {
  before = nullptr;
  std::string why;
  s.fd = sealedCopy(from, size, whole, s.size, why);
  if (s.fd >= 0 && s.size > 0) {
    void* at = ::mmap(nullptr, (std::size_t)s.size, PROT_READ, MAP_PRIVATE, s.fd, 0);
    if (at == MAP_FAILED) why = std::string("its copy in memory cannot be read: ") + std::strerror(errno);
    else s.bytes = static_cast<const unsigned char*>(at);
  }
  if (why.empty() && ((before = s.loadedBefore()) || checkLibraryImage(s.bytes, s.size, why))) return true;
  error = "cannot load " + name + ": " + why;
  return false;
}

// Loads the sealed memory file by the name /proc shows it by.
void* openShown(Sealed& s, const std::string& name, std::string& error) {
  void* handle = ::dlopen(procName(s.fd).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = "cannot load " + name + ": " + loaderError();
    return nullptr;
  }
  s.keep(handle);
  return handle;
}

// What the watcher of a copy on disk says once its folder is made: the
// step that failed (0: none) and its error, then the folder's path.
struct WatcherReport {
  int failedStep;
  int error;
};
enum : int { kMade = 0, kNoFolder = 1, kFolderUnopened = 2 };

// The watcher: makes the private folder (the first of `names`, each a path
// ending in a name drawn at random, that is free), says so, then waits for
// the runner to close `in` (done with the copy, or ended, killed or not) and
// removes the copy `leaf` and the folder. It leaves the runner's session, so
// a signal to the runner's process group does not end it first, and ignores
// the signals that end a process politely. It is forked from a runner whose
// other threads (a sound font loading, the graphics driver's) may hold any
// lock: it calls only what is safe in a child forked beside running threads
// (no allocation, no mkdtemp, whose names come from the C library's own
// state: the names are drawn before the fork).
[[noreturn]] void watch(int in, int out, char* const* names, std::size_t count, const char* leaf) {
  ::setsid();
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
  WatcherReport report{kNoFolder, EEXIST};
  const char* folder = names[0];
  for (std::size_t i = 0; i < count; ++i) {
    if (::mkdir(names[i], 0700) == 0) {
      folder = names[i];
      report = {kMade, 0};
      break;
    }
    if (errno != EEXIST) {
      report = {kNoFolder, errno};
      break;
    }
  }
  int dir = -1;
  if (report.failedStep == kMade && (dir = ::open(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
    report = {kFolderUnopened, errno};
  // The runner may be gone already: what cannot be said is not said.
  if (::write(out, &report, sizeof report) == (ssize_t)sizeof report) writeAll(out, (const unsigned char*)folder, std::strlen(folder));
  ::close(out);
  char c;
  for (;;) {
    const ssize_t n = ::read(in, &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  if (dir >= 0) ::unlinkat(dir, leaf, 0);
  if (report.failedStep != kNoFolder) ::rmdir(folder);
  ::_exit(0);
}

// Paths for the private folder in `root`, each ending in a name no one can
// guess beforehand ("sbrunner-library-" and six letters or digits drawn from
// the system's random source); false when none can be drawn.
bool folderNames(const std::string& root, std::vector<std::string>& out) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kTries = 16, kDrawn = 6;
  unsigned char drawn[kTries * kDrawn];
  for (std::size_t got = 0; got < sizeof drawn;) {
    const ssize_t n = ::getrandom(drawn + got, sizeof drawn - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (std::size_t)n;
  }
  out.clear();
  for (std::size_t i = 0; i < kTries; ++i) {
    std::string name = root + "/sbrunner-library-";
    for (std::size_t j = 0; j < kDrawn; ++j) name += kLetters[drawn[i * kDrawn + j] % (sizeof kLetters - 1)];
    out.push_back(name);
  }
  return true;
}

void* openCopied(Sealed& s, const std::string& name, const std::string& tempRoot, std::string& error) {
  std::string root = tempRoot;
  if (root.empty()) {
    const char* t = std::getenv("TMPDIR");
    root = t && *t == '/' ? t : "/tmp";
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The loader takes a name it has loaded before for that library: each
  // copy of a run gets a name of its own, whatever folder name comes again.
  // It ends in the library's own file name, so a profiler's report names
  // the library as it names it elsewhere ("1-libstorybook.so").
  static std::atomic<unsigned> copies{0};
  std::string own = name.substr(name.find_last_of("/ ") == std::string::npos ? 0 : name.find_last_of("/ ") + 1);
  own.erase(std::remove_if(own.begin(), own.end(),
                           [](char c) { return !std::isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-'; }),
            own.end());
  if (own.empty() || own.size() > 64 || own[0] == '.') own = "library.so";
  const std::string leaf = std::to_string(copies.fetch_add(1) + 1) + "-" + own;
  // The watcher makes the folder, readable and writable by us alone, at the
  // first of these paths that is free.
  std::vector<std::string> names;
  if (!folderNames(root, names)) {
    error = "cannot load " + name + ": no name for its copy's folder: " + std::strerror(errno);
    return nullptr;
  }
  std::vector<char*> namesAt;
  for (std::string& n : names) namesAt.push_back(&n[0]);
  std::string folder = names[0];
  int toWatcher[2], fromWatcher[2];
  if (::pipe2(toWatcher, O_CLOEXEC) != 0) {
    error = "cannot load " + name + ": no watcher for its copy: " + std::strerror(errno);
    return nullptr;
  }
  if (::pipe2(fromWatcher, O_CLOEXEC) != 0) {
    error = "cannot load " + name + ": no watcher for its copy: " + std::strerror(errno);
    ::close(toWatcher[0]);
    ::close(toWatcher[1]);
    return nullptr;
  }
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::close(toWatcher[1]);
    ::close(fromWatcher[0]);
    watch(toWatcher[0], fromWatcher[1], namesAt.data(), namesAt.size(), leaf.c_str());
  }
  const int forkError = errno;
  ::close(toWatcher[0]);
  ::close(fromWatcher[1]);
  WatcherReport report{kNoFolder, 0};
  bool told = false;
  if (watcher > 0) {
    std::vector<char> said(sizeof report + folder.size());
    std::size_t got = 0;
    while (got < said.size()) {
      const ssize_t n = ::read(fromWatcher[0], said.data() + got, said.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += (std::size_t)n;
    }
    if (got >= sizeof report) {
      std::memcpy(&report, said.data(), sizeof report);
      // The folder's path comes with it once the folder is made.
      told = report.failedStep == kNoFolder || got == said.size();
      if (told && report.failedStep != kNoFolder) folder.assign(said.data() + sizeof report, folder.size());
    }
  }
  ::close(fromWatcher[0]);

  void* handle = nullptr;
  const std::string copy = folder + "/" + leaf;
  if (watcher < 0) {
    error = "cannot load " + name + ": no watcher for its copy: " + std::strerror(forkError);
  } else if (!told) {
    error = "cannot load " + name + ": the watcher of its copy ended before making its folder";
  } else if (report.failedStep == kNoFolder) {
    error = "cannot load " + name + ": no private folder for its copy in " + root + ": " + std::strerror(report.error);
  } else if (report.failedStep != kMade) {
    error = "cannot load " + name + ": its private folder " + folder + " cannot be opened: " + std::strerror(report.error);
  } else {
    host::door::Why why;
    std::string leafName;
    host::door::Folder dir = host::door::openFolderOf(copy.c_str(), leafName, &why);
    const int out =
        dir.opened() ? host::door::createBeneath(dir, leafName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700, &why) : -1;
    if (out < 0) {
      error = "cannot load " + name + ": its copy " + copy + " cannot be made: " + why.words();
    } else {
      const bool written = copyRange(s.fd, out, 0, s.size) == 0;
      const bool closed = ::close(out) == 0;
      if (!written || !closed) error = "cannot load " + name + ": it cannot be written into its copy " + copy;
      else if (!(handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL)))
        error = "cannot load " + name + ": " + loaderError();
      else
        s.keep(handle);
      ::unlinkat(dir.fd(), leafName.c_str(), 0);
    }
  }
  // Done with the copy: the watcher removes what is left of it and ends.
  ::close(toWatcher[1]);
  if (watcher > 0) {
    int status;
    while (::waitpid(watcher, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return handle;
}

}  // namespace

bool descriptorShownAsFile(int fd) {
  struct stat held, shown;
  return ::fstat(fd, &held) == 0 && ::stat(procName(fd).c_str(), &shown) == 0 && held.st_dev == shown.st_dev &&
         held.st_ino == shown.st_ino;
}

int sealedCopyOf(int from, long long size, std::string& error, bool whole) {
  std::uint64_t copied;
  return sealedCopy(from, size, whole, copied, error);
}

std::uint64_t libraryCopiesHeld() {
  std::lock_guard<std::mutex> hold(gKeptLock);
  std::uint64_t held = 0;
  for (const Kept& k : kept()) {
    struct stat st;
    if (::fstat(k.fd, &st) == 0) held += (std::uint64_t)st.st_blocks * 512;
  }
  return held;
}

void* loadFromMemory(int fd, long long size, const std::string& name, std::string& error) {
  Sealed s;
  void* before;
  if (!sealedAndChecked(fd, size, name, false, s, before, error)) return nullptr;
  if (before) return before;
  if (!descriptorShownAsFile(s.fd)) {
    error = "cannot load " + name + ": /proc does not show its copy in memory";
    return nullptr;
  }
  return openShown(s, name, error);
}

void* loadByCopy(int fd, long long size, const std::string& name, const std::string& tempRoot, std::string& error) {
  Sealed s;
  void* before;
  if (!sealedAndChecked(fd, size, name, false, s, before, error)) return nullptr;
  if (before) return before;
  return openCopied(s, name, tempRoot, error);
}

void* loadOpenedLibrary(int fd, long long size, const std::string& name, std::string& error, bool throughFile) {
  Sealed s;
  void* before;
  if (!sealedAndChecked(fd, size, name, throughFile, s, before, error)) return nullptr;
  if (before) return before;
  if (!throughFile && descriptorShownAsFile(s.fd)) return openShown(s, name, error);
  return openCopied(s, name, "", error);
}

}  // namespace runner
