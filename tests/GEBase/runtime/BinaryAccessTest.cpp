/*
 * Fixes the byte layout that Writer produces and Reader consumes, through memory and through
 * files. Numbers take four-byte little-endian slots; a string is a length slot followed by its
 * characters, zero-padded to a multiple of four. The data carries no type marks, so values must be
 * read in the order and with the types they were written. Other tests cut or alter the data and
 * check that a failed read leaves its target alone.
 */
#include "GEBase/BinaryAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using BinaryAccess::Reader;
using BinaryAccess::Writer;

// Stops at the write position, since the buffer's capacity may be larger.
Bytes bytesOf(const Writer& w) { return Bytes(w.GetData(), w.GetData() + w.GetPos()); }

TEST(BinaryLayout, ValuesBecomeTheDocumentedSlots) {
  struct Case {
    const char* what;
    void (*write)(Writer&);
    Bytes bytes;
  };
  // For 7 then xy, the slot for 7, the length 2, two characters and two pads make 12 bytes. The
  // length leaves out the pads, and abcd, already four bytes long, gets neither pad nor
  // terminator.
  const Case cases[] = {
      {"integer 1", [](Writer& w) { w << 1; }, {0x01, 0, 0, 0}},
      {"integer -2", [](Writer& w) { w << -2; }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"string abc", [](Writer& w) { w << std::string("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c', 0}},
      {"string abcd", [](Writer& w) { w << std::string("abcd"); }, {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
      {"empty string", [](Writer& w) { w << std::string(); }, {0, 0, 0, 0}},
      {"7 then xy", [](Writer& w) { w << 7 << std::string("xy"); },
       {7, 0, 0, 0, 2, 0, 0, 0, 'x', 'y', 0, 0}},
      {"float 1.0", [](Writer& w) { w << 1.0f; }, {0x00, 0x00, 0x80, 0x3F}},
      {"flag true", [](Writer& w) { w << true; }, {1, 0, 0, 0}},
      {"unsigned max", [](Writer& w) { w << 0xFFFFFFFFu; }, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Writer w;
    c.write(w);
    EXPECT_EQ(bytesOf(w), c.bytes) << c.what;
  }
}

TEST(BinaryLayout, WriterGrowsInWholeStepsAndSavesOnlyWhatWasWritten) {
  sbtest::TempDir dir;
  Writer empty;
  ASSERT_TRUE(empty.Save(dir.file("empty.bin")));
  EXPECT_EQ(sbtest::readFile(dir.file("empty.bin")), "");

  Writer w;
  for (int i = 0; i < 127; ++i) w << i;
  EXPECT_EQ(w.GetCapacity(), 512u);
  w << 127;  // position 508: a slot fills the first step exactly
  EXPECT_EQ(w.GetCapacity(), 512u);
  // 128 integers fill 512 bytes, so one more needs a second step of 512. The saved file still has
  // only the 516 bytes written.
  w << 128;
  EXPECT_EQ(w.GetCapacity(), 1024u);
  EXPECT_EQ(w.GetPos(), 516u);
  ASSERT_TRUE(w.Save(dir.file("ints.bin")));
  EXPECT_EQ(sbtest::readFile(dir.file("ints.bin")).size(), 516u);

  Writer s;  // a string crossing a step boundary
  for (int i = 0; i < 126; ++i) s << i;
  s << std::string(9, 'q');  // slot at 504, 12 bytes at 508..519
  EXPECT_EQ(s.GetCapacity(), 1024u);
  EXPECT_EQ(s.GetPos(), 520u);
}

TEST(BinaryLayout, RoundTripThroughAFile) {
  sbtest::TempDir dir;
  Writer w;
  w << 42 << -7 << 2.5f << true << std::string("hello") << std::string() << (unsigned char)200;
  ASSERT_TRUE(w.Save(dir.file("r.bin")));

  Reader r;
  ASSERT_TRUE(r.Load(dir.file("r.bin")));
  int a = 0, b = 0;
  float f = 0;
  bool flag = false;
  // s2 starts non-empty so that reading the empty string has to clear it.
  std::string s1, s2 = "old";
  unsigned char c = 0;
  r >> a >> b >> f >> flag >> s1 >> s2 >> c;
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(flag);
  EXPECT_EQ(s1, "hello");
  EXPECT_EQ(s2, "");
  EXPECT_EQ(c, 200);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryLayout, MissingFileAndOddLengthFile) {
  sbtest::TempDir dir;
  Reader r;
  EXPECT_FALSE(r.Load(dir.file("none.bin")));

  // The length 6 is passed because the text contains zero bytes, at which a plain C string would
  // end. After the first slot two bytes remain, too few for another, so the cursor stays at 4.
  ASSERT_TRUE(sbtest::writeFile(dir.file("six.bin"), std::string("\x05\x00\x00\x00\x09\x00", 6)));
  ASSERT_TRUE(r.Load(dir.file("six.bin")));
  EXPECT_EQ(r.GetSize(), 6u);
  int first = 0, second = 123;
  EXPECT_TRUE(r.Read(first));
  EXPECT_EQ(first, 5);
  EXPECT_FALSE(r.Read(second));
  EXPECT_EQ(second, 123);
  EXPECT_EQ(r.GetPos(), 4u);
}

TEST(BinaryLayout, ReadsAtTheEndLeaveTargetsUnchanged) {
  Writer w;
  w << 1;
  Reader r;
  r.LoadFromMemory(w.GetData(), w.GetPos());
  int a = 0, b = 99;
  std::string s = "keep";
  // A failed read does not stop the chain; the next one fails in turn and keeps its target.
  r >> a >> b >> s;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 99);
  EXPECT_EQ(s, "keep");
}

// A damaged file: the length slot promises more bytes than remain. The read
// fails, the target keeps its value, and the cursor goes to the end so no
// later value is taken from inside the string's bytes.
TEST(BinaryLayout, TruncatedStringIsNeverOverRead) {
  sbtest::TempDir dir;
  Writer w;
  // The integer lies at 0..3, the length 15 at 4..7 and the characters at 8..22. The cuts from 9
  // to 22 therefore keep the whole length slot but only 1 to 14 of the 15 characters.
  w << 3 << std::string("a longer string") << 8;
  ASSERT_TRUE(w.Save(dir.file("full.bin")));
  std::string full = sbtest::readFile(dir.file("full.bin"));

  for (std::size_t cut : {9u, 10u, 12u, 19u, 22u}) {
    ASSERT_TRUE(sbtest::writeFile(dir.file("cut.bin"), full.substr(0, cut)));
    Reader r;
    ASSERT_TRUE(r.Load(dir.file("cut.bin")));
    int n = 0, after = -1;
    std::string s = "unchanged";
    EXPECT_TRUE(r.Read(n));
    EXPECT_FALSE(r.Read(s)) << cut;
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(r.GetPos(), cut);
    EXPECT_FALSE(r.Read(after));
    EXPECT_EQ(after, -1);
  }
  // A huge stored length cannot wrap the bounds check.
  const unsigned char huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y', 0, 0};
  Reader r;
  // Rounding 0xFFFFFFFF up to a multiple of four in 32 bits would give 0, which would seem to fit.
  r.LoadFromMemory(huge, sizeof huge);
  std::string s = "unchanged";
  EXPECT_FALSE(r.Read(s));
  EXPECT_EQ(s, "unchanged");

  // A string whose pad bytes alone are missing is still whole.
  const unsigned char unpadded[] = {2, 0, 0, 0, 'o', 'k'};
  // Loading again restarts the same reader at the first byte.
  r.LoadFromMemory(unpadded, sizeof unpadded);
  EXPECT_TRUE(r.Read(s));
  EXPECT_EQ(s, "ok");
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryLayout, SaveIntoAMissingFolderFails) {
  sbtest::TempDir dir;
  Writer w;
  w << 1;
  // Save does not create the parent folders; it reports the failure by its result.
  EXPECT_FALSE(w.Save(dir.file("no/such/folder/x.bin")));
}

}  // namespace
