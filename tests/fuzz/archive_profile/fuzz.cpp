// "Book.dat" read from any bytes: the header, then every record in turn on
// one reader.
#include <cstdio>

#include "FuzzSupport.h"
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "UserArchive/ArchiveTutorial.h"
#include "tests/UserArchive/AchievementFixture.h"

// Sets up one profile with its records, magic and version, loads the input into it, then queries
// two of the records in whatever state the load left them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  // A failed redirect is only reported, and the run goes on.
  if (!std::freopen("/dev/null", "w", stdout)) std::perror("archive_profile: stdout");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PlayerProfile profile("Book.dat");
  profile.data_of<ArchiveLevel>();
  archtest::configureSampleAchievements(*profile.data_of<ArchiveAchievement>());
  profile.data_of<ArchiveMess>();
  profile.data_of<ArchiveTutorial>();
  profile.data_of<ArchiveReadingPath>();
  profile.setMagic(PlayerProfile::kTitleMagic);
  profile.setVersion(PlayerProfile::kTitleVersion);
  profile.loadFromMemory(data, size);
  ArchiveReadingPath* path = profile.data_of<ArchiveReadingPath>();
  // Set after the load, so the queries below run with branching on whatever the input held.
  path->mBranchEnabled = true;
  // Tries 35 ids, -1 to 33, so a negative one is included.
  for (int spread = -1; spread <= 33; ++spread) {
    path->getNextSpreadId(spread);
    path->getPreviousSpreadId(spread);
  }
  profile.data_of<ArchiveMess>()->IsCurrentMiniGamePlayed();
  return 0;
}
