#pragma once
// Plain-text log files in the player's data folder. The first message of a
// run under a given log name is preceded by a banner. Names are compared by
// pointer identity: callers pass string constants. Messages are appended in
// place (not through the safe-write copy) and each log is bounded in size.
// Every log is opened through the door beneath the player's folder: a pipe
// or a link leading out at a log's name is refused for the run, named once;
// a log that cannot be opened otherwise is tried again at its next message,
// named once. A log is kept open from its first line to the end of the run
// (or until it is cut, or removed under it), not opened again for every line.
#include "GEBase/Singleton.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace host {
namespace door {
class Why;
}
}  // namespace host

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

  LogManager() = default;
  ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

private:
  bool appendLog(const char* folder, const char* name, const char* text, std::size_t size);
  // The log at `path` as kept open, opened when it is not; -1 with `why`.
  int keptLog(const std::string& path, const char* folder, const char* name, host::door::Why* why);
  void dropLog(const std::string& path);

  // The logs kept open, by path (a few: one for each log name and player).
  static constexpr std::size_t kLogsKeptOpen = 8;
  std::map<std::string, int> mOpenLogs;
  // Failures already named (a folder that cannot be opened, say): tried
  // again at the next line, named only once.
  std::set<std::string> mNamedFailures;

  std::set<const char*> mCreatedLogs;
  // Logs the door refused (a pipe, a link, another kind of file at the
  // name): named once, then left alone for the rest of the run.
  std::set<const char*> mRefusedLogs;
};
