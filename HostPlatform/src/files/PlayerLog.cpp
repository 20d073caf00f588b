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
const char kThroughLink[] = "it is a link, and a log is written only at its own name, never through a link";
const char kCannotCut[] = "it is at its bound and cannot be cut";

// The failures a run remembers, each a path: a few logs, a few players.
constexpr std::size_t kRemembered = 64;

struct Kept {
  std::string path;
  int fd = -1;
  unsigned long long used = 0;  // when it was last written, in lines
  // Its last line, as it was found when opened, has no newline (an earlier
  // run cut short, say): the next text written starts on a line of its own.
  bool unended = false;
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
    // A text longer than the bound keeps its first part, ended by a
    // newline, so that the log never grows past it.
    std::string cut;
    if (size >= kMaxBytes) {
      cut.assign(text, kMaxBytes - 2);
      cut += '\n';
      text = cut.data();
      size = cut.size();
    }
    Refused why;
    struct stat st;  // the log's, as kept or opened: its links and its size
    Kept* log = kept(path, why, st);
    if (log) {
      bool replaced = false;
      const bool unended = log->unended;
      if (!bound(log->fd, st, path, size + 1, replaced)) {
        why.why = kCannotCut;
        log = nullptr;
      } else if (replaced) {
        drop(path);
        log = kept(path, why, st);
        // The cut keeps the newest lines as they were: what this run wrote
        // last is still continued as it was.
        if (log) log->unended = unended && log->unended;
      }
    }
    if (!log) {
      out.why = why.why ? why.why : door::Why(door::Reason::CannotOpen).words();
      out.forGood = why.forGood;
      if (why.forGood && m_refused.size() < kRemembered) m_refused.emplace(path, out.why);
      out.first = m_named.size() < kRemembered && m_named.insert(path).second;
      return out;
    }
    // A text that begins with a newline starts a line of its own already.
    if (log->unended && size > 0 && text[0] != '\n') {
      std::string line;
      line.reserve(size + 1);
      line += '\n';
      line.append(text, size);
      out.written = appendText(log->fd, line.data(), line.size());
    } else {
      out.written = appendText(log->fd, text, size);
    }
    // What this run writes is its callers' own: only an end left by
    // another is mended.
    if (out.written) log->unended = false;
    return out;
  }

 private:
  // The log at `path` as kept open, opened when it is not, with its status
  // in `st` (one look gives its links and its size); null with `why`.
  Kept* kept(const std::string& path, Refused& why, struct stat& st) {
    const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Kept& k) { return k.path == path; });
    if (it != m_open.end()) {
      const bool looked = ::fstat(it->fd, &st) == 0;
      if (looked && st.st_nlink == 1) {
        it->used = ++m_lines;
        return &*it;
      }
      // Removed under the title: made again, as a new one would be. Given
      // other links meanwhile: no more written in place.
      drop(path);
      if (looked && st.st_nlink > 1) {
        why = {kOtherLinks, true};
        return nullptr;
      }
    }
    bool unended = false;
    const int fd = openLog(path, why, unended, st);
    if (fd < 0) return nullptr;
    if (m_open.size() >= kKeptOpen) {
      const auto oldest = std::min_element(m_open.begin(), m_open.end(),
                                           [](const Kept& a, const Kept& b) { return a.used < b.used; });
      drop(oldest->path);
    }
    m_open.push_back(Kept{path, fd, ++m_lines, unended});
    return &m_open.back();
  }

  // Opened through the door for appending, made when missing, a regular
  // file of one link only, at its own name: a link at the name (even one to
  // a file of the same folder) is refused, looked at before the open and
  // after it (the file opened must be the very one at the name). `unended`:
  // the file's last byte is not a newline. Its status in `st`.
  static int openLog(const std::string& path, Refused& why, bool& unended, struct stat& st) {
    std::string leaf;
    door::Why reason;
    const door::Folder folder = door::openFolderOf(path.c_str(), leaf, &reason);
    struct stat at;
    if (folder.opened() && ::fstatat(folder.fd(), leaf.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(at.st_mode)) {
      why = {kThroughLink, true};
      return -1;
    }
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
    const bool looked = ::fstatat(folder.fd(), leaf.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked || at.st_dev != st.st_dev || at.st_ino != st.st_ino) {
      // A link swapped in at the name while it was opened is refused; a
      // file moved or removed meanwhile is tried again at the next line.
      ::close(fd);
      const bool link = looked && S_ISLNK(at.st_mode);
      why = {link ? kThroughLink : nullptr, link};
      return -1;
    }
    char last = '\n';
    unended = st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
    return fd;
  }

  void drop(const std::string& path) {
    const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Kept& k) { return k.path == path; });
    if (it == m_open.end()) return;
    ::close(it->fd);
    m_open.erase(it);
  }

  // A log that would outgrow its bound keeps its newest part, from the start
  // of a line: the lines within its newest kKeptBytes, and at least its
  // newest line where that one alone is longer (when it fits beside what is
  // added); the shortened log replaces the old one whole (`replaced`: the
  // caller opens the new one). False when it would outgrow its bound and
  // cannot be cut. `st` is the log's status as kept or opened.
  static bool bound(int fd, const struct stat& st, const std::string& path, std::size_t adding, bool& replaced) {
    if ((std::uint64_t)st.st_size + adding <= kMaxBytes) return true;
    const std::size_t size = (std::size_t)st.st_size;
    const std::size_t room = adding < kMaxBytes ? kMaxBytes - adding : 0;
    const std::size_t budget = std::min<std::size_t>(kKeptBytes, room);
    // The newest `room` bytes: all that may be kept.
    const std::size_t tailFrom = size - std::min(size, room);
    std::string tail(size - tailFrom, '\0');
    const ssize_t n = ::pread(fd, &tail[0], tail.size(), (off_t)tailFrom);
    if (n < 0) return false;
    tail.resize((std::size_t)n);
    // Where the newest line starts (after the last newline before the last
    // byte); npos when it starts before the bytes read.
    std::size_t newest = std::string::npos;
    if (tail.size() > 1) {
      const std::size_t end = tail.rfind('\n', tail.size() - 2);
      if (end != std::string::npos) newest = end + 1;
    }
    if (newest == std::string::npos && tailFrom == 0) newest = 0;
    // The first line to start within the newest `budget` bytes, else the
    // newest line whole, else nothing (a line longer than the bound).
    const std::size_t window = tail.size() > budget ? tail.size() - budget : 0;
    std::size_t first = std::string::npos;
    if (window == 0 && tailFrom == 0) {
      first = 0;
    } else {
      const std::size_t end = tail.find('\n', window > 0 ? window - 1 : 0);
      if (end != std::string::npos) first = end + 1;
    }
    std::size_t from = tail.size();
    if (newest != std::string::npos) from = first <= newest ? first : newest;
    tail.erase(0, from);
    FILE* cut = fopenAtomic(path.c_str(), "wb");
    if (!cut) return false;
    const bool whole = tail.empty() || std::fwrite(tail.data(), 1, tail.size(), cut) == tail.size();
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

std::string said(const Outcome& out) {
  const std::string why = out.why ? out.why : "it cannot be written";
  return out.forGood ? "refused: " + why + "; its lines are dropped"
                     : "cannot be written: " + why + "; tried again at its next line";
}

}  // namespace playerlog
}  // namespace host
