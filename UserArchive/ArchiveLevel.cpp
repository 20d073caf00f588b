/*
 * Keeps the reader's levels, grade and leveling counters together with a fixed table of activity
 * blocks. Each curriculum attaches to one block and is told its index. Saving takes progress from
 * the attached curricula, while loading fills only the blocks, so the two directions do not use
 * the same source.
 */
#include "UserArchive/ArchiveLevel.h"

#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "UserArchive/ArchiveSlots.h"

#include <vector>

using namespace archive_slots;

ArchiveLevel::ArchiveLevel() { ResetAll(); }

ArchiveLevel::~ArchiveLevel() = default;  // the curricula are not ours

void ArchiveLevel::ResetAll() {
  // Collected first, because filling the blocks below wipes the curriculum pointers.
  std::vector<CurriculumProgress*> attached;
  for (const _activityBlock& block : mActivityBlocks)
    if (block.curricula) attached.push_back(block.curricula);

  mAccessEachActivity = true;
  mPreviousTitleLevel = mTitleLevel = mReadLevel = -1;
  mUserGrade = 255;
  mEarlyPreKLevel = 1;
  mPreKLevel = 2;
  mKLevel = 3;
  mGreaterKLevel = 3;
  mLevelingOccured = false;
  mAssessedQuestions.fill(0);
  mActivityBlocks.fill(_activityBlock{});
  // Has to follow the defaults above, since a property that is not found leaves them in force.
  readConfiguration();

  // Blocks were taken in order and never freed one by one, so attaching again
  // in block order gives every curriculum its old index.
  for (CurriculumProgress* curriculum : attached) AttachActivityCurriculum(curriculum);
}

void ArchiveLevel::readConfiguration() {
  // The configuration file object is shared, so its current path is put back at the end for other
  // users.
  std::string previous = gConfigFile.getCurrentPath();
  gConfigFile.setCurrentPath("AutoLeveling");
  gConfigFile.getProperty_Bool("bAccessEachActivity", mAccessEachActivity);
  int value = 0;
  if (gConfigFile.getProperty_Int("EarlyPreKLevel", value)) mEarlyPreKLevel = value;
  if (gConfigFile.getProperty_Int("PreKLevel", value)) mPreKLevel = value;
  if (gConfigFile.getProperty_Int("KLevel", value)) mKLevel = value;
  if (gConfigFile.getProperty_Int("GreaterKLevel", value)) mGreaterKLevel = value;
  gConfigFile.setCurrentPath(previous.c_str());
}

// Attaching the same curriculum again returns its present index and takes no second block. A full
// table or a null pointer gives -1. The pointer is kept and used by serialize, so the curriculum
// must outlive its attachment.
int ArchiveLevel::AttachActivityCurriculum(CurriculumProgress* curriculum) {
  if (!curriculum) return -1;
  for (int i = 0; i < kBlockCount; ++i)
    if (mActivityBlocks[i].curricula == curriculum) return i;
  for (int i = 0; i < kBlockCount; ++i) {
    if (!mActivityBlocks[i].curricula) {
      mActivityBlocks[i].curricula = curriculum;
      curriculum->SetArchiveIndex(i);
      return i;
    }
  }
  return -1;
}

_activityBlock* ArchiveLevel::GetActivityProgressBlock(int index) {
  if (index < 0 || index >= kBlockCount) return nullptr;
  return &mActivityBlocks[index];
}

void ArchiveLevel::SetActivityChecked(unsigned index) {
  // A block without a curriculum is never marked, and a negative index turned unsigned fails the
  // range test.
  if (index < (unsigned)kBlockCount && mActivityBlocks[index].curricula)
    mActivityBlocks[index].checked = 1;
}

void ArchiveLevel::ClearActivityChecked() {
  for (_activityBlock& block : mActivityBlocks) block.checked = 0;
}

// Free blocks do not count, so with nothing attached the answer is true.
bool ArchiveLevel::IsAllActivityChecked() const {
  if (!mAccessEachActivity) return true;
  for (const _activityBlock& block : mActivityBlocks)
    if (block.curricula && !block.checked) return false;
  return true;
}

void ArchiveLevel::serialize(Writer& w) {
  // deserialize reads these fields in the same order; change both together.
  w << mTitleLevel << mReadLevel << mPreviousTitleLevel << mLevelingAnswered << mLevelingCorrect
    << mLevelingWrong << mUserGrade;
  writeArray(w, mAssessedQuestions);
  for (const _activityBlock& block : mActivityBlocks) {
    writeByte(w, block.checked);
    // An attached curriculum's live progress, not the copy it was restored from.
    if (block.curricula) {
      // Both branches must write level, round and two arrays in the same shape, because the loader
      // cannot tell which one wrote a block.
      w << (std::int32_t)block.curricula->GetCurrentLevel()
        << (std::int32_t)block.curricula->GetCurrentRound();
      writeArray(w, block.curricula->GetCurrentRoundProgress());
      writeArray(w, block.curricula->GetCurrentStatusProgress());
    } else {
      w << block.level << block.round;
      writeArray(w, block.doneBits);
      writeArray(w, block.correctBits);
    }
  }
  writeFlag(w, mLevelingOccured);
}

bool ArchiveLevel::deserialize(Reader& r) {
  // Each read takes its slot only while data remains, so a short record
  // leaves the fields after the cut as they were.
  r >> mTitleLevel >> mReadLevel >> mPreviousTitleLevel >> mLevelingAnswered >> mLevelingCorrect >>
      mLevelingWrong >> mUserGrade;
  readArray(r, mAssessedQuestions);
  for (_activityBlock& block : mActivityBlocks) {
    readByte(r, block.checked);
    // Only the block's copy is filled. The attached curriculum is not told, so until it takes
    // these values over, the next save writes its own progress instead.
    r >> block.level >> block.round;
    readArray(r, block.doneBits);
    readArray(r, block.correctBits);
  }
  readFlag(r, mLevelingOccured);
  return true;
}
