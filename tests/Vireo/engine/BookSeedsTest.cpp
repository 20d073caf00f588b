// The book-structure fuzz corpus is what the book writer makes.
#include "support/BookSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FuzzSeeds, BookStructureCorpusIsWhatTheWriterMakes) {
  sbtest::checkCorpus("book_structure", enginetest::bookStructureSeeds());
}
