/*
 * Checks how a path that holds something other than a readable regular file is recognised and
 * reported. notAFile() answers with a reason, or null for a usable file or an absent one; name()
 * traces that reason and returns whether there was one. The test sets up one path of each kind,
 * checks the reasons, then captures stdout to check the traced lines.
 */
#include "GEBase/PassedOver.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// What stands at a file's name is told by its kind; a file, or nothing, is
// not named. Each path is named once, whatever asks again.
TEST(PassedOver, NamesAFolderAPipeOrADeviceOnceAndNotAFileOrNothing) {
  // The reports go through the trace channel, so its level must be open or the capture below would
  // be empty.
  setTraceLevel(0xFFFFFFFFu);
  sbtest::TempDir dir;
  const std::string folder = dir.file("sheet.ssb"), pipe = dir.file("cues.cub"), file = dir.file("scene.flb");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_TRUE(sbtest::writeFile(file, "bytes"));
  EXPECT_STREQ(passedover::notAFile(folder.c_str()), "it is a folder, not a regular file");
  EXPECT_STREQ(passedover::notAFile(pipe.c_str()), "it is a pipe, not a regular file");
  EXPECT_STREQ(passedover::notAFile("/dev/null"), "it is a device, not a regular file");
  EXPECT_EQ(passedover::notAFile(file.c_str()), nullptr);
  EXPECT_EQ(passedover::notAFile(dir.file("missing.xml").c_str()), nullptr);
  EXPECT_EQ(passedover::notAFile(""), nullptr);
  if (::geteuid() != 0) {  // the superuser reads any file
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    EXPECT_STREQ(passedover::notAFile(file.c_str()), "it may not be opened (permissions)");
    // The mode is put back because name() must later find nothing to refuse in this file.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }

  testing::internal::CaptureStdout();
  EXPECT_TRUE(passedover::name("Sprite sheet", folder.c_str(), "its XML is read instead"));
  // Still true though nothing more is printed: the result tells that the path is refused, not that
  // a line was written.
  EXPECT_TRUE(passedover::name("Sprite sheet", folder.c_str(), "its XML is read instead"));
  // Without a third argument the line ends right after the reason, with no semicolon.
  EXPECT_TRUE(passedover::name("SoundCues: cue file", pipe.c_str()));
  EXPECT_FALSE(passedover::name("Scene file", file.c_str(), "its XML is read instead"));
  EXPECT_FALSE(passedover::name("Scene file", dir.file("missing.flb").c_str()));
  const std::string said = testing::internal::GetCapturedStdout();
  const std::string sheet = "Sprite sheet " + folder + " refused: it is a folder, not a regular file; its XML is read instead";
  EXPECT_NE(said.find(sheet), std::string::npos) << said;
  EXPECT_EQ(said.find(sheet, said.find(sheet) + 1), std::string::npos) << "named once\n" << said;
  EXPECT_NE(said.find("SoundCues: cue file " + pipe + " refused: it is a pipe, not a regular file\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("scene.flb"), std::string::npos) << said;
  EXPECT_EQ(said.find("missing"), std::string::npos) << said;
}

}  // namespace
