#include "GEBase/Log.h"

#include "GEBase/System.h"
#include "GEBase/Trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

const char* const kSource = "GEBase/Log";

}  // namespace

bool LogManager::appendLog(const std::string& path, const char* text, std::size_t size) {
  const host::playerlog::Outcome out = host::playerlog::append(path, text, size);
  // A log that cannot be kept is named once; the title goes on without it.
  // A file refused in the log's place (a pipe, a link, a file
  // with other links) is left alone for the run; any other failure is tried
  // again at the next line.
  if (!out.written && out.first)
    GE_TRACE(kSource, "Log \"%s\" %s", path.c_str(), host::playerlog::said(out).c_str());
  return out.written;
}

bool LogManager::writeLog(const char* name, const char* format, ...) {
  std::string path;
  // Without a player folder there is nowhere to write: the message is dropped.
  if (!name || !sys::getProfilePath(path)) return false;
  path += name;

  if (mCreatedLogs.find(name) == mCreatedLogs.end()) {
    if (!createLog(path.c_str())) return false;
    mCreatedLogs.insert(name);
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (len < 0) len = 0;
  if (len > 1023) len = 1023;
  return appendLog(path, message, (std::size_t)len);
}

bool LogManager::createLog(const char* path) {
  if (!path) return false;
  static const char kHead[] =
      "\n--------------------------------------end-----------------------------------------\r\n";
  static const char kTail[] =
      "--------------------------------------end------------------------------------------\r\n\r\n\r\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::string banner(kHead, sizeof(kHead) - 1);
  banner += "FILE NAME: ";
  banner += path;
  banner += "\r\n";
  char buf[128];
  const int n = std::snprintf(buf, sizeof(buf), "create time: %d(h):%d(m):%d(s)  date: %d(d)-%d(m)-%d(y)\n",
                              local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1,
                              local.tm_year + 1900);
  if (n > 0) banner.append(buf, std::min<std::size_t>((std::size_t)n, sizeof(buf) - 1));
  banner.append(kTail, sizeof(kTail) - 1);
  return appendLog(path, banner.data(), banner.size());
}
