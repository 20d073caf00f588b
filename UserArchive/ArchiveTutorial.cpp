/*
 * Keeps one checked bit per tutorial type in mChecked, which is the whole saved record; types
 * outside the range read as unchecked and change nothing.
 */
#include "UserArchive/ArchiveTutorial.h"

ArchiveTutorial::ArchiveTutorial() = default;
ArchiveTutorial::~ArchiveTutorial() = default;

void ArchiveTutorial::serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& w) {
  w << mChecked;
}

bool ArchiveTutorial::deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& r) {
  r.Read(mChecked);
  return true;
}

bool ArchiveTutorial::IsTutorialChecked(ETutorialType type) const {
  // As unsigned, a negative type becomes a large number and fails this one test.
  if ((unsigned)type >= kTutorialCount) return false;
  return (mChecked >> (unsigned)type) & 1u;
}

void ArchiveTutorial::SetTutorialChecked(ETutorialType type) {
  if ((unsigned)type < kTutorialCount) mChecked |= 1u << (unsigned)type;
}

void ArchiveTutorial::SetTutorialUnChecked(ETutorialType type) {
  if ((unsigned)type < kTutorialCount) mChecked &= ~(1u << (unsigned)type);
}
