/*
 * Puts the reading position into the profile's miscellaneous record in memory; the file changes
 * only when Save is called, so StorePosition has to come first.
 */
#include "UserArchive/StageArchiveLink.h"

#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"

PlayerProfile* StageArchiveLink::profile() { return mProfile ? mProfile : GetTitleArchiver(); }

void StageArchiveLink::StorePosition(int spreadIndex, int pageIndex, const bool* pageFlag) {
  ArchiveMess* mess = profile()->data_of<ArchiveMess>();
  mess->mLastSpread = spreadIndex;
  mess->mLastPage = pageIndex;
  // Null leaves the stored flag as it was.
  if (pageFlag) mess->mLastPageFlag = *pageFlag ? 1 : 0;
}

void StageArchiveLink::Save() { profile()->save(); }

StageArchiveLink& TitleStageArchiveLink() {
  static StageArchiveLink link;
  return link;
}

namespace {
[[maybe_unused]] const bool kRegistered = (IStage::ISSetPlayerArchive(&TitleStageArchiveLink()), true);
}  // namespace
