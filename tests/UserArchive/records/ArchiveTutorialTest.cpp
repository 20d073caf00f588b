/*
 * Checks a one-slot bit mask, where changes and queries accept only tutorials 0 to 11 while
 * loading and saving carry the whole word.
 */
#include "UserArchive/ArchiveTutorial.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveTutorial, BitsOfTheTwelveTutorialsOnly) {
  ArchiveTutorial t;
  EXPECT_EQ(archtest::bytesOf(t), std::string("\0\0\0\0", 4));
  t.SetTutorialChecked(0);
  t.SetTutorialChecked(11);
  // 12 and 31 would still fit the word; 32 and -1 would be invalid shifts.
  for (int outside : {12, 31, 32, -1}) t.SetTutorialChecked(outside);
  // Bits 0 and 11 give 0x801, stored low byte first; the explicit length keeps the zero bytes.
  EXPECT_EQ(archtest::bytesOf(t), std::string("\x01\x08\0\0", 4));
  EXPECT_TRUE(t.IsTutorialChecked(11));
  EXPECT_FALSE(t.IsTutorialChecked(12));
  EXPECT_FALSE(t.IsTutorialChecked(-1));
  t.SetTutorialUnChecked(11);
  t.SetTutorialUnChecked(-1);
  EXPECT_EQ(t.mChecked, 1u);
}

TEST(ArchiveTutorial, UnknownBitsSurviveAndShortDataKeepsTheValue) {
  ArchiveTutorial t;
  archtest::loadInto(t, std::string("\x00\x00\x10\x00", 4));  // bit 20
  EXPECT_EQ(archtest::bytesOf(t), std::string("\x00\x00\x10\x00", 4));
  bool ok = false;
  archtest::loadInto(t, std::string("\xFF\xFF\xFF", 3), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t.mChecked, 1u << 20);
}

}  // namespace
