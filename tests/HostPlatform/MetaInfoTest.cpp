#include "deviceplatform/MetaInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MetaInfo, ReadsIdsAndTagsAndIsValidOnlyWhenComplete) {
  sbtest::TempDir title;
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

  const char* incomplete[] = {
      "PartNumber 1\nPackageVersion 1\n",                      // no product id
      "ProductId 12x\nPartNumber 1\nPackageVersion 1\n",       // not a number
      "ProductId 99999999999\nPartNumber 1\nPackageVersion 1\n",  // beyond 32 bits of digits
      "ProductId 4294967296\nPartNumber 1\nPackageVersion 1\n",   // ten digits, still beyond 32 bits
      "ProductId -1\nPartNumber 1\nPackageVersion 1\n",
      "ProductId 1\nPartNumber 1\xC3\nPackageVersion 1\n",         // a cut UTF-8 sequence
      "ProductId 1\nPackageVersion 1\n",                       // no part number
      "ProductId 1\nPartNumber 1\n",                           // no version
  };
  for (const char* text : incomplete) {
    sbtest::writeFile(title.file("MetaInfo.txt"), text);
    EXPECT_FALSE(Qrm::CMetaInfo(title.path()).IsValid()) << text;
  }
  sbtest::writeFile(title.file("MetaInfo.txt"), "ProductId 4294967295\nPartNumber 1\nPackageVersion 1\n" +
                                                   std::string(Qrm::CMetaInfo::kMaxBytes, '#'));
  EXPECT_FALSE(Qrm::CMetaInfo(title.path()).IsValid());  // larger than any metadata
  sbtest::writeFile(title.file("MetaInfo.txt"), "ProductId 4294967295\nPartNumber 1\nPackageVersion 1\n");
  EXPECT_EQ(Qrm::CMetaInfo(title.path()).GetProductId(), 4294967295ul);
  sbtest::TempDir empty;
  EXPECT_FALSE(Qrm::CMetaInfo(empty.path()).IsValid());
}

}  // namespace
