/*
 * Plain functions over three sources: the book's reading services, the device's system data and a
 * usage-log object owned here. Each record writer gets the log through logging(), which traces and
 * drops the record while the log is closed. Exit reasons and the activity score are set ahead of
 * time in file-level variables and go out with the matching exit record, so the setters must run
 * before it. ISCore_SaveAll gathers the book's progress into the player archive before writing it.
 */
#include "IStage/ISCore.h"

#include "DataBase/SpreadResource.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/UsageLog/TnLogging.h"
#include "IStage/ISReadingServices.h"

#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"

#include <cstdio>

namespace {

const char kSource[] = "IStage/ISCore";

// Owned here: made by ISCore_CreateLogging and freed by ISCore_DestroyLogging. Pointers handed out
// by ISCore_GetLogging are dead after that.
Logging* g_pBookLogging = nullptr;
TitleExitReason g_BookLogTitleExitReason = (TitleExitReason)0;
// The starting value 1 is the same one ISCore_LogActivityExit puts back, so an activity that sets
// no reason is logged with 1.
ActivityExitReason g_BookActivityExitReason = (ActivityExitReason)1;
int g_BookActivityScore = 0;

// Player 3 is never saved.
constexpr tPlayerID kUnsavedPlayer = 3;

// The services are fetched anew on each call, so installing or removing the book takes effect at
// once.
int spreadIndex() {
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  return book ? book->GetCurrentSpreadIndex() : 0;
}
int pageIndex() {
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  return book ? book->GetCurrentPageIndex() : 0;
}

// The usage-log object, or null with a trace naming the record dropped.
Logging* logging(const char* record) {
  if (!g_pBookLogging) GE_TRACE(kSource, "usage log not open: %s not written\n", record);
  return g_pBookLogging;
}

// Without the book's services the check is dropped silently.
void checkBadge(int type, const char* argument) {
  if (IStage::ISReadingServices* book = IStage::ISGetReadingServices()) book->CheckBadge(type, argument);
}

}  // namespace

int ISCore_GetSpreadIndex() { return spreadIndex(); }

int ISCore_GetPageId() { return pageIndex() + 1; }

std::string ISCore_GetSpreadPageString() {
  char buffer[1024];
  // Spread 4 with page index 1 gives "4_2": the spread counts from 0, the page from 1. Without a
  // book the result is "0_1". Recording names are built on this string, so changing its form would
  // lose track of recordings already made.
  std::snprintf(buffer, sizeof buffer, "%d_%d", spreadIndex(), ISCore_GetPageId());
  return buffer;
}

std::string ISCore_GetAudioNameBySpread() { return ISCore_GetSpreadPageString() + ".wav"; }

void ISCore_AchievementCheckAccessStory() {
  char argument[16] = {};
  // The longest int takes 11 characters, so 16 bytes hold it with its terminator.
  std::snprintf(argument, sizeof argument, "%d", spreadIndex());
  checkBadge(3, argument);
}

void ISCore_AchievementCheckTUVI() {
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  // The null test must come first, as the read mode is asked of the same pointer.
  if (!book || book->GetReadMode() != 2) return;
  char argument[16] = {};
  // The badge argument joins its numbers with a dash, "4-2", unlike the underscore in
  // ISCore_GetSpreadPageString.
  std::snprintf(argument, sizeof argument, "%d-%d", spreadIndex(), ISCore_GetPageId());
  book->CheckBadge(1, argument);
  book->CheckBadge(18, argument);
}

tPlayerID ISCore_GetPlayerId() { return (tPlayerID)CSystemData::Instance()->GetCurrentPlayerID(); }

int ISCore_GetPlayerProfileGrade() {
  Qrm::CPlayerProfile profile((int)ISCore_GetPlayerId());
  return profile.GetGrade();
}

std::string ISCore_GetAudioPathByPlatform() {
  CSystemData* system = CSystemData::Instance();
  // The package id keeps the recordings of different titles apart within one player's data.
  const Glib::ustring sub = system->GetCurrentGamePackageID() + "/" + "RecordAudios" + "/";
  return system->GetLocalDataPath((int)ISCore_GetPlayerId(), sub).raw();
}

std::string ISCore_GetGlobalBookArchivePathWithName() {
  std::string folder = CSystemData::Instance()->GetLocalDataPath((int)ISCore_GetPlayerId(), "BookApp").raw();
  // The slash is added only when the path lacks one, so both forms of folder path give a single
  // separator before the file name.
  if (folder.empty() || folder.back() != '/') folder += "/";
  return folder + "GlobalBook.dat";
}

void ISCore_CreateLogging() {
  // A second call keeps the open log and its pending exit reason.
  if (g_pBookLogging) return;
  g_pBookLogging = new TnLogging();
  // Opening the log overwrites the title exit reason, so a reason set before this call is lost.
  g_BookLogTitleExitReason = (TitleExitReason)1;
}

void ISCore_OnTitleExitReason(int reason) { ISCore_LogSetTitleExitReason((TitleExitReason)reason); }

void ISCore_DestroyLogging() {
  delete g_pBookLogging;
  // Cleared so that later records are dropped by logging() and the log can be created again.
  g_pBookLogging = nullptr;
}

Logging* ISCore_GetLogging() { return g_pBookLogging; }

void ISCore_LogTitleStart() {
  if (Logging* log = logging("TitleStart")) log->logTitleStart();
}

void ISCore_LogTitleExit() {
  // The reason is left as it is after writing, unlike the activity's, which is reset after each
  // exit.
  if (Logging* log = logging("TitleExit")) log->logTitleExit(g_BookLogTitleExitReason);
}

void ISCore_LogSetTitleExitReason(TitleExitReason reason) { g_BookLogTitleExitReason = reason; }

void ISCore_LogGameStart(const char* name) {
  if (Logging* log = logging("GameStart")) log->logGameStart(name);
}

void ISCore_LogGameExit() {
  if (Logging* log = logging("GameExit")) log->logGameExit();
}

void ISCore_LogGameAreaStart(const char* name) {
  if (Logging* log = logging("GameAreaStart")) log->logGameAreaStart(name);
}

void ISCore_LogGameAreaExit() {
  if (Logging* log = logging("GameAreaExit")) log->logGameAreaExit();
}

void ISCore_LogActivityStart(const char* activity, const char* mode, const char* level) {
  if (Logging* log = logging("ActivityStart")) log->logActivityStart(activity, mode, level);
}

void ISCore_LogSetActivityExitReason(ActivityExitReason reason) { g_BookActivityExitReason = reason; }

void ISCore_LogSetActivityExitScore(int score) { g_BookActivityScore = score; }

// The reset below runs even when the log is closed, so a score set during that time is dropped
// along with its record.
void ISCore_LogActivityExit() {
  if (Logging* log = logging("ActivityExit")) log->logActivityExit(g_BookActivityScore, g_BookActivityExitReason);
  // A reason or score set for one activity never leaks into the next.
  g_BookActivityExitReason = (ActivityExitReason)1;
  g_BookActivityScore = 0;
}

void ISCore_LogCyoStart(const char* id, const char* sublevel) {
  if (Logging* log = logging("CyoStart")) log->logCyoStart(id, sublevel);
}

void ISCore_LogCyoExit(const char* id, const char* sublevel) {
  if (Logging* log = logging("CyoExit")) log->logCyoExit(id, sublevel);
}

void ISCore_LogLevelUp(const char* level) {
  if (Logging* log = logging("LevelUp")) log->logLevelUp(level);
}

void ISCore_LogLevelDown(const char* level) {
  if (Logging* log = logging("LevelDown")) log->logLevelDown(level);
}

void ISCore_LogTutorialStart(const char* name) {
  if (Logging* log = logging("TutorialStart")) log->logTutorialStart(name);
}

void ISCore_LogTutorialExit() {
  if (Logging* log = logging("TutorialExit")) log->logTutorialExit();
}

void ISCore_LogAchievementEarned(unsigned short id, bool shown) {
  if (Logging* log = logging("AchievementEarned")) log->logAchievementEarned(id, shown);
}

void ISCore_LogHintRequest(int questionId, const char* text) {
  if (Logging* log = logging("HintRequest")) log->logHintRequest(questionId, text);
}

void ISCore_LogQuestion(AnswerType type, int questionId, const char* params, const char* answer, int time) {
  // Only the semi-correct type is changed; every other answer type is logged as given.
  const AnswerType logged = type == eAnswer_SemiCorrect ? eAnswer_Wrong : type;
  if (Logging* log = logging("Question")) log->logQuestion(logged, questionId, params, answer, time);
}

int ISCore_SaveAll() {
  // Checked before anything else, so for this player neither the word database nor the archive is
  // touched.
  if (ISCore_GetPlayerId() == kUnsavedPlayer) return 0;
  IStage::ISPlayerArchive* archive = IStage::ISGetPlayerArchive();
  // Without an archive the function stops before the book's own database is saved too. The result
  // is 0 here as well, so callers cannot tell a skipped save from a finished one.
  if (!archive) {
    GE_TRACE(kSource, "no player archive: progress not saved\n");
    return 0;
  }
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  // A missing book does not stop the save: the position is then stored as spread 0, page index 0.
  if (book) {
    book->SavePlbDatabase();
    book->UpdateLevelingToArchive();
  }
  const PageResource* page = book ? book->GetCurrentPage() : nullptr;
  const bool flag = page ? page->m_savedFlag : false;
  // A null pointer says there is no current page, which differs from a page whose flag is false.
  // The pointer refers to a local, so it is valid only until this function returns.
  archive->StorePosition(spreadIndex(), pageIndex(), page ? &flag : nullptr);
  // Comes last so that the levelling and position handed over above are part of what is written.
  archive->Save();
  return 0;
}
