#include "deviceplatform/PlayerLog.h"

#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace host {
namespace playerlog {

namespace {

const char kOtherLinks[] = "it has other links (a hard link), so it is not written in place";
const char kCannotOpen[] = "it cannot be opened";
const char kCannotCut[] = "it is at its bound and cannot be cut";

// The failures a run remembers, each a path: a few logs, a few players.
constexpr std::size_t kRemembered = 64;

struct Kept {
  std::string path;
  int fd = -1;
  unsigned long long used = 0;  // when it was last written, in lines
};

// Why a log is not taken: its words, and whether for the rest of the run.
struct Refused {
  const char* why = nullptr;
  bool forGood = false;
};

bool appendText(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    size -= (std::size_t)n;
  }
  return true;
}

class Room {
 public:
  Outcome append(const std::string& path, const char* text, std::size_t size) {
    std::lock_guard<std::mutex> hold(m_lock);
    Outcome out;
    const auto refused = m_refused.find(path);
    if (refused != m_refused.end()) {
      out.why = refused->second;
      out.forGood = true;
      return out;
    }
    Refused why;
    struct stat st;  // the log's, as kept or opened: its links and its size
    int fd = kept(path, why, st);
    if (fd >= 0) {
      bool replaced = false;
      if (!bound(fd, st, path, size, replaced)) {
        why.why = kCannotCut;
        fd = -1;
      } else if (replaced) {
        drop(path);
        fd = kept(path, why, st);
      }
    }
    if (fd < 0) {
      out.why = why.why ? why.why : kCannotOpen;
      out.forGood = why.forGood;
      if (why.forGood && m_refused.size() < kRemembered) m_refused.emplace(path, out.why);
      out.first = m_named.size() < kRemembered && m_named.insert(path).second;
      return out;
    }
    out.written = appendText(fd, text, size);
    return out;
  }

 private:
  // The log at `path` as kept open, opened when it is not, with its status
  // in `st` (one look gives its links and its size); -1 with `why`.
  int kept(const std::string& path, Refused& why, struct stat& st) {
    const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Kept& k) { return k.path == path; });
    if (it != m_open.end()) {
      const bool looked = ::fstat(it->fd, &st) == 0;
      if (looked && st.st_nlink == 1) {
        it->used = ++m_lines;
        return it->fd;
      }
      // Removed under the title: made again, as a new one would be. Given
      // other links meanwhile: no more written in place.
      drop(path);
      if (looked && st.st_nlink > 1) {
        why = {kOtherLinks, true};
        return -1;
      }
    }
    const int fd = openLog(path, why, st);
    if (fd < 0) return -1;
    if (m_open.size() >= kKeptOpen) {
      const auto oldest = std::min_element(m_open.begin(), m_open.end(),
                                           [](const Kept& a, const Kept& b) { return a.used < b.used; });
      drop(oldest->path);
    }
    m_open.push_back(Kept{path, fd, ++m_lines});
    return fd;
  }

  // Opened through the door for appending, made when missing, a regular
  // file of one link only (its status in `st`).
  static int openLog(const std::string& path, Refused& why, struct stat& st) {
    std::string leaf;
    door::Why reason;
    const door::Folder folder = door::openFolderOf(path.c_str(), leaf, &reason);
    const int fd = !folder.opened()
                       ? -1
                       : door::createBeneath(folder, leaf.c_str(), O_RDWR | O_APPEND | O_CREAT, 0666, &reason);
    if (fd < 0) {
      const door::Refusal kind = reason.kind();
      why = {reason.words(), kind == door::Refusal::NotRegular || kind == door::Refusal::LeadsOut ||
                                 kind == door::Refusal::Loop};
      return -1;
    }
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1) {
      ::close(fd);
      why = {kOtherLinks, true};
      return -1;
    }
    return fd;
  }

  void drop(const std::string& path) {
    const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Kept& k) { return k.path == path; });
    if (it == m_open.end()) return;
    ::close(it->fd);
    m_open.erase(it);
  }

  // A log that would outgrow its bound keeps its newest part, from the start
  // of a line; the shortened log replaces the old one whole (`replaced`: the
  // caller opens the new one). False when it would outgrow its bound and
  // cannot be cut. `st` is the log's status as kept or opened.
  static bool bound(int fd, const struct stat& st, const std::string& path, std::size_t adding, bool& replaced) {
    if ((std::uint64_t)st.st_size + adding <= kMaxBytes) return true;
    const off_t from = std::max<off_t>(0, st.st_size - (off_t)kKeptBytes);
    std::string kept((std::size_t)(st.st_size - from), '\0');
    const ssize_t n = ::pread(fd, &kept[0], kept.size(), from);
    if (n < 0) return false;
    kept.resize((std::size_t)n);
    const std::size_t line = kept.find('\n');
    kept.erase(0, line == std::string::npos ? kept.size() : line + 1);
    FILE* cut = fopenAtomic(path.c_str(), "wb");
    if (!cut) return false;
    const bool whole = kept.empty() || std::fwrite(kept.data(), 1, kept.size(), cut) == kept.size();
    if (fcloseAtomic(cut) != 0 || !whole) return false;
    replaced = true;
    return true;
  }

  std::mutex m_lock;
  std::vector<Kept> m_open;
  unsigned long long m_lines = 0;
  std::map<std::string, const char*> m_refused;
  std::set<std::string> m_named;
};

Room& room() {
  // Never destroyed: a line written while the process ends still finds it.
  static Room* const r = new Room;
  return *r;
}

}  // namespace

Outcome append(const std::string& path, const char* text, std::size_t size) {
  return room().append(path, text, size);
}

}  // namespace playerlog
}  // namespace host
