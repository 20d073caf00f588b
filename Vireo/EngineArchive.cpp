/*
 * Holds the two hooks the engine uses for saved progress and reward popups, and supplies an
 * in-memory archive for when none is registered. EngineArchive picks the registered archive or the
 * in-memory one on each call, so callers need no null check. Both hooks are plain pointers without
 * locking or ownership, so a registered archive must be uninstalled before it is destroyed.
 */
#include "Vireo/EngineArchive.h"

#include <cstdint>
#include <set>

namespace Vireo {

namespace {

// Stands in while no player archive is registered: levels and tutorial flags
// live for the run only, and no achievement is configured.
class MemoryLevel : public ILevelRecord {
public:
  int TitleLevel() const override { return mTitle; }
  int PrevTitleLevel() const override { return mPrev; }
  int ReadLevel() const override { return mRead; }
  int UserGrade() const override { return mGrade; }
  void SetLevels(int title, int prevTitle, int read) override {
    mTitle = title;
    mPrev = prevTitle;
    mRead = read;
  }
  void SetUserGrade(int grade) override { mGrade = grade; }
  // Kindergarten and the grades above it share level 3, the highest given here.
  void GradeLevels(int& earlyPreK, int& preK, int& k, int& greaterK) const override {
    earlyPreK = 1;
    preK = 2;
    k = 3;
    greaterK = 3;
  }
  void Counters(int& answered, int& correct, int& wrong) const override {
    answered = mAnswered;
    correct = mCorrect;
    wrong = mWrong;
  }
  void SetCounters(int answered, int correct, int wrong) override {
    mAnswered = answered;
    mCorrect = correct;
    mWrong = wrong;
  }
  bool IsQuestionAssessed(int id) const override { return mAssessed.count(id) != 0; }
  void MarkQuestionAssessed(int id) override { mAssessed.insert(id); }
  void ClearAssessedQuestions() override { mAssessed.clear(); }
  // With no activities tracked, all of them count as checked, and clearing them has nothing to do.
  bool IsAllActivityChecked() const override { return true; }
  void ClearActivityChecked() override {}
  bool IsLevelingOccured() const override { return mOccured; }
  void MarkLevelingOccured(bool occured) override { mOccured = occured; }
  // Assigning a fresh object restores every initial value at once, including those of fields added
  // later. Tutorial flags are kept in the other record and survive this.
  void ResetAll() override { *this = MemoryLevel(); }
  int QuestionCapacity() const override { return 1024; }

private:
  // The levels start at -1 and the grade at 255 until the setters replace them.
  int mTitle = -1, mPrev = -1, mRead = -1, mGrade = 255;
  int mAnswered = 0, mCorrect = 0, mWrong = 0;
  std::set<int> mAssessed;
  bool mOccured = false;
};

// Apart from the tutorial flags, each query answers false, zero or empty and each change is
// dropped. The getters leave their output as it was, so a caller must look at the result before
// using the value.
class MemoryAchievements : public IAchievementRecord {
public:
  bool IsConfigured(int) override { return false; }
  std::vector<int> IdsOfType(int) override { return {}; }
  int ConfiguredType(int) override { return 0; }
  std::string Description(int) override { return std::string(); }
  bool IsCompleted(int) override { return false; }
  bool IsUnlocked(int) override { return false; }
  void Unlock(int) override {}
  bool Complete(int) override { return false; }
  int CompleteCount(int) override { return 0; }
  bool Check(int, const std::string&) override { return false; }
  void CheckGeneral(int, const char*, va_list) override {}
  bool SetInt(int, const char*, int) override { return false; }
  bool SetBool(int, const char*, bool) override { return false; }
  bool SetReal(int, const char*, double) override { return false; }
  bool SetString(int, const char*, const char*) override { return false; }
  bool GetInt(int, const char*, int&) override { return false; }
  bool GetBool(int, const char*, bool&) override { return false; }
  bool GetReal(int, const char*, double&) override { return false; }
  bool GetString(int, const char*, const char*&) override { return false; }
  // The & binds tighter than &&, so the bit is tested last, after the range check has ruled out an
  // invalid shift. Index 3 reads bit 3, the value 8.
  bool IsTutorialChecked(int index) override { return index >= 0 && index < 12 && (mTutorials >> index) & 1u; }
  void SetTutorialChecked(int index) override {
    if (index >= 0 && index < 12) mTutorials |= 1u << index;
  }

private:
  std::uint32_t mTutorials = 0;
};

class MemoryArchive : public IEngineArchive {
public:
  ILevelRecord& Level() override { return mLevel; }
  IAchievementRecord& Achievements() override { return mAchievements; }

private:
  MemoryLevel mLevel;
  MemoryAchievements mAchievements;
};

IEngineArchive* gArchive = nullptr;
RewardPopupFn gRewardPopup = nullptr;

}  // namespace

void SetEngineArchive(IEngineArchive* archive) { gArchive = archive; }

// The in-memory archive is built on the first call and keeps its contents while another one is
// registered. Nothing is copied between the two, and a reference taken earlier still points to the
// old archive after a switch.
IEngineArchive* EngineArchive() {
  static MemoryArchive memory;
  return gArchive ? gArchive : &memory;
}

void SetRewardPopup(RewardPopupFn fn) { gRewardPopup = fn; }

// Without a registered function the popup is dropped, not kept for later.
void ShowRewardPopup(const char* title, const char* text, int kind) {
  if (gRewardPopup) gRewardPopup(title, text, kind);
}

}  // namespace Vireo
