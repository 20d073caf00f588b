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

// The log named `name` in the player's folder, opened through the door for
// appending: made when missing, never blocking, a regular file only, no link
// followed out of the folder. -1 with `why` when the file or its folder is
// refused.
int openLog(const char* folder, const char* name, host::door::Why* why) {
  std::string path(folder);
  path += name;
  std::string leaf;
  const host::door::Folder dir = host::door::openFolderOf(path.c_str(), leaf, why);
  if (!dir.opened()) return -1;
  return host::door::createBeneath(dir, leaf.c_str(), O_RDWR | O_APPEND | O_CREAT, 0666, why);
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

LogManager::~LogManager() {
  for (const auto& log : mOpenLogs) ::close(log.second);
}

int LogManager::keptLog(const std::string& path, const char* folder, const char* name, host::door::Why* why) {
  const auto it = mOpenLogs.find(path);
  if (it != mOpenLogs.end()) {
    // A log removed under the title is made again, as a new one would be.
    struct stat st;
    if (::fstat(it->second, &st) == 0 && st.st_nlink > 0) return it->second;
    dropLog(path);
  }
  const int fd = openLog(folder, name, why);
  if (fd < 0) return -1;
  if (mOpenLogs.size() >= kLogsKeptOpen) dropLog(mOpenLogs.begin()->first);
  mOpenLogs.emplace(path, fd);
  return fd;
}

void LogManager::dropLog(const std::string& path) {
  const auto it = mOpenLogs.find(path);
  if (it == mOpenLogs.end()) return;
  ::close(it->second);
  mOpenLogs.erase(it);
}

bool LogManager::appendLog(const char* folder, const char* name, const char* text, std::size_t size) {
  if (mRefusedLogs.count(name)) return false;
  std::string path(folder);
  path += name;
  host::door::Why why;
  int fd = keptLog(path, folder, name, &why);
  if (fd >= 0 && !boundLog(fd, path.c_str(), size)) {
    dropLog(path);
    fd = keptLog(path, folder, name, &why);
  }
  if (fd < 0) {
    // A log that cannot be kept is named once; the title goes on without it.
    // A file refused in the log's place (a pipe, a link leading out) is left
    // alone for the run; any other failure is tried again at the next line.
    using host::door::Refusal;
    const Refusal kind = why.kind();
    const bool forGood = kind == Refusal::NotRegular || kind == Refusal::LeadsOut || kind == Refusal::Loop;
    if (forGood && mRefusedLogs.size() < 64) mRefusedLogs.insert(name);
    if (mNamedFailures.size() < 64 && mNamedFailures.insert(path).second)
      GE_TRACE(kSource, forGood ? "Log \"%s\" refused: %s; the title goes on without it"
                                : "Log \"%s\" cannot be written: %s; tried again at its next message",
               path.c_str(), why.words());
    return false;
  }
  return appendText(fd, text, size);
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
