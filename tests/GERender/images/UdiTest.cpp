#include "GERender/Image.h"
#include "GERender/UserDefineImage.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sbtest::Bytes;

namespace {

struct Decoded : BMPData {
  ~Decoded() { Clear(); }
};

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = (unsigned char)(i * 31 + 7);
  return b;
}

int loadUdi(const sbtest::TempDir& dir, const Bytes& file, BMPData* out) {
  std::string path = dir.file("image.udi");
  sbtest::writeBytes(path, file);
  return LoadImageFromFile(path.c_str(), out);
}

}  // namespace

TEST(UdiReader, StoredAndCompressedFilesDeliverTheirHeaderAndData) {
  sbtest::TempDir dir;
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
      EXPECT_EQ(UDImage::PixelDataBytes(c.w, c.h, c.bits, c.palette), c.bytes);
      EXPECT_EQ(Bytes(out.pixels, out.pixels + c.bytes), data);
    }
  }
  EXPECT_STREQ(UDImage::PreDefinePixelFormatTable[5].name, "L8A8");
}

TEST(UdiReader, RefusesFilesWhoseSizesDisagree) {
  sbtest::TempDir dir;
  Bytes data = pattern(32);
  Bytes stored = sbtest::makeUdi(4, 2, 1, 32, 0, data, false);
  Bytes packed = sbtest::makeUdi(4, 2, 1, 32, 0, data, true);

  std::vector<std::pair<const char*, Bytes>> bad;
  Bytes longer = stored;
  longer.push_back(0);
  bad.push_back({"one byte longer than its size field", longer});
  bad.push_back({"truncated", Bytes(stored.begin(), stored.end() - 1)});
  bad.push_back({"header only, cut short", Bytes(stored.begin(), stored.begin() + 20)});
  bad.push_back({"three bytes", Bytes{'U', 'D', 'I'}});
  Bytes magic = stored;
  magic[1] = 'X';
  bad.push_back({"wrong magic", magic});
  Bytes inflatesMore = packed;
  inflatesMore[8] += 4;
  bad.push_back({"inflates to fewer bytes than the header says", inflatesMore});
  Bytes inflatesLess = packed;
  inflatesLess[8] -= 4;
  bad.push_back({"inflates to more bytes than the header says", inflatesLess});
  Bytes storedMismatch = stored;
  storedMismatch[8] += 4;
  bad.push_back({"stored data shorter than the unpacked size", storedMismatch});
  Bytes unknown = stored;
  unknown[20] = 2;
  bad.push_back({"unknown compression", unknown});
  Bytes damaged = packed;
  damaged[40] ^= 0x55;
  bad.push_back({"damaged zlib stream", damaged});
  bad.push_back({"pixels promised beyond the data", sbtest::makeUdi(8, 2, 1, 32, 0, data, false)});
  bad.push_back({"palette promised beyond the data", sbtest::makeUdi(4, 2, 1, 32, 2, data, true)});
  Bytes bomb = packed;
  bomb[8] = 0xFF;
  bomb[9] = 0xFF;
  bomb[10] = 0xFF;
  bomb[11] = 0x7F;
  bad.push_back({"an unpacked size no zlib stream of this length can reach", bomb});

  for (auto& c : bad) {
    Decoded out;
    EXPECT_EQ(loadUdi(dir, c.second, &out), -2) << c.first;
    EXPECT_EQ(out.pixels, nullptr) << c.first;
    // A block in memory may be longer than the file it holds.
    if (c.second != longer) {
      EXPECT_EQ(LoadUDIFromMemory(c.second.data(), (unsigned)c.second.size(), &out), -2) << c.first;
    }
  }
}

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
  EXPECT_NE(image.data, nullptr);
  EXPECT_FALSE(image.Load(dir.file("missing.udi").c_str()));
  std::string longPath(600, 'a');
  EXPECT_FALSE(image.Load(longPath.c_str()));
}
