/*
 * Turns each usage event into a record, appends it to one of two logs and echoes it to standard
 * output. The open flags inherited from Logging steer the nested events: a start is dropped unless
 * the levels it checks are open, and an exit does nothing when its own level is closed. Starting a
 * title, game, area or activity that is already open closes the old one first, and closing a
 * title, game or area first closes what is open inside it down to the activity. Level, tutorial,
 * hint and answer events check no flag, so they are recorded even with no title open.
 */
#include "GeneralLibrary/UsageLog/TnLogging.h"

#include "deviceplatform/AppManager.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/MetaInfo.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"

#include <cstdio>
#include <string>

using namespace LogData::Corvid;

namespace {

void toTitleLog(CLogData& record) { CLogFile::Instance()->Append(record); }
void toAppLog(CLogData& record) { CAppManager::Instance()->GetLogFile()->Append(record); }

// Builds one echo line from text pieces and numbers.
struct Echo {
  std::string line;
  Echo& operator<<(const char* text) {
    // Appending a null pointer to a std::string is undefined, so a null text is spelled out
    // instead.
    line += text ? text : "(null)";
    return *this;
  }
  Echo& operator<<(long long n) {
    line += std::to_string(n);
    return *this;
  }
  // The line is written when the object dies: for an unnamed Echo() at the end of its statement,
  // for a named one at the end of its scope. The pieces thus reach the output in one write, and
  // the flush keeps them from waiting in the buffer.
  ~Echo() {
    line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
};

// Indexed by AnswerType, so the order must follow the enum's values 0 to 5.
const char* const kAnswerNames[] = {"CorrectAnswer",      "CorrectAnswerTimed",  "WrongAnswer",
                                    "WrongAnswerTimed",   "SemiCorrectAnswer",   "SemiCorrectAnswerTimed"};

}  // namespace

void TnLogging::logTitleStart() {
  if (mTitleOpen) logTitleExit(eTitleExit_Interrupted);
  Qrm::CMetaInfo meta(CSystemData::Instance()->GetCurrentTitlePath());
  // By now a title left open has been closed, so on this return no title is open and later game
  // and activity starts are dropped.
  if (!meta.IsValid()) return;
  std::string partNumber = meta.GetPartNumber().raw();
  std::string packageVersion = meta.GetPackageVersion().raw();
  CTitleStart record(meta.GetProductId(), partNumber.c_str(), packageVersion.c_str(), 1);
  toTitleLog(record);
  mTitleOpen = true;
  Echo() << "TitleStart";
}

void TnLogging::logTitleExit(TitleExitReason reason) {
  if (!mTitleOpen) return;
  // An activity needs only an open title, so one may be open with no game; logGameExit would then
  // return early and leave it open. Inner levels go first so that their exit records precede the
  // outer one.
  if (mActivityOpen) logActivityExit(0, eActivityExit_Superseded);
  if (mGameAreaOpen) logGameAreaExit();
  if (mGameOpen) logGameExit();
  // The record takes the low byte only, while the echo shows the whole number: a caller's own
  // reason 259 is recorded as 3 and echoed as 259.
  CTitleExit record((unsigned char)reason);
  toTitleLog(record);
  mTitleOpen = false;
  Echo() << "TitleExit reason: " << (long long)reason;
}

void TnLogging::logGameStart(const char* id) {
  if (!mTitleOpen) return;
  if (mGameOpen) logGameExit();
  CGameStart record(id);
  toTitleLog(record);
  mGameOpen = true;
  Echo() << "\tGameStart id: " << id;
}

void TnLogging::logGameExit() {
  if (!mGameOpen) return;
  if (mActivityOpen) logActivityExit(0, eActivityExit_Superseded);
  if (mGameAreaOpen) logGameAreaExit();
  CGameExit record;
  toTitleLog(record);
  mGameOpen = false;
  Echo() << "\tGameExit";
}

void TnLogging::logGameAreaStart(const char* id) {
  if (!mTitleOpen || !mGameOpen) return;
  if (mGameAreaOpen) logGameAreaExit();
  CGameAreaStart record(id);
  toTitleLog(record);
  mGameAreaOpen = true;
  Echo() << "\t\tGameAreaStart id: " << id;
}

void TnLogging::logGameAreaExit() {
  if (!mGameAreaOpen) return;
  // Closes whichever activity is open, including one begun before this area, since starting an
  // area leaves a running activity alone.
  if (mActivityOpen) logActivityExit(0, eActivityExit_Superseded);
  CGameAreaExit record;
  toTitleLog(record);
  mGameAreaOpen = false;
  Echo() << "\t\tGameAreaExit";
}

void TnLogging::logActivityStart(const char* activity, const char* mode, const char* level) {
  if (!mTitleOpen) return;
  // The replaced activity gets score 0, as its real score is not known here.
  if (mActivityOpen) logActivityExit(0, eActivityExit_Superseded);
  CActivityStart record(activity, mode, level);
  toTitleLog(record);
  mActivityOpen = true;
  Echo() << "\t\t\tActivityStart activity: " << activity << " mode: " << mode << " level: " << level;
}

void TnLogging::logActivityExit(int score, ActivityExitReason reason) {
  if (!mActivityOpen) return;
  CActivityExit record(score, (unsigned char)reason);
  toTitleLog(record);
  mActivityOpen = false;
  Echo() << "\t\t\tActivityExit score: " << (long long)score << " reason: " << (long long)reason;
}

void TnLogging::logCyoStart(const char* id, const char* sublevel) {
  // Stricter than logActivityStart: an activity running outside a game area gets no Cyo records.
  if (!mTitleOpen || !mGameOpen || !mGameAreaOpen || !mActivityOpen) return;
  CCyoStart record(id, sublevel);
  toAppLog(record);
  mCyoOpen = true;
  Echo() << "\t\t\t\tCyoStart id: " << id << " sublevel: " << sublevel;
}

void TnLogging::logCyoExit(const char* id, const char* sublevel) {
  if (!mCyoOpen) return;
  CCyoExit record(id, sublevel);
  toAppLog(record);
  mCyoOpen = false;
  Echo() << "\t\t\t\tCyoExit id: " << id << " sublevel: " << sublevel;
}

void TnLogging::logLevelUp(const char* newLevel) {
  CLevelUp record(newLevel);
  toAppLog(record);
  Echo() << "\t\t\t\tLevelUp newLevel: " << newLevel;
}

void TnLogging::logLevelDown(const char* newLevel) {
  CLevelDown record(newLevel);
  toAppLog(record);
  Echo() << "\t\t\t\tLevelDown newLevel: " << newLevel;
}

void TnLogging::logTutorialStart(const char* id) {
  CTutorialStart record(id);
  toAppLog(record);
  Echo() << "\t\t\t\tTutorialStart id: " << id;
}

void TnLogging::logTutorialExit() {
  CTutorialExit record;
  toAppLog(record);
  Echo() << "\t\t\t\tTutorialExit";
}

void TnLogging::logAchievementEarned(unsigned short id, bool toProfile) {
  if (!mTitleOpen) return;
  if (toProfile) {
    // Badges for the profile go to the player, not to the log.
    Qrm::CPlayerProfile profile(CSystemData::Instance()->GetCurrentPlayerID());
    profile.AddBadge(id);
    // The badge is added to a local profile object, so it is saved before that object goes out of
    // scope.
    profile.Save();
  } else {
    CAchievementEarned record(id);
    toAppLog(record);
  }
  Echo() << "\tAchievementEarned id: " << (long long)id;
}

void TnLogging::logHintRequest(int questionID, const char* params) {
  CHintRequest record((unsigned long)questionID, params);
  toAppLog(record);
  Echo() << "\t\t\t\tHintRequest questionID: " << (long long)questionID << " params: " << params;
}

void TnLogging::logQuestion(AnswerType type, int questionID, const char* params, const char* answer, int time) {
  unsigned long id = (unsigned long)questionID;
  // Times keep all 32 bits.
  std::uint32_t ms = (std::uint32_t)time;
  switch (type) {
    case eAnswer_Correct: { CCorrectAnswer r(id, params, answer); toAppLog(r); break; }
    case eAnswer_CorrectTimed: { CCorrectAnswerTimed r(id, params, answer, ms); toAppLog(r); break; }
    case eAnswer_Wrong: { CWrongAnswer r(id, params, answer); toAppLog(r); break; }
    case eAnswer_WrongTimed: { CWrongAnswerTimed r(id, params, answer, ms); toAppLog(r); break; }
    case eAnswer_SemiCorrect: { CSemiCorrectAnswer r(id, params, answer); toAppLog(r); break; }
    case eAnswer_SemiCorrectTimed: { CSemiCorrectAnswerTimed r(id, params, answer, ms); toAppLog(r); break; }
    // An unknown type leaves before the echo, which keeps the index into kAnswerNames within
    // range.
    default: return;
  }
  // Named so that the time can be added conditionally and still land on the same line. Type 3, for
  // example, echoes WrongAnswerTimed with a time at the end; type 2 echoes WrongAnswer without
  // one.
  Echo echo;
  echo << "\t\t\t\t" << kAnswerNames[type] << " questionID: " << (long long)questionID << " params: " << params
       << " answer: " << answer;
  if (type == eAnswer_CorrectTimed || type == eAnswer_WrongTimed || type == eAnswer_SemiCorrectTimed)
    echo << " time: " << (long long)time;
}
