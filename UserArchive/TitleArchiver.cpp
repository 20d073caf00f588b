#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "UserArchive/ArchiveTutorial.h"
#include "UserArchive/PlayerProfile.h"

#include "deviceplatform/SystemData.h"

namespace {
std::string titleProfilePath() {
  CSystemData* system = CSystemData::Instance();
  Glib::ustring folder =
      system->GetLocalDataPath(system->GetCurrentPlayerID(), system->GetCurrentGamePackageID());
  return folder.raw() + "Book.dat";  // the folder ends in '/'
}

// A curriculum finds its saved block through the title's level record.
_activityBlock* titleProgressBlock(int archiveIndex) {
  return GetTitleArchiver()->data_of<ArchiveLevel>()->GetActivityProgressBlock(archiveIndex);
}
[[maybe_unused]] const bool kBlockLookupRegistered = (curriculum_archive::gBlockLookup = titleProgressBlock, true);

// The word collection keeps its lock states in the miscellaneous record.
std::vector<PLBWord>* titleSavedWords() { return &GetTitleArchiver()->data_of<ArchiveMess>()->mWords; }
[[maybe_unused]] const bool kSavedWordsRegistered = (setPlbSavedWordsProvider(titleSavedWords), true);
}  // namespace

PlayerProfile* GetTitleArchiver() {
  static PlayerProfile profile(titleProfilePath());
  static bool recordsCreated = false;
  if (!recordsCreated) {
    // Set first: creating a record may reach the archive again.
    recordsCreated = true;
    profile.data_of<ArchiveLevel>();
    profile.data_of<ArchiveAchievement>();  // reads the book's achievement configuration
    profile.data_of<ArchiveMess>();
    profile.data_of<ArchiveTutorial>();
    profile.data_of<ArchiveReadingPath>();
  }
  profile.setVersion(PlayerProfile::kTitleVersion);
  profile.setMagic(PlayerProfile::kTitleMagic);
  return &profile;
}
