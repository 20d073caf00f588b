#pragma once
// Plain-text log files in the player's data folder. The first message of a
// run under a given log name is preceded by a banner. Names are compared by
// pointer identity: callers pass string constants. Messages are appended in
// place (not through the safe-write copy) by the player's log room
// (deviceplatform/PlayerLog.h), which keeps each log open and bounded in
// size, and knows a log by its path: a pipe, a link leading out or a file
// with other links at a log's name is refused for the run, named once; a log
// that cannot be opened otherwise is tried again at its next message, named
// once, in the room's words (host::playerlog::said). The player's folder may be of any length the door takes.
#include "GEBase/Singleton.h"

#include "deviceplatform/PlayerLog.h"

#include <cstddef>
#include <set>
#include <string>

class LogManager : public Singleton<LogManager, Tag_Singleton_Auto> {
public:
  // A log never grows past kMaxLogBytes: before it would, it is cut to about
  // its newest kKeptLogBytes, from the start of a line.
  static constexpr unsigned long kMaxLogBytes = host::playerlog::kMaxBytes;
  static constexpr unsigned long kKeptLogBytes = host::playerlog::kKeptBytes;

  bool writeLog(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Starts the log at `path` (the player's folder and the log's name) with
  // its banner.
  bool createLog(const char* path);

  LogManager() = default;
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

private:
  bool appendLog(const std::string& path, const char* text, std::size_t size);

  std::set<const char*> mCreatedLogs;
};
