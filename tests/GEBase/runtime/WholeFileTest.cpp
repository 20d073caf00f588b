#include "GEBase/WholeFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Files around the caller's small buffer: each comes back whole and from
// the buffer that fits it; what is not a readable file under the limit
// comes back as a failure with nothing in hand.
TEST(WholeFile, EachSizeComesBackWholeFromTheBufferThatFitsIt) {
  sbtest::TempDir dir;
  constexpr std::size_t kCap = 16;
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t maxBytes;
    bool ok;
    bool inSmall;
  } cases[] = {
      {"empty", 0, 100, true, false},      {"one", 1, 100, true, true},       {"under", kCap - 1, 100, true, true},
      {"exactly", kCap, 100, true, false}, {"over", kCap + 1, 100, true, false}, {"many", 5000, 10000, true, false},
      {"small over limit", 10, 9, false, false}, {"large over limit", 40, 39, false, false},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (std::size_t i = 0; i < c.size; ++i) bytes += (char)('a' + i % 26);
    const std::string path = dir.file(std::string(c.name) + ".bin");
    ASSERT_TRUE(sbtest::writeFile(path, bytes)) << c.name;
    unsigned char small[kCap];
    std::vector<unsigned char> large(3, 'x');
    const unsigned char* data = small;
    std::size_t size = 99;
    EXPECT_EQ(readWholeFile(path.c_str(), small, kCap, large, data, size, c.maxBytes), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_TRUE(data == nullptr && size == 0 && large.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), bytes) << c.name;
    EXPECT_EQ(data == small, c.inSmall) << c.name;
    // The plain form reads the same bytes.
    std::vector<unsigned char> plain;
    EXPECT_TRUE(readWholeFile(path.c_str(), plain, c.maxBytes)) << c.name;
    EXPECT_EQ(std::string(plain.begin(), plain.end()), bytes) << c.name;
  }
}

// Names that are no regular file fail at once: a folder, a missing file, and
// a pipe with no writer, which must not hold the caller up waiting for one.
TEST(WholeFile, WhatIsNoRegularFileFailsAtOnce) {
  sbtest::TempDir dir;
  const std::string fifo = dir.file("pipe.cub");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.path(), dir.file("none.cub"), fifo}) {
    unsigned char small[64];
    std::vector<unsigned char> large;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(readWholeFile(path.c_str(), small, sizeof small, large, data, size)) << path;
    EXPECT_FALSE(readWholeFile(path.c_str(), large)) << path;
  }
}

}  // namespace
