#pragma once
#include "deviceplatform/Export.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One usage-log record: its kind and its fields in order. On the host a
// record becomes one readable line:
//   <ms on the host clock> <log> <Kind> key=value key="text" ...
class DP_API CLogData {
public:
  DP_PLATFORM_ALLOCATED
  explicit CLogData(const char* kind);
  virtual ~CLogData();
  // "Kind key=value ...": text in double quotes (\" \\ \n escaped), null as null.
  std::string Describe() const;

protected:
  void AddText(const char* key, const char* text);
  void AddNumber(const char* key, long long value);
  void AddUnsigned(const char* key, unsigned long long value);

private:
  std::string mKind;
  std::vector<std::pair<std::string, std::string>> mFields;
};

// A platform usage log. Both logs a title writes (the title's own and the
// application manager's) append to "UsageLog.txt" in the current player's
// folder, each line naming its log, so the order of all events can be read.
// The file is kept by the player's log room (deviceplatform/PlayerLog.h):
// kept open, bounded, and refused when it is no log of the player's.
class DP_API CLogFile {
public:
  // The title's log ("title").
  static CLogFile* Instance();
  explicit CLogFile(const std::string& name);
  bool Append(CLogData& data);
  const std::string& Name() const { return mName; }
  // The file of the current player.
  static std::string Path();

private:
  std::string mName;
};

namespace LogData {
namespace Corvid {

#define DP_LOG_RECORD(Name, ...)          \
  class DP_API Name : public CLogData {   \
  public:                                 \
    Name(__VA_ARGS__);                    \
  };

DP_LOG_RECORD(CTitleStart, unsigned long productId, const char* partNumber, const char* packageVersion,
              unsigned char flag)
DP_LOG_RECORD(CTitleExit, unsigned char reason)
DP_LOG_RECORD(CGameStart, const char* id)
DP_LOG_RECORD(CGameExit)
DP_LOG_RECORD(CGameAreaStart, const char* id)
DP_LOG_RECORD(CGameAreaExit)
DP_LOG_RECORD(CActivityStart, const char* activity, const char* mode, const char* level)
DP_LOG_RECORD(CActivityExit, long score, unsigned char reason)
DP_LOG_RECORD(CCyoStart, const char* id, const char* sublevel)
DP_LOG_RECORD(CCyoExit, const char* id, const char* sublevel)
DP_LOG_RECORD(CLevelUp, const char* newLevel)
DP_LOG_RECORD(CLevelDown, const char* newLevel)
DP_LOG_RECORD(CTutorialStart, const char* id)
DP_LOG_RECORD(CTutorialExit)
DP_LOG_RECORD(CAchievementEarned, unsigned short id)
DP_LOG_RECORD(CHintRequest, unsigned long questionID, const char* params)
DP_LOG_RECORD(CCorrectAnswer, unsigned long questionID, const char* params, const char* answer)
DP_LOG_RECORD(CWrongAnswer, unsigned long questionID, const char* params, const char* answer)
DP_LOG_RECORD(CSemiCorrectAnswer, unsigned long questionID, const char* params, const char* answer)
// Times are milliseconds, 32 bits wide.
DP_LOG_RECORD(CCorrectAnswerTimed, unsigned long questionID, const char* params, const char* answer,
              std::uint32_t time)
DP_LOG_RECORD(CWrongAnswerTimed, unsigned long questionID, const char* params, const char* answer,
              std::uint32_t time)
DP_LOG_RECORD(CSemiCorrectAnswerTimed, unsigned long questionID, const char* params, const char* answer,
              std::uint32_t time)

#undef DP_LOG_RECORD

}  // namespace Corvid
}  // namespace LogData
