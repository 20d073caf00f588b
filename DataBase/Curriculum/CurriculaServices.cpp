/*
 * Holds the two registered service pointers and forwards curriculum calls to the engine, with
 * fixed answers or no action while it is null.
 */
#include "DataBase/Curriculum/CurriculaServices.h"

namespace {
ICurriculaEngine* gEngine = nullptr;
ICurriculaUsageLog* gUsageLog = nullptr;
}  // namespace

namespace CurriculaServices {

// Replaces the earlier pointer without deleting it, so the engine must outlive its registration.
void SetEngine(ICurriculaEngine* engine) { gEngine = engine; }
ICurriculaEngine* Engine() { return gEngine; }
void SetUsageLog(ICurriculaUsageLog* log) { gUsageLog = log; }
ICurriculaUsageLog* UsageLog() { return gUsageLog; }

std::string Language() { return gEngine ? gEngine->GetLanguage() : std::string("US"); }
int CurrentLevel() { return gEngine ? gEngine->GetCurrentLevel() : 1; }
// Without an engine, level 2 is named "2".
std::string LevelName(int level) { return gEngine ? gEngine->GetLevelName(level) : std::to_string(level); }
void CheckBadge(int type, const char* key) {
  // A null key becomes an empty string, because the engine's interface promises a non-null key.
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
