// The engine as the stage services and the curricula see it: reading
// position, story texts, tapped words and badges for the story-text nodes;
// language, level, badges, UI events and assessment for the curricula, with
// their usage-log records written through the stage context.
#include "DataBase/Curriculum/CurriculaServices.h"
#include "DataBase/StoryText.h"
#include "IStage/ISCore.h"
#include "IStage/ISReadingServices.h"
#include "Vireo/EngineLinks.h"
#include "Vireo/WqEngine.h"

namespace Vireo {

namespace {

// Looked up on each call and never stored, so the adapters follow the current engine. The result
// is used unchecked: an engine must exist whenever a service calls in.
WqEngine* engine() { return WqEngine::instance(); }

class ReadingServices : public IStage::ISReadingServices {
public:
  int GetCurrentSpreadIndex() const override { return engine()->getCurrentSpread(); }
  int GetCurrentPageIndex() const override { return engine()->getCurrentPage(); }
  int GetReadMode() const override { return engine()->getReadMode(); }
  int GetReadLevel() const override { return engine()->getReadLevel(); }
  const PageResource* GetCurrentPage() const override { return engine()->getCurrentPageResource(); }
  const StoryText* GetStoryText(int pageIndex, int level, int spreadIndex) override {
    return engine()->getStoryText(pageIndex, level, spreadIndex);
  }
  // Only tells whether the engine finds the word; the entry itself is not passed on.
  bool GetPTAWord(const std::string& word) override { return engine()->getPTAWord(word.c_str()) != nullptr; }
  void PlayVDWord(const std::string& word) override { engine()->playVDWord(word); }
  void CheckBadge(int type, const char* argument) override { WqEngine::CheckBadge(type, argument); }
  void PlayTappedWord(ISActiveWord* word) override {
    // GlobalSisi::Play asserts that its word is not null, so a missing word is stopped here. Play
    // also ends the word that was sounding before.
    if (word) engine()->getGlobalSisi().Play(word);
  }
  void SavePlbDatabase() override { WqEngine::savePlbDatabase(); }
  void UpdateLevelingToArchive() override { engine()->updateLevelingToArchive(); }
};

class CurriculaEngine : public ICurriculaEngine {
public:
  std::string GetLanguage() const override { return engine()->getLanguage(); }
  // The curricula get a level from 1 to 3 whatever the engine holds. Level 2 stays 2, while -1 or
  // 4 becomes 1; a value that is too high is not lowered to 3.
  int GetCurrentLevel() const override {
    const int level = engine()->getTitleLevel();
    return level >= 1 && level <= 3 ? level : 1;
  }
  std::string GetLevelName(int level) const override { return engine()->getLevelName(level); }
  void CheckBadge(int type, const char* key) override { WqEngine::CheckBadge(type, key); }
  // The "i" describes the one variadic argument that follows. The two must be changed together, as
  // the compiler cannot check them against each other.
  void CheckGeneralBadgeInt(int type, int argument) override { WqEngine::CheckGeneralBadge(type, "i", argument); }
  void SendUIEvent(const char* name, int value) override {
    // An event without a name is dropped before it reaches the engine.
    if (name) engine()->SendUIEvent(name, value);
  }
  void AssessAnswers(const std::vector<AnswerPool>& answers) override { engine()->assessAnswers(answers); }
};

// The stage context keeps the exit reason and score and writes nothing
// outside the usage log's lifetime.
class CurriculaUsageLog : public ICurriculaUsageLog {
public:
  // The texts are passed as pointers into the caller's strings, which this call does not keep
  // alive beyond its return.
  void LogActivityStart(const std::string& code, const std::string& mode, const std::string& levelName) override {
    ISCore_LogActivityStart(code.c_str(), mode.c_str(), levelName.c_str());
  }
  void LogQuestion(AnswerType answerType, int questionId, const std::string& params, const std::string& answer,
                   int time) override {
    ISCore_LogQuestion(answerType, questionId, params.c_str(), answer.c_str(), time);
  }
  void LogActivityExit() override { ISCore_LogActivityExit(); }
};

// Static objects without data of their own, so registering them again after an engine was replaced
// needs no reset.
ReadingServices gReading;
CurriculaEngine gCurricula;
CurriculaUsageLog gUsageLog;

// SetBadgeCheck takes a plain function pointer, hence this wrapper. When a tapped word's cue ends,
// GlobalSisi calls CheckBadgeEvent, which turns a null argument into an empty text and then comes
// here.
void checkBadgeEvent(int type, const char* argument) { WqEngine::CheckBadge(type, argument); }

}  // namespace

// Runs as the last step of RegisterEngineLinks. Each call sets one global hook, and the four do
// not depend on each other's order.
void RegisterEngineServices() {
  IStage::ISSetReadingServices(&gReading);
  CurriculaServices::SetEngine(&gCurricula);
  CurriculaServices::SetUsageLog(&gUsageLog);
  SetBadgeCheck(&checkBadgeEvent);
}

// After this the badge hook is null, which CheckBadgeEvent tests, so a cue that ends later checks
// no badge.
void UnregisterEngineServices() {
  IStage::ISSetReadingServices(nullptr);
  CurriculaServices::SetEngine(nullptr);
  CurriculaServices::SetUsageLog(nullptr);
  SetBadgeCheck(nullptr);
}

}  // namespace Vireo
