#include "deviceplatform/AtomicFile.h"

#include "deviceplatform/Door.h"
#include "deviceplatform/Temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// A write under way: the folder it is made in, held open from the start
// (the temporary is made, renamed and the folder synced through it, so a
// link swapped in meanwhile changes nothing), and the two names in it.
struct Pending {
  host::door::Folder folder;
  std::string name;
  std::string temp;
  mode_t mode = 0600;  // the file's, once in place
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
const char kTempMark[] = ".tmp";

// A save killed before its commit leaves its temporary behind. The next save
// or load of the same target removes such leftovers: only that target's
// temporaries, only regular files, and only those no writer holds.
void removeStaleTemporaries(const std::string& target) {
  std::string name;
  const host::door::Folder folder = host::door::openFolderOf(target.c_str(), name, nullptr);
  if (!folder.opened()) return;
  host::temporary::sweep(folder, name.c_str(), kTempMark, host::temporary::Kind::File);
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
  host::temporary::sweep(p.folder, p.name.c_str(), kTempMark, host::temporary::Kind::File);

  // Keep the permissions an ordinary create would give (or the old file's):
  // given once the file is in place (until then the temporary stays its
  // owner's to read, so a sweep can tell it is held).
  struct stat st;
  if (::fstatat(p.folder.fd(), p.name.c_str(), &st, 0) == 0) {
    p.mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    p.mode = 0666 & ~mask;
  }
  // Held locked until the stream is closed: marks the temporary as in use.
  const int fd = host::temporary::make(p.folder, p.name + kTempMark, host::temporary::Kind::File, p.temp);
  if (fd < 0) {
    p.folder.close();
    return nullptr;
  }

  const auto giveUp = [&p, fd] {
    ::close(fd);
    ::unlinkat(p.folder.fd(), p.temp.c_str(), 0);
    p.folder.close();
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

void removeAtomicLeftovers(const char* path) {
  if (path && *path) removeStaleTemporaries(path);
}

void removeAtomicLeftoversBelow(const char* folder) {
  if (!folder || !*folder) return;
  // The data folders nest a few levels (player, package, recordings).
  constexpr int kDepth = 8;
  // Through the door: the player's folder beneath the held data folder, so
  // a link there leading out is not swept.
  const host::door::Folder opened = host::door::openFolder(folder, nullptr);
  if (!opened.opened()) return;
  host::temporary::sweep(opened, nullptr, kTempMark, host::temporary::Kind::File, kDepth);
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
  // Renamed while still held (its lock marks it as in use to the last),
  // then given its lasting mode and let go.
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  ok = ok && ::fsync(::fileno(stream)) == 0;
  ok = ok && ::renameat(p.folder.fd(), p.temp.c_str(), p.folder.fd(), p.name.c_str()) == 0;
  if (!ok) {
    ::unlinkat(p.folder.fd(), p.temp.c_str(), 0);
    std::fclose(stream);
    p.folder.close();
    return EOF;
  }
  if (p.mode != 0600) ::fchmod(::fileno(stream), p.mode);
  // Its bytes were flushed and synced before the rename: the file in place
  // is whole whatever the close says.
  std::fclose(stream);
  ::fsync(p.folder.fd());
  p.folder.close();
  return 0;
}
