// The cross-level file's fuzz corpus is what the engine's writer makes, and
// damaged files read as no file or as level 0.
#include "Vireo/CrossLevelFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string bytesOf(int k, bool raised) {
  auto b = Vireo::EncodeCrossLevelFile(k, raised);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(CrossLevelFile, CorpusIsWhatTheWriterMakes) {
  sbtest::checkCorpus("global_book", {{"raised_to_4", bytesOf(4, true)},
                                      {"lowered_to_2", bytesOf(2, false)},
                                      {"raised_to_12", bytesOf(12, true)},
                                      {"cut_short", bytesOf(3, true).substr(0, 10)}});
}

TEST(CrossLevelFile, DamagedFilesReadAsNoneOrLevelZero) {
  const std::string good = bytesOf(5, false);
  struct Case {
    std::string bytes;
    int k;
  } cases[] = {
      {good, 5},
      {bytesOf(5, true), 4},
      {bytesOf(11, false), 0},  // outside 0..9
      {bytesOf(0, true), 0},    // -1 stored
      {good.substr(0, 23), 0},  // the level word cut off
      {good.substr(0, 4), 0},
      {good.substr(0, 3), -1},
      {"KOOB" + good.substr(4), -1},
      {good + "trailing", 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Vireo::DecodeCrossLevelFile(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
              c.k);
}

}  // namespace
