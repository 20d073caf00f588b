#include "GEBase/Log.h"

#include "GEBase/File.h"
#include "GEBase/System.h"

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

// Logs are appended in place: a line cut short by a kill loses nothing that
// matters, where a safe write would copy the whole log for every line.
bool appendText(const char* path, const char* text, std::size_t size) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    text += n;
    size -= (std::size_t)n;
  }
  return ::close(fd) == 0 && ok;
}

// A log that would outgrow its bound keeps its newest part, from the start of
// a line; the shortened log replaces the old one whole.
void boundLog(const char* path, std::size_t adding) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((std::uint64_t)st.st_size + adding <= LogManager::kMaxLogBytes) return;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string kept(LogManager::kKeptLogBytes, '\0');
  const ssize_t n = ::pread(fd, &kept[0], kept.size(), st.st_size - (off_t)kept.size());
  ::close(fd);
  if (n < 0) return;
  kept.resize((std::size_t)n);
  const std::size_t line = kept.find('\n');
  kept.erase(0, line == std::string::npos ? kept.size() : line + 1);
  File f;
  if (!f.open(path, "wb")) return;
  if (!kept.empty()) f.write(kept.data(), 1, (unsigned)kept.size());
  f.close();
}

}  // namespace

bool LogManager::writeLog(const char* name, const char* format, ...) {
  char folder[256];
  // Without a player folder there is nowhere to write: the message is dropped.
  if (!name || !sys::getProfilePath(folder, sizeof(folder))) return false;
  char path[256];
  int n = std::snprintf(path, sizeof(path), "%s%s", folder, name);
  if (n < 0 || n >= (int)sizeof(path)) return false;

  if (mCreatedLogs.find(name) == mCreatedLogs.end()) {
    if (!createLog(path)) return false;
    mCreatedLogs.insert(name);
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (len < 0) len = 0;
  if (len > 1023) len = 1023;
  boundLog(path, (std::size_t)len);
  return appendText(path, message, (std::size_t)len);
}

bool LogManager::createLog(const char* path) {
  static const char kHead[] =
      "\n--------------------------------------end-----------------------------------------\r\n";
  static const char kTail[] =
      "--------------------------------------end------------------------------------------\r\n\r\n\r\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char buf[512];
  std::string banner(kHead, sizeof(kHead) - 1);
  int n = std::snprintf(buf, sizeof(buf), "FILE NAME: %s\r\n", path);
  if (n > 0) banner.append(buf, std::min<std::size_t>((std::size_t)n, sizeof(buf) - 1));
  n = std::snprintf(buf, sizeof(buf), "create time: %d(h):%d(m):%d(s)  date: %d(d)-%d(m)-%d(y)\n", local.tm_hour,
                    local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  if (n > 0) banner.append(buf, std::min<std::size_t>((std::size_t)n, sizeof(buf) - 1));
  banner.append(kTail, sizeof(kTail) - 1);
  boundLog(path, banner.size());
  return appendText(path, banner.data(), banner.size());
}
