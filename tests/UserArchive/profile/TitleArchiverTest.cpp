#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveTutorial.h"
#include "UserArchive/PlayerProfile.h"

#include "ArchiveTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The only test of this binary that reaches the title's profile, which is
// created once per process on the sandbox's player folder and lives until
// the process ends: the sandbox and the curriculum the profile holds live as
// long, and a test run again comes back to them.
TEST(TitleArchiver, OneProfileOnThePlayersFolderWithItsRecordsAndBlockLookup) {
  static sbtest::HostSandbox sandbox;
  static archtest::FakeCurriculum curriculum;
  testing::internal::CaptureStdout();
  PlayerProfile* profile = GetTitleArchiver();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(profile->path(), sandbox.data.path() + "7/TestPackage/Book.dat");
  EXPECT_EQ(GetTitleArchiver(), profile);
  for (int key : {0, 2, 3, 4}) EXPECT_TRUE(profile->hasRecord(key)) << key;
  std::size_t records = profile->recordCount();
  GetTitleArchiver();
  EXPECT_EQ(profile->recordCount(), records);

  profile->data_of<ArchiveTutorial>()->SetTutorialChecked(2);
  profile->save();
  std::string file = sbtest::readFile(profile->path());
  EXPECT_EQ(file.substr(0, 4), "BOOK");

  // A curriculum reaches its saved block through the archive.
  int index = profile->data_of<ArchiveLevel>()->AttachActivityCurriculum(&curriculum);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(curriculum_archive::lookupBlock(index),
            profile->data_of<ArchiveLevel>()->GetActivityProgressBlock(0));
  EXPECT_EQ(curriculum_archive::lookupBlock(-1), nullptr);
}

}  // namespace
