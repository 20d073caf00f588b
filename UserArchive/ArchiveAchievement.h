#pragma once
// Record 1 of the save file: the book's achievements (badges). Their
// configuration is read from the book's configuration block when the record is
// made; their state (keys counted, completion, rank, flags and named content
// values that scripts keep) is saved. The rules that decide completion are in
// AchievementRules.cpp.
#include "GEBase/Rflx/RflxValueData.h"
#include "UserArchive/PlayerProfile.h"

#include <cstdarg>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

using EAchievementType = int;

struct AchievementConfig {
  int mId = 0;
  std::string mTitle;
  std::string mDescription;
  int mGoal = 0;
  EAchievementType mType = 100;
  std::map<std::string, std::string> mParams;
  std::string mScript;  // Lua source of a scripted achievement
};

struct AchievementData {
  std::vector<std::string> mItems;  // distinct keys counted so far
  std::uint32_t mCompleteCount = 0;
  std::uint32_t mGoal = 0;
  std::uint32_t mRank = 0;
  std::map<std::string, rflx::ValueData> mContent;
  bool mCompleted = false;
  bool mNotified = false;
  bool mUnlocked = false;
};

// What the achievements need of the book engine: the book's name (its
// configuration block is "Book.<name>.Achievements") and the page count of a
// spread (for spread maps). The book engine registers them before the title
// archive is first used; until then the book has no name (so no achievement
// is configured) and spreads have no pages.
struct AchievementBookHooks {
  std::string (*bookName)() = nullptr;
  int (*spreadPageCount)(int spread) = nullptr;
};
void setAchievementBookHooks(const AchievementBookHooks& hooks);
const AchievementBookHooks& achievementBookHooks();

class ArchiveAchievement : public ISerializable, public ProfileData<1> {
public:
  // Most a saved record can hold: room for every badge's counted keys and
  // content values far beyond what a book stores (a few kilobytes).
  static constexpr std::uint32_t kMaxSavedBytes = 4u << 20;

  ArchiveAchievement();
  ~ArchiveAchievement() override;

  void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) override;
  bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) override;

  void initAchievementData(int id, std::uint32_t goal);
  // Null for an id outside 1..count.
  AchievementConfig* getAchievementConfig(int id);
  AchievementData* getAchievementData(int id);
  std::map<int, AchievementData*> getAchievementDataByType(EAchievementType type);
  int getAchievementCount() const { return mAchievementCount; }

  bool completeAchievement(int id);
  void UnlockAchievement(int id);
  bool isAchievementCompleted(int id);
  bool isAchievementUnlocked(int id);
  bool isAchievementNotified(int id);
  void setAchievementNotified(int id, bool notified);
  std::uint32_t getAchievementRank(int id);
  std::uint32_t getCompleteCount(int id);
  void resetAchievementCount(int id);
  void clearAchievementContent(int id);
  void clearAll();
  void traceAchievementData();

  // A value of another kind under the same name is never replaced (false).
  bool setAchievementContentBoolValue(int id, const char* name, bool value);
  bool setAchievementContentIntValue(int id, const char* name, int value);
  bool setAchievementContentRealValue(int id, const char* name, double value);
  bool setAchievementContentStringValue(int id, const char* name, const char* value);
  // Numbers and flags convert to the asked type; a text does not (false).
  bool getAchievementContentBoolValue(int id, const char* name, bool& out);
  bool getAchievementContentIntValue(int id, const char* name, int& out);
  bool getAchievementContentRealValue(int id, const char* name, double& out);
  // The stored text; valid until the value changes.
  bool getAchievementContentStringValue(int id, const char* name, const char*& out);
  // The named values held, of every achievement (its counted keys and its
  // content values), and their bytes (a key's, a content value's name and
  // text; a number counts as 8).
  void contentHeld(std::size_t& values, std::size_t& bytes) const;

  // The rules: true when this check completed the achievement (first time, or
  // at a higher rank).
  bool checkAchievement(int id, std::string key);
  // Runs a scripted achievement's "main" with the id and the arguments that
  // typeNames describes ("b", "f", "i", "s" words); true when it ran.
  bool checkGeneralAchievementVA(int id, const char* typeNames, va_list args);
  bool checkGeneralAchievement(int id, const char* typeNames, ...);

  std::vector<AchievementConfig> mConfigs;
  int mAchievementCount = 0;
  std::map<int, AchievementData> mData;

private:
  void readConfiguration();
  bool setContent(int id, const char* name, const rflx::ValueData& value);
  const rflx::ValueData* findContent(int id, const char* name);
  bool checkSpreadMap(AchievementConfig& config, const std::string& key);
};

// Cuts text at every character of filters, appending the non-empty pieces.
void SplitStringByFilter(const std::string& text, std::list<std::string>& out, const std::string& filters);
// Numbers and inclusive ranges ("1, 3-5") cut at "," and " ".
std::list<int> ParseNumbersFromString(const std::string& text);
// Expands a spread map "(1)(2, 3)" into block entries of params; false (with
// the reason printed) when the map is not valid.
bool splitBranchWithPageDetails(const std::string& spreadMap, std::map<std::string, std::string>& params);
