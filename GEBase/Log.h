#pragma once
// Plain-text log files in the player's data folder. The first message of a
// run under a given log name is preceded by a banner. Names are compared by
// pointer identity: callers pass string constants. Messages are appended in
// place (not through the safe-write copy) and each log is bounded in size.
// Every log is opened through the door beneath the player's folder: a pipe
// or a link leading out at a log's name is refused for the run, named once;
// a log that cannot be opened otherwise is tried again at its next message.
#include "GEBase/Singleton.h"

#include <cstddef>
#include <set>

class LogManager : public Singleton<LogManager, Tag_Singleton_Auto> {
public:
  // A log never grows past kMaxLogBytes: before it would, it is cut to about
  // its newest kKeptLogBytes, from the start of a line.
  static constexpr unsigned long kMaxLogBytes = 1ul << 20;
  static constexpr unsigned long kKeptLogBytes = kMaxLogBytes / 2;

  bool writeLog(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Starts the log `name` in `folder` (the player's, ending in '/') with its
  // banner.
  bool createLog(const char* folder, const char* name);

private:
  bool appendLog(const char* folder, const char* name, const char* text, std::size_t size);

  std::set<const char*> mCreatedLogs;
  // Logs the door refused for good (a pipe, a device or a link leading out
  // at the name): left alone for the rest of the run.
  std::set<const char*> mRefusedLogs;
  // Logs whose failure has been named (once a run each).
  std::set<const char*> mToldLogs;
};
