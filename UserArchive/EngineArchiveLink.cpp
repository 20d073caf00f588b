/*
 * Gives the book engine its level, badge and tutorial data by forwarding each call to the records
 * of a player profile. Two adapters, one for levels and one for achievements and tutorial flags,
 * share a Records object that names the profile, and neither stores data of its own. A record is
 * looked up again at each use, so a change lands directly in the profile's memory; nothing here
 * writes the save file. At static initialization the title's link and two book hooks are
 * registered.
 */
#include "UserArchive/EngineArchiveLink.h"

#include "DataBase/SpreadResource.h"
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveTutorial.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/WqEngine.h"

namespace {

// Forwards to the level record, fetched anew through rec() on each call: a pointer kept here would
// dangle once PlayerProfile::releaseRecords has deleted the records.
class LevelRecord : public Vireo::ILevelRecord {
public:
  explicit LevelRecord(EngineArchiveLink::Records& r) : mRecords(r) {}
  int TitleLevel() const override { return rec()->mTitleLevel; }
  int PrevTitleLevel() const override { return rec()->mPreviousTitleLevel; }
  int ReadLevel() const override { return rec()->mReadLevel; }
  int UserGrade() const override { return rec()->mUserGrade; }
  void SetLevels(int title, int prevTitle, int read) override {
    rec()->mTitleLevel = title;
    rec()->mPreviousTitleLevel = prevTitle;
    rec()->mReadLevel = read;
  }
  void SetUserGrade(int grade) override { rec()->mUserGrade = grade; }
  void GradeLevels(int& earlyPreK, int& preK, int& k, int& greaterK) const override {
    earlyPreK = rec()->mEarlyPreKLevel;
    preK = rec()->mPreKLevel;
    k = rec()->mKLevel;
    greaterK = rec()->mGreaterKLevel;
  }
  void Counters(int& answered, int& correct, int& wrong) const override {
    answered = rec()->mLevelingAnswered;
    correct = rec()->mLevelingCorrect;
    wrong = rec()->mLevelingWrong;
  }
  void SetCounters(int answered, int correct, int wrong) override {
    rec()->mLevelingAnswered = answered;
    rec()->mLevelingCorrect = correct;
    rec()->mLevelingWrong = wrong;
  }
  // One bit per question, 32 to a word: id 37 is bit 5 of word 1. The range test runs first, so an
  // id outside the set reads as not assessed and does not index the array.
  bool IsQuestionAssessed(int id) const override {
    return inSet(id) && (rec()->mAssessedQuestions[id / 32] >> (id % 32)) & 1u;
  }
  void MarkQuestionAssessed(int id) override {
    if (inSet(id)) rec()->mAssessedQuestions[id / 32] |= 1u << (id % 32);
  }
  void ClearAssessedQuestions() override { rec()->mAssessedQuestions.fill(0); }
  bool IsAllActivityChecked() const override { return rec()->IsAllActivityChecked(); }
  void ClearActivityChecked() override { rec()->ClearActivityChecked(); }
  bool IsLevelingOccured() const override { return rec()->IsLevelingOccured(); }
  void MarkLevelingOccured(bool occured) override { rec()->MarkLevelingOccured(occured); }
  void ResetAll() override { rec()->ResetAll(); }
  int QuestionCapacity() const override { return (int)(sizeof(QuestionBits) * 8); }

private:
  // Rejects negative ids too, for which the division and remainder would give a negative index or
  // shift.
  static bool inSet(int id) { return id >= 0 && id < (int)(sizeof(QuestionBits) * 8); }
  ArchiveLevel* rec() const;
  EngineArchiveLink::Records& mRecords;
};

class AchievementRecord : public Vireo::IAchievementRecord {
public:
  explicit AchievementRecord(EngineArchiveLink::Records& r) : mRecords(r) {}
  bool IsConfigured(int id) override { return rec()->getAchievementConfig(id) != nullptr; }
  std::vector<int> IdsOfType(int type) override {
    std::vector<int> ids;
    for (const auto& entry : rec()->getAchievementDataByType(type)) ids.push_back(entry.first);
    return ids;
  }
  // An id without configuration gives 0.
  int ConfiguredType(int id) override {
    AchievementConfig* c = rec()->getAchievementConfig(id);
    return c ? c->mType : 0;
  }
  std::string Description(int id) override {
    AchievementConfig* c = rec()->getAchievementConfig(id);
    return c ? c->mDescription : std::string();
  }
  bool IsCompleted(int id) override { return rec()->isAchievementCompleted(id); }
  bool IsUnlocked(int id) override { return rec()->isAchievementUnlocked(id); }
  void Unlock(int id) override { rec()->UnlockAchievement(id); }
  bool Complete(int id) override { return rec()->completeAchievement(id); }
  int CompleteCount(int id) override { return (int)rec()->getCompleteCount(id); }
  bool Check(int id, const std::string& argument) override { return rec()->checkAchievement(id, argument); }
  void CheckGeneral(int id, const char* format, va_list values) override {
    va_list copy;
    // The callee may consume the list it is given, which would leave the caller's values unusable;
    // it gets a copy, ended here as va_copy requires.
    va_copy(copy, values);
    rec()->checkGeneralAchievementVA(id, format, copy);
    va_end(copy);
  }
  bool SetInt(int id, const char* key, int v) override { return rec()->setAchievementContentIntValue(id, key, v); }
  bool SetBool(int id, const char* key, bool v) override { return rec()->setAchievementContentBoolValue(id, key, v); }
  bool SetReal(int id, const char* key, double v) override {
    return rec()->setAchievementContentRealValue(id, key, v);
  }
  bool SetString(int id, const char* key, const char* v) override {
    return rec()->setAchievementContentStringValue(id, key, v);
  }
  bool GetInt(int id, const char* key, int& out) override { return rec()->getAchievementContentIntValue(id, key, out); }
  bool GetBool(int id, const char* key, bool& out) override {
    return rec()->getAchievementContentBoolValue(id, key, out);
  }
  bool GetReal(int id, const char* key, double& out) override {
    return rec()->getAchievementContentRealValue(id, key, out);
  }
  bool GetString(int id, const char* key, const char*& out) override {
    return rec()->getAchievementContentStringValue(id, key, out);
  }
  // Tutorial flags live in a record of their own, so these two calls bypass the achievement
  // record.
  bool IsTutorialChecked(int index) override { return tutorials()->IsTutorialChecked(index); }
  void SetTutorialChecked(int index) override { tutorials()->SetTutorialChecked(index); }
  void ContentHeld(std::size_t& values, std::size_t& bytes) override { rec()->contentHeld(values, bytes); }

private:
  ArchiveAchievement* rec() const;
  ArchiveTutorial* tutorials() const;
  EngineArchiveLink::Records& mRecords;
};

std::string engineBookName() { return Vireo::WqEngine::instance()->getBookName(); }

// A spread the engine has no resource for counts as zero pages.
int engineSpreadPageCount(int spread) {
  SpreadResource* s = Vireo::WqEngine::instance()->getSpreadResource(spread);
  return s ? (int)s->m_pages.size() : 0;
}

}  // namespace

// What both adapters share: they hold a reference to this object, so it must stay at one address,
// which the heap allocation in EngineArchiveLink gives.
struct EngineArchiveLink::Records {
  explicit Records(PlayerProfile* p) : profile(p), level(*this), achievements(*this) {}
  // A null profile is resolved here, at use, not in the constructor, so building the link during
  // static initialization does not create the title profile.
  PlayerProfile* get() const { return profile ? profile : GetTitleArchiver(); }
  PlayerProfile* profile;
  LevelRecord level;
  AchievementRecord achievements;
};

// These three are defined down here because they need the complete Records.
ArchiveLevel* LevelRecord::rec() const { return mRecords.get()->data_of<ArchiveLevel>(); }
ArchiveAchievement* AchievementRecord::rec() const { return mRecords.get()->data_of<ArchiveAchievement>(); }
ArchiveTutorial* AchievementRecord::tutorials() const { return mRecords.get()->data_of<ArchiveTutorial>(); }

EngineArchiveLink::EngineArchiveLink(PlayerProfile* profile) : mRecords(new Records(profile)) {}
// Defaulted here and not in the header, where Records is incomplete and unique_ptr could not
// delete it.
EngineArchiveLink::~EngineArchiveLink() = default;
Vireo::ILevelRecord& EngineArchiveLink::Level() { return mRecords->level; }
Vireo::IAchievementRecord& EngineArchiveLink::Achievements() { return mRecords->achievements; }

EngineArchiveLink& TitleEngineArchiveLink() {
  // Built on the first call, so static initializers in other files may ask for it in any order.
  static EngineArchiveLink link;
  return link;
}

namespace {
[[maybe_unused]] const bool kRegistered = [] {
  Vireo::SetEngineArchive(&TitleEngineArchiveLink());
  // The hooks hold function pointers; the engine is asked for its book only when one is called.
  AchievementBookHooks hooks;
  hooks.bookName = &engineBookName;
  hooks.spreadPageCount = &engineSpreadPageCount;
  setAchievementBookHooks(hooks);
  return true;
}();
}  // namespace
