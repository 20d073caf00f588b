#pragma once
// What the book engine's levels and badges need of the player's save file and
// of the reward popups, both built in folders above this one. The player
// archive registers its implementation (over the title's profile) and the UI
// its popup; tests register their own. Without an archive the engine keeps its
// levels in memory only and every badge query answers its default; without a
// popup sink nothing is shown.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace Vireo {

// The level record of the save file (created when missing by the archive).
class ILevelRecord {
public:
  virtual ~ILevelRecord() = default;
  virtual int TitleLevel() const = 0;
  virtual int PrevTitleLevel() const = 0;
  virtual int ReadLevel() const = 0;
  virtual int UserGrade() const = 0;
  virtual void SetLevels(int title, int prevTitle, int read) = 0;
  virtual void SetUserGrade(int grade) = 0;
  // The levels configured for the grades: early pre-kindergarten,
  // pre-kindergarten, kindergarten, first grade and above.
  virtual void GradeLevels(int& earlyPreK, int& preK, int& k, int& greaterK) const = 0;
  virtual void Counters(int& answered, int& correct, int& wrong) const = 0;
  virtual void SetCounters(int answered, int correct, int wrong) = 0;
  // The assessed-question set; ids are checked by the engine first.
  virtual bool IsQuestionAssessed(int id) const = 0;
  virtual void MarkQuestionAssessed(int id) = 0;
  virtual void ClearAssessedQuestions() = 0;
  virtual bool IsAllActivityChecked() const = 0;
  virtual void ClearActivityChecked() = 0;
  virtual bool IsLevelingOccured() const = 0;
  virtual void MarkLevelingOccured(bool occured) = 0;
  // Back to a new player's record.
  virtual void ResetAll() = 0;
  // The number of questions the assessed set can hold (ids 0..n-1).
  virtual int QuestionCapacity() const = 0;
};

// The achievement and tutorial records of the save file.
class IAchievementRecord {
public:
  virtual ~IAchievementRecord() = default;
  virtual bool IsConfigured(int id) = 0;
  // Ids configured with that type, ascending.
  virtual std::vector<int> IdsOfType(int type) = 0;
  virtual int ConfiguredType(int id) = 0;
  virtual std::string Description(int id) = 0;
  virtual bool IsCompleted(int id) = 0;
  virtual bool IsUnlocked(int id) = 0;
  virtual void Unlock(int id) = 0;
  virtual bool Complete(int id) = 0;
  virtual int CompleteCount(int id) = 0;
  // The rule: true when this check completed the achievement.
  virtual bool Check(int id, const std::string& argument) = 0;
  virtual void CheckGeneral(int id, const char* format, va_list values) = 0;
  virtual bool SetInt(int id, const char* key, int value) = 0;
  virtual bool SetBool(int id, const char* key, bool value) = 0;
  virtual bool SetReal(int id, const char* key, double value) = 0;
  virtual bool SetString(int id, const char* key, const char* value) = 0;
  virtual bool GetInt(int id, const char* key, int& out) = 0;
  virtual bool GetBool(int id, const char* key, bool& out) = 0;
  virtual bool GetReal(int id, const char* key, double& out) = 0;
  // The text stays valid until the value changes.
  virtual bool GetString(int id, const char* key, const char*& out) = 0;
  virtual bool IsTutorialChecked(int index) = 0;
  virtual void SetTutorialChecked(int index) = 0;
  // The named values held, of every achievement (the keys counted toward it
  // and its content values), and their bytes (a key's, a content value's
  // name and text; a number counts as 8).
  virtual void ContentHeld(std::size_t& values, std::size_t& bytes) { values = bytes = 0; }
};

class IEngineArchive {
public:
  virtual ~IEngineArchive() = default;
  virtual ILevelRecord& Level() = 0;
  virtual IAchievementRecord& Achievements() = 0;
};

// Not owned; null uninstalls. EngineArchive() is never null: without a
// registered archive it answers an in-memory stand-in.
void SetEngineArchive(IEngineArchive* archive);
IEngineArchive* EngineArchive();

// Queues a reward popup with its title and text (the UI's reward popups).
using RewardPopupFn = void (*)(const char* title, const char* text, int kind);
void SetRewardPopup(RewardPopupFn fn);
void ShowRewardPopup(const char* title, const char* text, int kind);

}  // namespace Vireo
