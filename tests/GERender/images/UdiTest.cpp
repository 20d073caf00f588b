/*
 * Builds UDI images in memory, loads them through files or directly from a block, and checks the
 * delivered header and data. Refused input must leave no pixels and print exactly one line that
 * gives the reason. The file tests write into a temporary directory and go through the general
 * image loader or the UDI class itself. The last test measures how much the process reads, to show
 * that a refusal by header comes before the pixel data is loaded.
 */
#include "GERender/Image.h"
#include "GERender/UserDefineImage.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using sbtest::Bytes;

namespace {

// Clears the record even when an ASSERT leaves the test early.
struct Decoded : BMPData {
  ~Decoded() { Clear(); }
};

// The multiplier 31 is odd, so the values 7, 38, 69 and so on repeat only after 256 bytes, and
// shifted or lost data shows up.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = (unsigned char)(i * 31 + 7);
  return b;
}

// Every call reuses the name image.udi in the given directory. The refusal test builds the same
// path to find it in the printed text, so the two must stay equal.
int loadUdi(const sbtest::TempDir& dir, const Bytes& file, BMPData* out) {
  std::string path = dir.file("image.udi");
  sbtest::writeBytes(path, file);
  return LoadImageFromFile(path.c_str(), out);
}

}  // namespace

TEST(UdiReader, StoredAndCompressedFilesDeliverTheirHeaderAndData) {
  sbtest::TempDir dir;
  // With a palette, bits is the size of one palette entry, not of a pixel. Kind 1 has 16 entries
  // and half a byte per pixel: 16 * 4 + 64 / 2 = 96. Kind 2 has 256 entries and one byte per
  // pixel: 256 * 3 + 16 = 784.
  struct Case {
    int w, h, code, bits, palette;
    size_t bytes;
  } cases[] = {
      {4, 2, 1, 32, 0, 32},    // R8G8B8A8
      {3, 3, 6, 24, 0, 27},    // R8G8B8
      {5, 1, 3, 16, 0, 10},    // R5G6B5
      {8, 8, 1, 32, 1, 96},    // 16 entries of 4 bytes + 64 4-bit indices
      {4, 4, 6, 24, 2, 784},   // 256 entries of 3 bytes + 16 8-bit indices
  };
  for (const Case& c : cases) {
    // Compression must be invisible to the caller: both forms deliver the same header values and
    // data.
    for (bool compress : {false, true}) {
      Bytes data = pattern(c.bytes);
      Decoded out;
      ASSERT_EQ(loadUdi(dir, sbtest::makeUdi(c.w, c.h, c.code, c.bits, c.palette, data, compress), &out), 0)
          << c.w << "x" << c.h << " compressed " << compress;
      EXPECT_EQ(out.width, (unsigned)c.w);
      EXPECT_EQ(out.height, (unsigned)c.h);
      EXPECT_EQ(out.formatCode, (unsigned)c.code);
      EXPECT_EQ(out.bitsPerPixel, (unsigned)c.bits);
      EXPECT_EQ(out.paletteKind, (unsigned)c.palette);
      // The size helper has to agree with the byte counts worked out in the table.
      EXPECT_EQ(UDImage::PixelDataBytes(c.w, c.h, c.bits, c.palette), c.bytes);
      EXPECT_EQ(Bytes(out.pixels, out.pixels + c.bytes), data);
    }
  }
  EXPECT_STREQ(UDImage::PreDefinePixelFormatTable[5].name, "L8A8");
}

// Each refusal of a file is traced once, naming the file and the reason.
TEST(UdiReader, RefusesFilesWhoseSizesDisagree) {
  sbtest::TempDir dir;
  Bytes data = pattern(32);
  // A 36-byte header plus 32 data bytes makes the 68 quoted in the messages below.
  Bytes stored = sbtest::makeUdi(4, 2, 1, 32, 0, data, false);
  Bytes packed = sbtest::makeUdi(4, 2, 1, 32, 0, data, true);

  struct Case {
    const char* name;
    Bytes file;
    const char* said;  // %s: the file's path
  };
  std::vector<Case> bad;
  Bytes longer = stored;
  longer.push_back(0);
  bad.push_back({"one byte longer than its size field", longer, "its header gives the file 68 bytes, it holds 69"});
  bad.push_back({"truncated", Bytes(stored.begin(), stored.end() - 1), "its header gives the file 68 bytes, it holds 67"});
  bad.push_back({"header only, cut short", Bytes(stored.begin(), stored.begin() + 20),
                 "20 bytes, shorter than its header of 36"});
  bad.push_back({"three bytes", Bytes{'U', 'D', 'I'}, "3 bytes, shorter than its header of 36"});
  bad.push_back({"empty", Bytes{}, "0 bytes, shorter than its header of 36"});
  Bytes magic = stored;
  magic[1] = 'X';
  bad.push_back({"wrong magic", magic, "no UDI header"});
  Bytes underHeader = stored;
  // The field at byte 8 counts the header plus the unpacked pixel data, 68 here, so any value
  // under 36 cannot be right.
  underHeader[8] = 10;
  bad.push_back({"a size with the pixel data under the header's own", underHeader,
                 "its header gives 10 bytes with the pixel data, fewer than the header's own 36"});
  Bytes noWidth = stored;
  noWidth[16] = 0;
  // This message has its own wording, so the row gives the whole text, with %s where the path
  // belongs.
  bad.push_back({"no width", noWidth, "UDI image %s of 0 x 2 refused: images may be at most"});
  Bytes inflatesMore = packed;
  // 68 becomes 72, which leaves 72 - 36 = 36 bytes of pixel data where the stream yields 32.
  inflatesMore[8] += 4;
  bad.push_back({"inflates to fewer bytes than the header says", inflatesMore,
                 "its compressed data does not inflate to the 36 bytes its header gives"});
  Bytes inflatesLess = packed;
  inflatesLess[8] -= 4;
  bad.push_back({"inflates to more bytes than the header says", inflatesLess,
                 "its compressed data does not inflate to the 28 bytes its header gives"});
  Bytes storedMismatch = stored;
  // The same change on stored data is caught without inflating, as the file's own length already
  // disagrees.
  storedMismatch[8] += 4;
  bad.push_back({"stored data shorter than the unpacked size", storedMismatch,
                 "its header gives 36 bytes of pixel data, the file stores 32"});
  Bytes unknown = stored;
  unknown[20] = 2;
  bad.push_back({"unknown compression", unknown, "compression 2 (0 stored, 1 zlib)"});
  Bytes damaged = packed;
  // Byte 40 lies past the 36-byte header, inside the compressed stream.
  damaged[40] ^= 0x55;
  bad.push_back({"damaged zlib stream", damaged, "its compressed data does not inflate to the 32 bytes its header gives"});
  // Eight by two pixels of 4 bytes need 64 bytes; the data holds half of that.
  bad.push_back({"pixels promised beyond the data", sbtest::makeUdi(8, 2, 1, 32, 0, data, false),
                 "its pixel data holds 32 bytes, a 8 x 2 image of 32 bits (palette kind 0) needs 64"});
  // Palette kind 2 needs 256 * 4 bytes of entries plus 8 one-byte indices, 1032 in all.
  bad.push_back({"palette promised beyond the data", sbtest::makeUdi(4, 2, 1, 32, 2, data, true),
                 "its pixel data holds 32 bytes, a 4 x 2 image of 32 bits (palette kind 2) needs 1032"});
  Bytes bomb = packed;
  // Little-endian 0x7FFFFFFF, less the 36 header bytes, is the 2147483611 in the message. The
  // reason given is the picture's size, not a failed inflate.
  bomb[8] = 0xFF;
  bomb[9] = 0xFF;
  bomb[10] = 0xFF;
  bomb[11] = 0x7F;
  bad.push_back({"an unpacked size no zlib stream of this length can reach", bomb,
                 "its header gives 2147483611 bytes of pixel data, more than a 4 x 2 image holds (1056)"});

  const std::string path = dir.file("image.udi");
  for (const Case& c : bad) {
    Decoded out;
    // Only one stdout capture can be active at a time, so each must be collected before the next
    // begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadUdi(dir, c.file, &out), -2) << c.name;
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.pixels, nullptr) << c.name;
    char expected[512];
    // Only a row containing %s is used as a format string, so such a row may hold that one
    // conversion and no other percent sign.
    if (std::strstr(c.said, "%s"))
      std::snprintf(expected, sizeof expected, c.said, path.c_str());
    else
      std::snprintf(expected, sizeof expected, "UDI image %s refused: %s", path.c_str(), c.said);
    EXPECT_NE(said.find(expected), std::string::npos) << c.name << "\n" << said;
    // The first and last match being the same means one occurrence; the check above has already
    // ruled out none.
    EXPECT_EQ(said.find("UDI image"), said.rfind("UDI image")) << c.name << ": said once\n" << said;
    // A block in memory may be longer than the file it holds (and an empty
    // one is no argument); refused, it is named as a block.
    if (c.file != longer && !c.file.empty()) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(LoadUDIFromMemory(c.file.data(), (unsigned)c.file.size(), &out), -2) << c.name;
      said = testing::internal::GetCapturedStdout();
      EXPECT_NE(said.find("UDI image"), std::string::npos) << c.name << "\n" << said;
      // A block has no file, so the path from the load before must not appear.
      EXPECT_EQ(said.find(path), std::string::npos) << c.name << "\n" << said;
    }
  }
}

// The memory reader delivers all 40 unpacked bytes although the picture needs 32, and ignores the
// 16 bytes after the image. Loaded as a file, even one extra byte is refused.
TEST(UdiReader, MemoryReaderTakesTheWholeBlock) {
  Bytes data = pattern(40);  // more than the 4 x 2 x 32-bit pixels need
  Bytes file = sbtest::makeUdi(4, 2, 1, 32, 0, data, true);
  file.resize(file.size() + 16, 0xEE);  // a longer block than the file
  Decoded out;
  ASSERT_EQ(LoadUDIFromMemory(file.data(), (unsigned)file.size(), &out), 0);
  EXPECT_EQ(Bytes(out.pixels, out.pixels + 40), data);
}

TEST(UdiReader, LoadClearsEarlierDataAndKeepsItOnTooShortFiles) {
  sbtest::TempDir dir;
  sbtest::writeBytes(dir.file("a.udi"), sbtest::makeUdi(2, 2, 7, 8, 0, pattern(4), false));
  sbtest::writeBytes(dir.file("short.udi"), Bytes{'U', 'D'});
  UDImage::UserDefineImage image;
  ASSERT_TRUE(image.Load(dir.file("a.udi").c_str()));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.formatCode(), 7u);
  EXPECT_FALSE(image.Load(dir.file("short.udi").c_str()));
  // The short file fails, yet the picture loaded before it is still there. For the missing file
  // and the 600-character path only the false result is checked.
  EXPECT_NE(image.data, nullptr);
  EXPECT_FALSE(image.Load(dir.file("missing.udi").c_str()));
  std::string longPath(600, 'a');
  EXPECT_FALSE(image.Load(longPath.c_str()));
}

namespace {
// The bytes this process has read from files so far (its rchar).
long long bytesRead() {
  // Linux keeps this count, and it includes reads served from the page cache, so a file written a
  // moment ago still counts.
  std::string io = sbtest::readFile("/proc/self/io");
  const std::size_t at = io.find("rchar: ");
  // Skips the 7 characters of the label; -1 means that the count is unavailable.
  return at == std::string::npos ? -1 : std::atoll(io.c_str() + at + 7);
}
}  // namespace

// A header whose picture is refused is refused before the file's pixel
// data is read: a 16 MiB file claiming 2048 x 2048 costs its header only.
TEST(UdiReader, AFileIsRefusedByItsHeaderBeforeItsDataIsRead) {
  sbtest::TempDir dir;
  // 16 MiB is exactly 2048 * 2048 * 4, so the sizes agree and the refusal has to come from the
  // dimensions.
  const Bytes data(16u << 20, 0x5A);
  const std::string path = dir.file("huge.udi");
  sbtest::writeBytes(path, sbtest::makeUdi(2048, 2048, 1, 32, 0, data, false));
  if (bytesRead() < 0) GTEST_SKIP() << "this system does not count a process's reads";
  const long long before = bytesRead();
  UDImage::UserDefineImage image;
  EXPECT_FALSE(image.Load(path.c_str()));
  EXPECT_EQ(image.data, nullptr);
  // The 1 MiB limit leaves room for buffering and for reading the counter itself, yet is a
  // sixteenth of the pixel data.
  EXPECT_LT(bytesRead() - before, 1 << 20);
}
