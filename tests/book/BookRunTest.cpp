// The end-to-end harness itself: a run's own copy of the title or device
// folder serves that run alone, so a test that opens the book elsewhere
// leaves nothing behind for the next one, whatever the order.
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using bookrun::BookRun;

TEST(BookRunHarness, ACopiedTitleAndDeviceServeTheirOwnRunAndLeaveTheEnvironmentAlone) {
  const std::string title = sbtest::env("SB_BOOK_TITLE_DIR"), device = sbtest::env("SB_BOOK_DEVICE_DIR");
  ASSERT_FALSE(title.empty());
  ASSERT_FALSE(device.empty());
  BookRun moved, other;
  EXPECT_EQ(moved.titleFolder(), title);
  ASSERT_TRUE(bookrun::titleStartingAt(moved.work(), 2, 5));
  ASSERT_TRUE(bookrun::deviceWithoutPackages(moved.work()));
  EXPECT_EQ(sbtest::env("SB_BOOK_TITLE_DIR"), title);
  EXPECT_EQ(sbtest::env("SB_BOOK_DEVICE_DIR"), device);
  EXPECT_EQ(moved.titleFolder(), moved.work() + "title");
  EXPECT_EQ(moved.deviceFolder(), moved.work() + "device");
  EXPECT_EQ(other.titleFolder(), title);
  EXPECT_EQ(other.deviceFolder(), device);

  const std::string config = sbtest::readFile(moved.titleFolder() + "/Data/DemoBook/config.xml");
  EXPECT_NE(config.find("name=\"StartSpread\" type=\"int\" value=\"2\""), std::string::npos);
  EXPECT_NE(config.find("name=\"StartPage\" type=\"int\" value=\"5\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(device + "/ProgramFiles"));
  EXPECT_FALSE(std::filesystem::exists(moved.deviceFolder() + "/ProgramFiles"));
  // A second start page for the same run is refused, the first one kept.
  EXPECT_FALSE(bookrun::titleStartingAt(moved.work(), 1, 1));
  EXPECT_EQ(sbtest::readFile(moved.titleFolder() + "/Data/DemoBook/config.xml"), config);
}

}  // namespace
