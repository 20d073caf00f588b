/*
 * Builds one-line usage records and appends them to the current player's log file. An event type's
 * constructor sets the kind and adds its fields as key and finished text; nothing is written until
 * the record is given to Append. That has the record describe itself, puts the time and the log's
 * name in front and passes the line to the player log. Text is quoted and escaped as it is added
 * and numbers are left bare, so Describe only has to join the pieces.
 */
#include "deviceplatform/LogFile.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/PlayerLog.h"
#include "deviceplatform/SystemData.h"

#include <string>

CLogData::CLogData(const char* kind) : mKind(kind ? kind : "") {}
CLogData::~CLogData() = default;
DP_DEFINE_PLATFORM_ALLOCATED(CLogData)

void CLogData::AddText(const char* key, const char* text) {
  // A null text is stored as a bare null, which a reader of the log can tell from the quoted
  // "null" of a real string.
  if (!text) {
    mFields.emplace_back(key, "null");
    return;
  }
  std::string quoted = "\"";
  for (const char* c = text; *c; ++c) {
    // Quotes and backslashes gain a backslash, and a newline becomes a backslash and an n, so that
    // it cannot split the record over two lines: a"b is stored as "a\"b".
    if (*c == '"' || *c == '\\') quoted += '\\';
    if (*c == '\n') quoted += "\\n";
    else quoted += *c;
  }
  mFields.emplace_back(key, quoted + "\"");
}

void CLogData::AddNumber(const char* key, long long value) { mFields.emplace_back(key, std::to_string(value)); }
void CLogData::AddUnsigned(const char* key, unsigned long long value) {
  mFields.emplace_back(key, std::to_string(value));
}

// Fields follow the kind in the order they were added, and a repeated key appears twice. A
// CLevelUp for 3 gives LevelUp newLevel="3".
std::string CLogData::Describe() const {
  std::string line = mKind;
  for (const auto& f : mFields) line += " " + f.first + "=" + f.second;
  return line;
}

CLogFile* CLogFile::Instance() {
  static CLogFile title("title");
  return &title;
}

CLogFile::CLogFile(const std::string& name) : mName(name) {}

// Worked out again for each line, so the log follows a change of player. The file name is joined
// on without a separator, so the folder must already end in a slash.
std::string CLogFile::Path() {
  CSystemData* system = CSystemData::Instance();
  return system->GetLocalDataPath(system->GetCurrentPlayerID(), "").raw() + "UsageLog.txt";
}

bool CLogFile::Append(CLogData& data) {
  // Kept by the player's log room: appended in place to the file of the
  // current player, kept open and bounded. A line lost to a crash is
  // acceptable, so plain appends.
  const std::string path = Path();
  const unsigned long long ms = host::Session::get().nowUsecs() / 1000;
  // At 1500000 microseconds, a CGameExit given to the log from Instance becomes "1500 title
  // GameExit" and a newline.
  const std::string line = std::to_string(ms) + " " + mName + " " + data.Describe() + "\n";
  const host::playerlog::Outcome out = host::playerlog::append(path, line.data(), line.size());
  // A log refused (a pipe, a link or a file with other links in
  // its place) is named once a run, not on every line it drops; one that
  // cannot be opened yet is tried again at its next line, named once.
  if (!out.written && out.first)
    host::Session::get().debugOut(0, 1, "Usage log \"" + path + "\" " + host::playerlog::said(out));
  // False means that this line was not written; Append itself does not keep it for another try.
  return out.written;
}

namespace LogData {
namespace Corvid {

CTitleStart::CTitleStart(unsigned long productId, const char* partNumber, const char* packageVersion,
                         unsigned char flag)
    : CLogData("TitleStart") {
  AddUnsigned("productId", productId);
  AddText("partNumber", partNumber);
  AddText("packageVersion", packageVersion);
  AddUnsigned("flag", flag);
}
// The byte widens to an unsigned number, so a reason of 65 is logged as 65 and not as a letter.
CTitleExit::CTitleExit(unsigned char reason) : CLogData("TitleExit") { AddUnsigned("reason", reason); }
CGameStart::CGameStart(const char* id) : CLogData("GameStart") { AddText("id", id); }
CGameExit::CGameExit() : CLogData("GameExit") {}
CGameAreaStart::CGameAreaStart(const char* id) : CLogData("GameAreaStart") { AddText("id", id); }
CGameAreaExit::CGameAreaExit() : CLogData("GameAreaExit") {}
CActivityStart::CActivityStart(const char* activity, const char* mode, const char* level)
    : CLogData("ActivityStart") {
  AddText("activity", activity);
  AddText("mode", mode);
  AddText("level", level);
}
CActivityExit::CActivityExit(long score, unsigned char reason) : CLogData("ActivityExit") {
  // Added as a signed number, so a score below zero keeps its minus sign.
  AddNumber("score", score);
  AddUnsigned("reason", reason);
}
CCyoStart::CCyoStart(const char* id, const char* sublevel) : CLogData("CyoStart") {
  AddText("id", id);
  AddText("sublevel", sublevel);
}
CCyoExit::CCyoExit(const char* id, const char* sublevel) : CLogData("CyoExit") {
  AddText("id", id);
  AddText("sublevel", sublevel);
}
CLevelUp::CLevelUp(const char* newLevel) : CLogData("LevelUp") { AddText("newLevel", newLevel); }
CLevelDown::CLevelDown(const char* newLevel) : CLogData("LevelDown") { AddText("newLevel", newLevel); }
CTutorialStart::CTutorialStart(const char* id) : CLogData("TutorialStart") { AddText("id", id); }
CTutorialExit::CTutorialExit() : CLogData("TutorialExit") {}
CAchievementEarned::CAchievementEarned(unsigned short id) : CLogData("AchievementEarned") { AddUnsigned("id", id); }
CHintRequest::CHintRequest(unsigned long questionID, const char* params) : CLogData("HintRequest") {
  AddUnsigned("questionID", questionID);
  AddText("params", params);
}

// Defines the constructor of one untimed answer type. These types differ here only in name and
// kind, so a field added to the macro reaches all of them, but the timed macro below needs the
// same change separately.
#define DP_ANSWER(Name, Kind)                                                               \
  Name::Name(unsigned long questionID, const char* params, const char* answer) : CLogData(Kind) { \
    AddUnsigned("questionID", questionID);                                                  \
    AddText("params", params);                                                              \
    AddText("answer", answer);                                                              \
  }
#define DP_TIMED_ANSWER(Name, Kind)                                                        \
  Name::Name(unsigned long questionID, const char* params, const char* answer, std::uint32_t time) \
      : CLogData(Kind) {                                                                    \
    AddUnsigned("questionID", questionID);                                                  \
    AddText("params", params);                                                              \
    AddText("answer", answer);                                                              \
    AddUnsigned("time", time);                                                              \
  }
// The quoted kind is the word written to the log, so renaming a class leaves the records as they
// were, while editing the string changes what a reader of the log has to look for.
DP_ANSWER(CCorrectAnswer, "CorrectAnswer")
DP_ANSWER(CWrongAnswer, "WrongAnswer")
DP_ANSWER(CSemiCorrectAnswer, "SemiCorrectAnswer")
DP_TIMED_ANSWER(CCorrectAnswerTimed, "CorrectAnswerTimed")
DP_TIMED_ANSWER(CWrongAnswerTimed, "WrongAnswerTimed")
DP_TIMED_ANSWER(CSemiCorrectAnswerTimed, "SemiCorrectAnswerTimed")
#undef DP_ANSWER
#undef DP_TIMED_ANSWER

}  // namespace Corvid
}  // namespace LogData
