#pragma once
// What the curricula need of the book engine and of the usage log, both built
// above this folder. The engine and the stage services register their
// implementations here when they start; tests register doubles. With nothing
// registered a curriculum still loads and runs: the language is "US", the
// reading level 1, and badges, UI events, assessment and log records go nowhere.
#include "DataBase/Curriculum/CurriculumTypes.h"
#include "GeneralLibrary/UsageLog/Logging.h"

#include <string>
#include <vector>

class ICurriculaEngine {
public:
  virtual ~ICurriculaEngine() = default;
  // The book's language code; "US" leaves curriculum paths as authored.
  virtual std::string GetLanguage() const = 0;
  // The child's current reading level, 1..3.
  virtual int GetCurrentLevel() const = 0;
  // The book's display name of a reading level, for the usage log.
  virtual std::string GetLevelName(int level) const = 0;
  // Evaluates the badges of that type against the key (never null).
  virtual void CheckBadge(int type, const char* key) = 0;
  // Evaluates the general badges of that type with one integer argument
  // (argument signature "i").
  virtual void CheckGeneralBadgeInt(int type, int argument) = 0;
  // Sends an event to the script of the UI page shown, if any.
  virtual void SendUIEvent(const char* name, int value) = 0;
  // Hands a run's first answers to the reading-level assessment.
  virtual void AssessAnswers(const std::vector<Vireo::AnswerPool>& answers) = 0;
};

// The usage-log records of an activity run.
class ICurriculaUsageLog {
public:
  virtual ~ICurriculaUsageLog() = default;
  virtual void LogActivityStart(const std::string& code, const std::string& mode,
                                const std::string& levelName) = 0;
  // A half-right answer is handed on as it is: the usage log's entry point
  // decides how it is recorded.
  virtual void LogQuestion(AnswerType answerType, int questionId, const std::string& params,
                           const std::string& answer, int time) = 0;
  virtual void LogActivityExit() = 0;
};

namespace CurriculaServices {
// The registered services (not owned), null while none is registered.
void SetEngine(ICurriculaEngine* engine);
ICurriculaEngine* Engine();
void SetUsageLog(ICurriculaUsageLog* log);
ICurriculaUsageLog* UsageLog();

// Forwarders that stand in for a missing service.
std::string Language();
int CurrentLevel();
std::string LevelName(int level);
void CheckBadge(int type, const char* key);
void CheckGeneralBadgeInt(int type, int argument);
void SendUIEvent(const char* name, int value);
void AssessAnswers(const std::vector<Vireo::AnswerPool>& answers);
}  // namespace CurriculaServices
