#include "GEBase/Log.h"

#include "GEBase/File.h"
#include "GEBase/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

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
  File f;
  if (!f.open(path, "a")) return false;
  char message[1024];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (len < 0) len = 0;
  if (len > 1023) len = 1023;
  if (len) f.write(message, 1, (unsigned)len);
  f.close();
  return true;
}

bool LogManager::createLog(const char* path) {
  File f;
  if (!f.open(path, "a")) return false;
  static const char kHead[] =
      "\n--------------------------------------end-----------------------------------------\r\n";
  static const char kTail[] =
      "--------------------------------------end------------------------------------------\r\n\r\n\r\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char buf[512];
  f.write(kHead, 1, sizeof(kHead) - 1);
  int n = std::snprintf(buf, sizeof(buf), "FILE NAME: %s\r\n", path);
  f.write(buf, 1, (unsigned)n);
  n = std::snprintf(buf, sizeof(buf), "create time: %d(h):%d(m):%d(s)  date: %d(d)-%d(m)-%d(y)\n", local.tm_hour,
                    local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  f.write(buf, 1, (unsigned)n);
  f.write(kTail, 1, sizeof(kTail) - 1);
  f.close();
  return true;
}
