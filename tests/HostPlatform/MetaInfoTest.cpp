/*
 * Writes MetaInfo.txt into a temporary title folder and reads it back through CMetaInfo: first a
 * complete file, then damaged ones, then the size and number limits, and last no file. The same
 * path is overwritten each time and a new object built after each write, so an object is judged on
 * the text just before it. IsValid and GetProblem are checked together because an empty problem
 * alone does not mean valid: an absent file has one too.
 */
#include "deviceplatform/MetaInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(MetaInfo, ReadsIdsAndTagsAndIsValidOnlyWhenComplete) {
  sbtest::TempDir title;
  // The comment, the blank line and the extra spaces around the part number must all be skipped,
  // while the space inside "Early Readers" is kept.
  sbtest::writeFile(title.file("MetaInfo.txt"),
                    "# demo title\n\nProductId 4711\nPartNumber  31-0042-000 \nPackageVersion 1.2.0.0\n"
                    "Tag Locale UK\nTag Series Early Readers\n");
  Qrm::CMetaInfo meta(title.path());
  ASSERT_TRUE(meta.IsValid());
  EXPECT_EQ(meta.GetProductId(), 4711ul);
  EXPECT_EQ(meta.GetPartNumber(), "31-0042-000");
  EXPECT_EQ(meta.GetPackageVersion(), "1.2.0.0");
  EXPECT_EQ(meta.GetTag("Locale"), "UK");
  EXPECT_EQ(meta.GetTag("Series"), "Early Readers");
  EXPECT_EQ(meta.GetTag("Missing"), "");

  EXPECT_EQ(meta.GetProblem(), "");

  // Each way a file is not metadata, with the reason the title names it by.
  const std::pair<const char*, const char*> incomplete[] = {
      {"PartNumber 1\nPackageVersion 1\n", "it has no ProductId"},
      {"# ProductId 1\nPartNumber 1\nPackageVersion 1\n", "it has no ProductId"},
      {"ProductId 12x\nPartNumber 1\nPackageVersion 1\n", "its ProductId \"12x\" is not a number of 32 bits"},
      {"ProductId 99999999999\nPartNumber 1\nPackageVersion 1\n",  // beyond 32 bits of digits
       "its ProductId \"99999999999\" is not a number of 32 bits"},
      {"ProductId 4294967296\nPartNumber 1\nPackageVersion 1\n",  // ten digits, still beyond 32 bits
       "its ProductId \"4294967296\" is not a number of 32 bits"},
      {"ProductId -1\nPartNumber 1\nPackageVersion 1\n", "its ProductId \"-1\" is not a number of 32 bits"},
      {"ProductId 1\nPartNumber 1\xC3\nPackageVersion 1\n", "it is not UTF-8 text (at byte 24)"},  // a cut sequence
      {"ProductId 1\nPackageVersion 1\n", "it has no PartNumber"},
      {"ProductId 1\nPartNumber 1\n", "it has no PackageVersion"},
  };
  // The byte position in the UTF-8 case counts from 0: "ProductId 1" and its newline take 12
  // bytes, "PartNumber 1" another 12, so the cut sequence starts at byte 24.
  for (const auto& [text, problem] : incomplete) {
    sbtest::writeFile(title.file("MetaInfo.txt"), text);
    Qrm::CMetaInfo damaged(title.path());
    EXPECT_FALSE(damaged.IsValid()) << text;
    EXPECT_EQ(damaged.GetProblem(), problem) << text;
  }
  // The three lines are complete by themselves, so the padding, which alone fills the limit, is
  // the only ground for refusal.
  sbtest::writeFile(title.file("MetaInfo.txt"), "ProductId 4294967295\nPartNumber 1\nPackageVersion 1\n" +
                                                   std::string(Qrm::CMetaInfo::kMaxBytes, '#'));
  EXPECT_FALSE(Qrm::CMetaInfo(title.path()).IsValid());  // larger than any metadata
  EXPECT_EQ(Qrm::CMetaInfo(title.path()).GetProblem(), "it is larger than 64 KiB");
  // The same lines without the padding are read, and 4294967295 is the largest id that fits 32
  // bits.
  sbtest::writeFile(title.file("MetaInfo.txt"), "ProductId 4294967295\nPartNumber 1\nPackageVersion 1\n");
  EXPECT_EQ(Qrm::CMetaInfo(title.path()).GetProductId(), 4294967295ul);
  // No file: no metadata, and nothing to name.
  sbtest::TempDir empty;
  EXPECT_FALSE(Qrm::CMetaInfo(empty.path()).IsValid());
  EXPECT_EQ(Qrm::CMetaInfo(empty.path()).GetProblem(), "");
}

}  // namespace
