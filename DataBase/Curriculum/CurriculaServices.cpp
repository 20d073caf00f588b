#include "DataBase/Curriculum/CurriculaServices.h"

#include "GeneralLibrary/UsageLog/Logging.h"

namespace {
ICurriculaEngine* gEngine = nullptr;
ICurriculaUsageLog* gUsageLog = nullptr;
}  // namespace

void UsageLogThroughLogging::LogActivityStart(const std::string& code, const std::string& mode,
                                              const std::string& levelName) {
  mLog.logActivityStart(code.c_str(), mode.c_str(), levelName.c_str());
}

void UsageLogThroughLogging::LogQuestion(int answerType, int questionId, const std::string& params,
                                         const std::string& answer, int time) {
  // A half-right answer is logged as a wrong one.
  if (answerType == eAnswer_SemiCorrect) answerType = eAnswer_Wrong;
  mLog.logQuestion(static_cast<AnswerType>(answerType), questionId, params.c_str(), answer.c_str(), time);
}

void UsageLogThroughLogging::LogActivityExit() {
  mLog.logActivityExit(mScore, static_cast<ActivityExitReason>(mExitReason));
  mExitReason = 1;
  mScore = 0;
}

namespace CurriculaServices {

void SetEngine(ICurriculaEngine* engine) { gEngine = engine; }
ICurriculaEngine* Engine() { return gEngine; }
void SetUsageLog(ICurriculaUsageLog* log) { gUsageLog = log; }
ICurriculaUsageLog* UsageLog() { return gUsageLog; }

std::string Language() { return gEngine ? gEngine->GetLanguage() : std::string("US"); }
int CurrentLevel() { return gEngine ? gEngine->GetCurrentLevel() : 1; }
std::string LevelName(int level) { return gEngine ? gEngine->GetLevelName(level) : std::to_string(level); }
void CheckBadge(int type, const char* key) {
  if (gEngine) gEngine->CheckBadge(type, key ? key : "");
}
void CheckGeneralBadgeInt(int type, int argument) {
  if (gEngine) gEngine->CheckGeneralBadgeInt(type, argument);
}
void SendUIEvent(const char* name, int value) {
  if (gEngine) gEngine->SendUIEvent(name, value);
}
void AssessAnswers(const std::vector<Vireo::AnswerPool>& answers) {
  if (gEngine) gEngine->AssessAnswers(answers);
}

}  // namespace CurriculaServices
