// The book-structure fuzz corpus is what the book writer makes.
#include "support/BookSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FuzzSeeds, BookStructureCorpusIsWhatTheWriterMakes) {
  const std::string folder = sbtest::sourceDir() + "/tests/fuzz/book_structure/corpus/";
  const bool rewrite = std::getenv("SB_WRITE_CORPUS") != nullptr;
  for (const enginetest::Seed& seed : enginetest::bookStructureSeeds()) {
    if (rewrite) {
      ASSERT_TRUE(sbtest::writeFile(folder + seed.first, seed.second)) << seed.first;
    }
    EXPECT_EQ(sbtest::readFile(folder + seed.first), seed.second)
        << seed.first << " is stale: rerun with SB_WRITE_CORPUS=1";
  }
}
