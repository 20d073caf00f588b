#pragma once
// Record 0 of the save file: the child's reading levels, the state of the
// automatic levelling and one progress block for each of up to 16 curricula.
#include "DataBase/Curriculum/CurriculumProgress.h"
#include "UserArchive/PlayerProfile.h"

#include <array>
#include <cstdint>

class ArchiveLevel : public ISerializable, public ProfileData<0> {
public:
  static constexpr int kBlockCount = 16;
  // The record is always this long: seven values, the assessed set, the
  // blocks (a flag, level, round and two sets each) and the change flag.
  static constexpr std::uint32_t kMaxSavedBytes = 4 * (7 + 32 + kBlockCount * (3 + 32 + 32) + 1);

  ArchiveLevel();
  ~ArchiveLevel() override;

  void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) override;
  bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) override;

  // Back to a new player's levels and empty blocks, with the "AutoLeveling"
  // settings read again. The levelling counters are kept, and curricula that
  // were attached are attached again so their progress keeps being saved.
  void ResetAll();

  // The curriculum's block index 0..15 (the same one on a second call), or -1
  // when all 16 blocks hold other curricula.
  int AttachActivityCurriculum(CurriculumProgress* curriculum);
  // Null for an index outside 0..15.
  _activityBlock* GetActivityProgressBlock(int index);
  void SetActivityChecked(unsigned index);
  void ClearActivityChecked();
  // True when levelling need not wait, or every attached curriculum was run.
  bool IsAllActivityChecked() const;
  bool IsLevelingOccured() const { return mLevelingOccured; }
  void MarkLevelingOccured(bool occured) { mLevelingOccured = occured; }

  std::int32_t mPreviousTitleLevel = -1;
  std::int32_t mTitleLevel = -1;
  std::int32_t mReadLevel = -1;
  std::int32_t mUserGrade = 255;
  std::int32_t mEarlyPreKLevel = 1;
  std::int32_t mPreKLevel = 2;
  std::int32_t mKLevel = 3;
  std::int32_t mGreaterKLevel = 3;
  std::int32_t mLevelingAnswered = 0;
  std::int32_t mLevelingCorrect = 0;
  std::int32_t mLevelingWrong = 0;
  QuestionBits mAssessedQuestions{};
  std::array<_activityBlock, kBlockCount> mActivityBlocks{};
  bool mAccessEachActivity = true;  // from the configuration; not saved
  bool mLevelingOccured = false;

private:
  void readConfiguration();
};
