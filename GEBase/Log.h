#pragma once
// Plain-text log files in the player's data folder. The first message of a
// run under a given log name is preceded by a banner. Names are compared by
// pointer identity: callers pass string constants.
#include "GEBase/Singleton.h"

#include <set>

class LogManager : public Singleton<LogManager, Tag_Singleton_Auto> {
public:
  bool writeLog(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool createLog(const char* path);

private:
  std::set<const char*> mCreatedLogs;
};
