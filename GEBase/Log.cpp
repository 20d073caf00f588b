#include "GEBase/Log.h"

#include "GEBase/File.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"

#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char* const kSource = "GEBase/Log";

// Whether what stands at `leaf` in `dir` is no file of the player's for the
// rest of the run: a link leading out of the folder, or a pipe, a device or a
// socket. Anything else that kept a log from opening (no such folder yet,
// permissions, a full disk) may pass.
bool lastingRefusal(int dir, const char* leaf) {
  if (host::door::lookBeneath(dir, leaf) == 0) return true;
  struct stat st;
  return ::fstatat(dir, leaf, &st, 0) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The log named `name` in the player's folder, opened through the door for
// appending: made when missing, never blocking, a regular file only, no link
// followed out of the folder. -1 with `why` when it cannot be opened (left
// null when the folder itself cannot be opened); `lasting` says whether the
// refusal holds for the run.
int openLog(const char* folder, const char* name, const char** why, bool& lasting) {
  lasting = false;
  std::string path(folder);
  path += name;
  std::string leaf;
  const int dir = host::door::openFolderOf(path.c_str(), leaf, why);
  if (dir < 0) {
    *why = nullptr;
    return -1;
  }
  const int fd = host::door::createBeneath(dir, leaf.c_str(), O_RDWR | O_APPEND | O_CREAT, 0666, why);
  if (fd < 0) lasting = lastingRefusal(dir, leaf.c_str());
  ::close(dir);
  return fd;
}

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

// A log that would outgrow its bound keeps its newest part, from the start of
// a line; the shortened log replaces the old one whole. `fd` is the log as
// opened; false when it was replaced (the caller opens the new one).
bool boundLog(int fd, const char* path, std::size_t adding) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return true;
  if ((std::uint64_t)st.st_size + adding <= LogManager::kMaxLogBytes) return true;
  std::string kept(LogManager::kKeptLogBytes, '\0');
  const ssize_t n = ::pread(fd, &kept[0], kept.size(), st.st_size - (off_t)kept.size());
  if (n < 0) return true;
  kept.resize((std::size_t)n);
  const std::size_t line = kept.find('\n');
  kept.erase(0, line == std::string::npos ? kept.size() : line + 1);
  File f;
  if (!f.open(path, "wb")) return true;
  if (!kept.empty()) f.write(kept.data(), 1, (unsigned)kept.size());
  f.close();
  return false;
}

}  // namespace

bool LogManager::appendLog(const char* folder, const char* name, const char* text, std::size_t size) {
  if (mRefusedLogs.count(name)) return false;
  std::string path(folder);
  path += name;
  const char* why = nullptr;
  bool lasting = false;
  int fd = openLog(folder, name, &why, lasting);
  if (fd >= 0 && !boundLog(fd, path.c_str(), size)) {
    ::close(fd);
    fd = openLog(folder, name, &why, lasting);
  }
  if (fd < 0) {
    // What is no file of the player's at a log's name is named once and the
    // log left alone for the run; any other failure is tried again at the
    // next message, named once.
    if (why && mToldLogs.size() < 64 && mToldLogs.insert(name).second) {
      if (lasting) mRefusedLogs.insert(name);
      GE_TRACE(kSource, lasting ? "Log \"%s\" refused: %s; the title goes on without it"
                                : "Log \"%s\" cannot be written: %s; tried again at its next message",
               path.c_str(), why);
    }
    return false;
  }
  const bool ok = appendText(fd, text, size);
  return ::close(fd) == 0 && ok;
}

bool LogManager::writeLog(const char* name, const char* format, ...) {
  char folder[256];
  // Without a player folder there is nowhere to write: the message is dropped.
  if (!name || !sys::getProfilePath(folder, sizeof(folder))) return false;
  if (std::strlen(folder) + std::strlen(name) >= 256) return false;

  if (mCreatedLogs.find(name) == mCreatedLogs.end()) {
    if (!createLog(folder, name)) return false;
    mCreatedLogs.insert(name);
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (len < 0) len = 0;
  if (len > 1023) len = 1023;
  return appendLog(folder, name, message, (std::size_t)len);
}

bool LogManager::createLog(const char* folder, const char* name) {
  const std::string path = std::string(folder) + name;
  static const char kHead[] =
      "\n--------------------------------------end-----------------------------------------\r\n";
  static const char kTail[] =
      "--------------------------------------end------------------------------------------\r\n\r\n\r\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char buf[512];
  std::string banner(kHead, sizeof(kHead) - 1);
  int n = std::snprintf(buf, sizeof(buf), "FILE NAME: %s\r\n", path.c_str());
  if (n > 0) banner.append(buf, std::min<std::size_t>((std::size_t)n, sizeof(buf) - 1));
  n = std::snprintf(buf, sizeof(buf), "create time: %d(h):%d(m):%d(s)  date: %d(d)-%d(m)-%d(y)\n", local.tm_hour,
                    local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  if (n > 0) banner.append(buf, std::min<std::size_t>((std::size_t)n, sizeof(buf) - 1));
  banner.append(kTail, sizeof(kTail) - 1);
  return appendLog(folder, name, banner.data(), banner.size());
}
