// Image files whose headers lie: declared sizes beyond what could ever be
// shown, BMP fields that overflow, colour masks, damaged JPEG data.
#include "GERender/ByteReader.h"
#include "GERender/Image.h"
#include "rendertest/FormatBytes.h"
#include "rendertest/ImageFiles.h"
#include "rendertest/LargestAllocation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using sbtest::Bytes;

namespace {

struct Decoded : BMPData {
  ~Decoded() { Clear(); }
  Bytes bytes() const { return pixels ? Bytes(pixels, pixels + pixelBytes) : Bytes(); }
};

// Every reader gets a buffer of exactly the file's size (see ExactBuffer).
int png(const Bytes& b, BMPData* out) {
  sbtest::ExactBuffer x(b, b.size());
  return LoadPNGFromMemory(x.data, (unsigned)x.size, out);
}
int jpg(const Bytes& b, BMPData* out) {
  sbtest::ExactBuffer x(b, b.size());
  return LoadJPGFromMemory(x.data, (unsigned)x.size, out);
}
int tga(const Bytes& b, BMPData* out) {
  sbtest::ExactBuffer x(b, b.size());
  return LoadTGAFromMemory(x.data, (unsigned)x.size, out);
}
int udi(const Bytes& b, BMPData* out) {
  sbtest::ExactBuffer x(b, b.size());
  return LoadUDIFromMemory(x.data, (unsigned)x.size, out);
}
// Reads a BMP and converts it by its depth (16 and 8 bits to 24).
int bmp(const Bytes& b, BMPData* out) {
  BMPFile file;
  std::memset(&file, 0, sizeof(file));
  sbtest::ExactBuffer x(b, b.size());
  int rc = LoadBMPFromMemory(x.data, (unsigned)x.size, &file);
  if (rc == 0) {
    switch (file.infoHeader.bitsPerPixel) {
      case 32: rc = LoadBMPDataBit32(&file, out); break;
      case 24: rc = LoadBMPDataBit24(&file, out); break;
      case 16: rc = LoadBMPDataBit16_To_24(&file, out); break;
      default: rc = LoadBMPDataBit8_To_24(&file, out); break;
    }
  }
  UnloadBMPFile(&file);
  return rc;
}

void putBE32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// The offset of the first JPEG marker 0xFF `code`.
size_t jpegMarker(const Bytes& b, unsigned char code) {
  for (size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i;
  return 0;
}

// A small sound JPEG whose frame header is changed to declare width x height.
Bytes jpegDeclaring(unsigned width, unsigned height) {
  Bytes file = sbtest::encodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 90));
  size_t sof = jpegMarker(file, 0xC0);
  EXPECT_NE(sof, 0u);
  file[sof + 5] = (unsigned char)(height >> 8);
  file[sof + 6] = (unsigned char)height;
  file[sof + 7] = (unsigned char)(width >> 8);
  file[sof + 8] = (unsigned char)width;
  return file;
}

// The largest block a decode asked for; the test is skipped without the
// address sanitizer, which is what sees every allocation.
template <class Decode>
size_t largestBlockOf(Decode decode) {
  sbtest::LargestAllocation watch;
  decode();
  return watch.bytes();
}

constexpr size_t kSmall = 4u << 20;  // the largest image the readers may produce

void expectNoLargeBlock(size_t largest, const char* what) {
  if (!sbtest::LargestAllocation::available()) return;  // nothing recorded without the sanitizer
  EXPECT_LT(largest, kSmall) << what;
}

}  // namespace

TEST(ImageLimits, EachReaderRefusesASideBeyondTheLimitAndTakesOneAtIt) {
  const unsigned at = kMaxImageSide, past = kMaxImageSide + 1;
  struct Case {
    const char* name;
    Bytes atLimit, pastLimit;
    int (*read)(const Bytes&, BMPData*);
  } cases[] = {
      {"png", sbtest::encodePng(at, 1, PNG_COLOR_TYPE_RGB, 8, Bytes(at * 3, 5)),
       sbtest::encodePng(past, 1, PNG_COLOR_TYPE_RGB, 8, Bytes(past * 3, 5)), png},
      {"jpg", sbtest::encodeJpeg(1, at, 1, Bytes(at, 5)), sbtest::encodeJpeg(1, past, 1, Bytes(past, 5)), jpg},
      {"tga", sbtest::makeTga(at, 1, 24, 0x20, Bytes(at * 3, 5)),
       sbtest::makeTga(past, 1, 24, 0x20, Bytes(past * 3, 5)), tga},
      {"bmp", sbtest::makeBmp(1, at, 24, Bytes(at * 3, 5)), sbtest::makeBmp(1, past, 24, Bytes(past * 3, 5)), bmp},
      {"udi", sbtest::makeUdi(at, 1, 7, 8, 0, Bytes(at, 5), true),
       sbtest::makeUdi(past, 1, 7, 8, 0, Bytes(past, 5), true), udi},
  };
  for (const Case& c : cases) {
    Decoded ok, refused;
    EXPECT_EQ(c.read(c.atLimit, &ok), IMG_OK) << c.name;
    EXPECT_EQ(ok.width * ok.height, at) << c.name;
    EXPECT_EQ(c.read(c.pastLimit, &refused), IMG_ERR_DECODE) << c.name;
    EXPECT_EQ(refused.pixels, nullptr) << c.name;
  }
}

TEST(ImageLimits, LyingHeadersAreRefusedBeforeAnyLargeAllocation) {
  // A 44-byte PNG: signature, a 1 x 1 header, and a text chunk declaring 1.5 GB.
  Bytes textBomb = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                    0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0, 0, 0, 0};
  putBE32(textBomb, 29, (std::uint32_t)crc32(0, textBomb.data() + 12, 17));
  for (const char* chunk : {"tEXt", "zTXt", "iTXt"}) {
    Bytes file = textBomb;
    file.insert(file.end(), {0x60, 0, 0, 0});
    file.insert(file.end(), chunk, chunk + 4);
    file.insert(file.end(), {'a', 0, 'b'});
    ASSERT_EQ(file.size(), 44u);
    Decoded out;
    int rc = 0;
    size_t largest = largestBlockOf([&] { rc = png(file, &out); });
    EXPECT_EQ(rc, IMG_ERR_DECODE) << chunk;
    expectNoLargeBlock(largest, chunk);
  }

  // A JPEG declaring 16389 x 32512.
  {
    Decoded out;
    int rc = 0;
    size_t largest = largestBlockOf([&] { rc = jpg(jpegDeclaring(16389, 32512), &out); });
    EXPECT_EQ(rc, IMG_ERR_DECODE);
    expectNoLargeBlock(largest, "");
  }

  // A 19-byte run-length TGA of 65535 x 16383 32-bit pixels: 4 GB asked for.
  {
    Bytes file = sbtest::makeTga(65535, 16383, 32, 0x20, Bytes{0xFF}, true);
    ASSERT_EQ(file.size(), 19u);
    Decoded out;
    int rc = 0;
    size_t largest = largestBlockOf([&] { rc = tga(file, &out); });
    EXPECT_EQ(rc, IMG_ERR_DECODE);
    expectNoLargeBlock(largest, "");
  }
}

TEST(ImageLimits, AFloodOfJpegWarningsIsADamagedFile) {
  // Grey noise with a restart marker after every row of blocks; each
  // interval's data is then replaced by bits no Huffman code has.
  const int w = 16, h = 512;
  Bytes noise((size_t)w * h);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = (unsigned char)(i * 131 + (i >> 3) * 17);
  Bytes sound = sbtest::encodeJpeg(w, h, 1, noise, 90, 1);
  Decoded first;
  ASSERT_EQ(jpg(sound, &first), IMG_OK) << "restart markers alone are fine";

  size_t sos = jpegMarker(sound, 0xDA);
  ASSERT_NE(sos, 0u);
  size_t dataStart = sos + 2 + ((size_t)sound[sos + 2] << 8 | sound[sos + 3]);
  Bytes damaged(sound.begin(), sound.begin() + (std::ptrdiff_t)dataStart);
  const int intervals = h / 8;
  for (int i = 0; i < intervals; ++i) {
    damaged.insert(damaged.end(), {0xFF, 0x00, 0xFF, 0x00});
    if (i + 1 < intervals) damaged.insert(damaged.end(), {0xFF, (unsigned char)(0xD0 + i % 8)});
  }
  damaged.insert(damaged.end(), {0xFF, 0xD9});
  Decoded out;
  EXPECT_EQ(jpg(damaged, &out), IMG_ERR_DECODE);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST(BmpHeaders, UnsupportedDepthsCompressionsAndOverflowingSizesAreRefused) {
  Bytes good = sbtest::makeBmp(2, 2, 24, Bytes(12, 7));
  auto with = [&](int bits, std::int32_t width, std::int32_t height, std::uint32_t compression) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) {
      b[18 + i] = (unsigned char)((std::uint32_t)width >> (8 * i));
      b[22 + i] = (unsigned char)((std::uint32_t)height >> (8 * i));
      b[30 + i] = (unsigned char)(compression >> (8 * i));
    }
    b[28] = (unsigned char)bits;
    b[29] = (unsigned char)(bits >> 8);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"40 bits, width 1718039348, huge negative height", with(40, 1718039348, -2147483647, 0)},
      {"32 bits, width 1718039348, huge negative height", with(32, 1718039348, -2147483647, 0)},
      {"24 bits, lowest height", with(24, 2, INT32_MIN, 0)},
      {"24 bits, negative width", with(24, -2, 2, 0)},
      {"1 bit", with(1, 2, 2, 0)},
      {"4 bits", with(4, 2, 2, 0)},
      {"48 bits", with(48, 2, 2, 0)},
      {"run-length 8 bits", with(8, 2, 2, 1)},
      {"colour masks at 24 bits", with(24, 2, 2, 3)},
      {"embedded PNG", with(24, 2, 2, 5)},
  };
  for (const Case& c : cases) {
    Decoded out;
    int rc = 0;
    size_t largest = largestBlockOf([&] { rc = bmp(c.file, &out); });
    EXPECT_EQ(rc, IMG_ERR_DECODE) << c.what;
    EXPECT_EQ(out.pixels, nullptr) << c.what;
    expectNoLargeBlock(largest, c.what);
  }
}

TEST(BmpHeaders, ColourMasksPlaceEachChannel) {
  // 32 bits stored red, green, blue, alpha from the lowest byte up.
  Decoded rgba;
  ASSERT_EQ(bmp(sbtest::makeMaskedBmp(1, 1, 32, Bytes{10, 20, 30, 40},
                                      {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u}),
                &rgba),
            IMG_OK);
  EXPECT_EQ(rgba.bytes(), (Bytes{40, 10, 20, 30})) << "alpha, red, green, blue";

  // Three masks: no alpha channel, so the pixel is opaque.
  Decoded xrgb;
  ASSERT_EQ(bmp(sbtest::makeMaskedBmp(2, 1, 32, Bytes{1, 2, 3, 4, 5, 6, 7, 8},
                                      {0x00FF0000u, 0x0000FF00u, 0x000000FFu}),
                &xrgb),
            IMG_OK);
  EXPECT_EQ(xrgb.bytes(), (Bytes{255, 3, 2, 1, 255, 7, 6, 5}));

  // 16 bits, 5-6-5: full red, full green, full blue.
  Decoded rgb565;
  ASSERT_EQ(bmp(sbtest::makeMaskedBmp(3, 1, 16, Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
                                      {0xF800u, 0x07E0u, 0x001Fu}),
                &rgb565),
            IMG_OK);
  EXPECT_EQ(rgb565.bytes(), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));

  // Masks that are empty, wider than the pixel, or missing from the file.
  Decoded out;
  EXPECT_EQ(bmp(sbtest::makeMaskedBmp(1, 1, 32, Bytes(4, 1), {0, 0xFF00u, 0xFFu}), &out), IMG_ERR_DECODE);
  EXPECT_EQ(bmp(sbtest::makeMaskedBmp(1, 1, 16, Bytes(2, 1), {0x10000u, 0xFF00u, 0xFFu}), &out), IMG_ERR_DECODE);
  Bytes cut = sbtest::makeMaskedBmp(1, 1, 32, Bytes(4, 1), {0xFF0000u, 0xFF00u, 0xFFu});
  cut.resize(60);
  EXPECT_EQ(bmp(cut, &out), IMG_ERR_DECODE);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST(ImageFiles, AFolderNamedLikeAnImageDoesNotOpen) {
  // A folder opens for reading on this host, and its "size" is the largest
  // offset there is; every reader must see a file that does not open.
  sbtest::TempDir dir;
  for (const char* name : {"folder.png", "folder.tga", "folder.jpg", "folder.lats"})
    ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
  Decoded out;
  EXPECT_EQ(LoadImageFromFile(dir.file("folder.png").c_str(), &out), IMG_ERR_OPEN);
  EXPECT_EQ(LoadImageFromFile(dir.file("folder.tga").c_str(), &out), IMG_ERR_OPEN);
  EXPECT_EQ(LoadImageFromFile(dir.file("folder.jpg").c_str(), &out), IMG_ERR_OPEN);
  std::vector<unsigned char> bytes;
  EXPECT_FALSE(readFileBytes(dir.file("folder.lats").c_str(), bytes));
}

// A file refused by its reader is named in the trace (a damaged picture of
// a page or a game is found by its name); bytes given in memory are not.
TEST(ImageFiles, ARefusalNamesTheFileItCameFrom) {
  sbtest::TempDir dir;
  Bytes cutPng = sbtest::encodePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(4 * 4 * 3, 5));
  cutPng.resize(cutPng.size() / 2);
  Bytes badJpeg = {0xFF, 0xD8, 0xFF, 0x01};
  badJpeg.resize(64, 0x5A);
  const Bytes wideTga = sbtest::makeTga(kMaxImageSide + 1, 1, 24, 0x20, Bytes((kMaxImageSide + 1) * 3, 5));
  Bytes cutUdi = sbtest::makeUdi(4, 2, 1, 32, 0, Bytes(32, 5), true);
  cutUdi.resize(cutUdi.size() - 1);
  struct Case {
    const char* file;
    Bytes bytes;
    const char* said;
  } cases[] = {{"cut.png", cutPng, "PNG image %s refused: "},
               {"bad.jpg", badJpeg, "JPEG image %s refused: "},
               {"wide.tga", wideTga, "TGA image %s of 1025 x 1 refused: "},
               {"cut.udi", cutUdi, "UDI image %s refused: "},
               {"empty.png", Bytes(), "PNG image %s refused: it is empty"},
               {"empty.bmp", Bytes(), "BMP image %s refused: it is empty"}};
  for (const Case& c : cases) {
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(sbtest::writeFile(path, std::string(c.bytes.begin(), c.bytes.end())));
    Decoded out;
    testing::internal::CaptureStdout();
    EXPECT_NE(LoadImageFromFile(path.c_str(), &out), IMG_OK) << c.file;
    const std::string said = testing::internal::GetCapturedStdout();
    char expected[512];
    std::snprintf(expected, sizeof expected, c.said, path.c_str());
    EXPECT_NE(said.find(expected), std::string::npos) << said;
  }
  Decoded out;
  testing::internal::CaptureStdout();
  EXPECT_NE(png(cutPng, &out), IMG_OK);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("PNG image refused: "), std::string::npos) << said;
  // A file tried ahead of its load is named by the load, not by the try.
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    {
      QuietImageRefusals quiet;
      EXPECT_NE(LoadImageFromFile(dir.file(c.file).c_str(), &out), IMG_OK) << c.file;
    }
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find("refused"), std::string::npos) << said;
  }
  testing::internal::CaptureStdout();
  EXPECT_NE(LoadImageFromFile(dir.file("cut.png").c_str(), &out), IMG_OK);
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("PNG image "), std::string::npos) << "said again once the try is over\n" << said;
}
