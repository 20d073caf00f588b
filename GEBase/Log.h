#pragma once
// Plain-text log files in the player's data folder. The first message of a
// run under a given log name is preceded by a banner. Names are compared by
// pointer identity: callers pass string constants. Messages are appended in
// place (not through the safe-write copy) and each log is bounded in size.
#include "GEBase/Singleton.h"

#include <set>

class LogManager : public Singleton<LogManager, Tag_Singleton_Auto> {
public:
  // A log never grows past kMaxLogBytes: before it would, it is cut to about
  // its newest kKeptLogBytes, from the start of a line.
  static constexpr unsigned long kMaxLogBytes = 1ul << 20;
  static constexpr unsigned long kKeptLogBytes = kMaxLogBytes / 2;

  bool writeLog(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool createLog(const char* path);

private:
  std::set<const char*> mCreatedLogs;
};
