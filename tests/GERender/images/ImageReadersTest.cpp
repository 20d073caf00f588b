/*
 * Builds small PNG, JPEG, TGA and BMP images as byte vectors, decodes them, and checks return
 * codes, header fields and exact pixel bytes. Short wrappers hand a private copy of the bytes to
 * one reader, and the result lands in a record that clears itself when the test leaves scope.
 * Refused input must give a specific negative code, and the pixel pointer is checked to stay null.
 * Other tests cover the choice of reader by file name, the image class, the writers, row flipping
 * and the block-compressed texture decoder.
 */
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

using sbtest::Bytes;

namespace {

// Owns a decoded record for the length of a test.
struct Decoded : BMPData {
  // Runs on every way out of a test, including the early return of a failed ASSERT.
  ~Decoded() { Clear(); }
  // The length comes from the header fields with no row padding: 3 x 2 at 24 bits gives 3 * 2 * 24
  // / 8 = 18 bytes. Palette bytes are not counted, and null pixels give an empty vector.
  Bytes bytes() const {
    unsigned n = width * height * bitsPerPixel / 8;
    return pixels ? Bytes(pixels, pixels + n) : Bytes();
  }
};

// Each call copies the data into a buffer of exactly its size, so a read
// past the end is caught by the address sanitizer.
int tga(const Bytes& b, BMPData* out) { return LoadTGAFromMemory(Bytes(b).data(), (unsigned)b.size(), out); }
int png(const Bytes& b, BMPData* out) { return LoadPNGFromMemory(Bytes(b).data(), (unsigned)b.size(), out); }
int jpg(const Bytes& b, BMPData* out) { return LoadJPGFromMemory(Bytes(b).data(), (unsigned)b.size(), out); }
// BMP decoding takes two steps: parse into a BMPFile, then convert by depth. Any depth other than
// 24 goes to the 32-bit converter, which has to refuse what it cannot handle. A parse error skips
// conversion and is returned as it is.
int bmp(const Bytes& b, BMPData* out) {
  BMPFile file;
  // Unload runs even after a failed parse, so the fields need defined values before the loader
  // touches them.
  std::memset(&file, 0, sizeof(file));
  // A named copy outlives the load call, unlike the temporaries in the wrappers above, so the
  // buffer still exists during conversion and unload.
  Bytes copy(b);
  int rc = LoadBMPFromMemory(copy.data(), (unsigned)copy.size(), &file);
  if (rc == 0) rc = file.infoHeader.bitsPerPixel == 24 ? LoadBMPDataBit24(&file, out) : LoadBMPDataBit32(&file, out);
  UnloadBMPFile(&file);
  return rc;
}

// n must not exceed b.size(), or the end iterator would pass the vector.
Bytes truncated(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

}  // namespace

// Every file written here holds the same valid PNG, so differing results come from the names
// alone. Case is ignored and letters after the third do not count: pngx is read as png, while jpeg
// is cut to jpe and gives -5 just as gif does.
TEST(ImageDispatch, PicksTheReaderByTheFirstThreeLettersOfTheExtension) {
  sbtest::TempDir dir;
  Bytes rgb = {10, 20, 30, 40, 50, 60};
  Bytes file = sbtest::encodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, rgb);
  for (const char* name : {"a.png", "b.PNG", "c.PnG", "d.pngx"}) sbtest::writeBytes(dir.file(name), file);
  sbtest::writeBytes(dir.file("e.jpeg"), file);

  // The code for a missing file depends on the reader: -3 for png and tga, -2 for udi, -5 for bmp.
  // The last equals the code for an unknown extension, so callers cannot tell the two apart by
  // code.
  struct Case {
    std::string path;
    int rc;
  } cases[] = {
      {dir.file("a.png"), 0},     {dir.file("b.PNG"), 0},        {dir.file("c.PnG"), 0},
      {dir.file("d.pngx"), 0},    {dir.file("e.jpeg"), -5},      {dir.path() + "noext", -1},
      {dir.file("x.p"), -4},      {dir.file("x.gif"), -5},       {dir.file("missing.png"), -3},
      {dir.file("missing.tga"), -3}, {dir.file("missing.udi"), -2}, {dir.file("missing.bmp"), -5},
  };
  for (const Case& c : cases) {
    Decoded out;
    EXPECT_EQ(LoadImageFromFile(c.path.c_str(), &out), c.rc) << c.path;
    if (c.rc == 0) {
      EXPECT_EQ(out.bytes(), rgb) << c.path;
    }
  }
  Decoded out;
  // An empty path and a null output both count as bad arguments; a.png exists, so only the null
  // pointer can cause the second -6.
  EXPECT_EQ(LoadImageFromFile("", &out), -6);
  EXPECT_EQ(LoadImageFromFile(dir.file("a.png").c_str(), nullptr), -6);
}

TEST(PngReader, DeliversEachAcceptedColourTypeWithItsCode) {
  struct Case {
    int colourType, channels;
    unsigned bits, code;
  } cases[] = {{PNG_COLOR_TYPE_GRAY, 1, 8, 7},
               {PNG_COLOR_TYPE_RGB, 3, 24, 6},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 2, 16, 5},
               {PNG_COLOR_TYPE_RGB_ALPHA, 4, 32, 1}};
  for (const Case& c : cases) {
    const int w = 3, h = 2;
    Bytes rows((size_t)w * h * c.channels);
    // At most 24 bytes are filled, running 1, 8, 15 up to 162 without a repeat, so a swapped
    // channel or row changes the comparison.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = (unsigned char)(i * 7 + 1);
    Decoded out;
    ASSERT_EQ(png(sbtest::encodePng(w, h, c.colourType, 8, rows), &out), 0) << c.colourType;
    EXPECT_EQ(out.width, 3u);
    EXPECT_EQ(out.height, 2u);
    EXPECT_EQ(out.bitsPerPixel, c.bits);
    EXPECT_EQ(out.formatCode, c.code);
    EXPECT_EQ(out.paletteKind, 0u);
    EXPECT_EQ(out.bytes(), rows) << "rows top first, bytes as in the file";
  }
}

// Unsupported PNG kinds and data that is not PNG share the code -5, whereas a cut-off PNG gives -2
// in the next test.
TEST(PngReader, RefusesPalettedSixteenBitAndForeignData) {
  Decoded out;
  // Four indices of 1 into a palette of two 3-byte entries: the indices are in range, so the
  // refusal is about the colour type.
  Bytes paletted = sbtest::encodePng(2, 2, PNG_COLOR_TYPE_PALETTE, 8, Bytes(4, 1), Bytes(6, 200));
  EXPECT_EQ(png(paletted, &out), -5);
  // Two by two pixels of three 16-bit channels need 24 bytes, so the rows are complete and only
  // the depth is refused.
  Bytes deep = sbtest::encodePng(2, 2, PNG_COLOR_TYPE_RGB, 16, Bytes(24, 9));
  EXPECT_EQ(png(deep, &out), -5);
  EXPECT_EQ(png(Bytes(40, 'x'), &out), -5);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST(PngReader, TruncatedFilesFailWithoutReadingPastTheData) {
  Bytes rows(16 * 16 * 4);
  // Random bytes hardly compress, which keeps the file long enough for the cut at half its size to
  // fall inside the image data.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = (unsigned char)(std::rand() & 0xFF);
  Bytes file = sbtest::encodePng(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
  // The cuts fall after the 8-byte signature, inside the header chunk, right after that chunk (8 +
  // 25 = 33), midway, one byte before the 12-byte end chunk, and one byte before the end of the
  // file. Even the last, with all pixel data present, must fail.
  for (size_t n : {size_t(8), size_t(20), size_t(33), file.size() / 2, file.size() - 13, file.size() - 1}) {
    Decoded out;
    EXPECT_EQ(png(truncated(file, n), &out), -2) << n;
    EXPECT_EQ(out.pixels, nullptr);
  }
}

TEST(JpegReader, DecodesColourAndExpandsGreyToRgb) {
  const int w = 16, h = 8;
  Bytes rgb((size_t)w * h * 3), grey((size_t)w * h, 90);
  for (int i = 0; i < w * h; ++i) {
    rgb[i * 3] = 200;
    rgb[i * 3 + 1] = 40;
    rgb[i * 3 + 2] = 100;
  }
  Decoded colour;
  ASSERT_EQ(jpg(sbtest::encodeJpeg(w, h, 3, rgb), &colour), 0);
  EXPECT_EQ(colour.width, 16u);
  EXPECT_EQ(colour.height, 8u);
  EXPECT_EQ(colour.bitsPerPixel, 24u);
  EXPECT_EQ(colour.formatCode, 6u);
  // JPEG is lossy, so channels are compared with a tolerance; a flat colour keeps the error small.
  EXPECT_NEAR(colour.pixels[0], 200, 3);
  EXPECT_NEAR(colour.pixels[1], 40, 3);
  EXPECT_NEAR(colour.pixels[2], 100, 3);

  Decoded g;
  ASSERT_EQ(jpg(sbtest::encodeJpeg(w, h, 1, grey), &g), 0);
  EXPECT_EQ(g.bitsPerPixel, 24u) << "a grey file is delivered as what its code says";
  EXPECT_EQ(g.formatCode, 6u);
  // Offset of the last pixel, (16 * 8 - 1) * 3 = 381 of 384 bytes, which shows that the grey
  // expansion reaches the end of the buffer.
  size_t last = (size_t)(w * h - 1) * 3;
  EXPECT_NEAR(g.pixels[last], 90, 2);
  // The value may drift in compression, but the three channels are copies of one grey sample and
  // must match exactly.
  EXPECT_EQ(g.pixels[last], g.pixels[last + 1]);
  EXPECT_EQ(g.pixels[last], g.pixels[last + 2]);
}

// A reader that ended the process would take the whole test binary with it, so reaching the later
// checks is itself part of the result.
TEST(JpegReader, DamagedFilesFailInsteadOfEndingTheProcess) {
  Bytes rgb(32 * 32 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (unsigned char)(i * 13);
  Bytes file = sbtest::encodeJpeg(32, 32, 3, rgb, 90);
  Decoded out;
  // The last cut loses only 40 bytes, yet a nearly complete picture must still be refused rather
  // than delivered in part.
  for (size_t n : {size_t(2), size_t(30), file.size() / 2, file.size() - 40}) {
    EXPECT_EQ(jpg(truncated(file, n), &out), -2) << n;
  }
  Bytes garbage = file;
  // The first two bytes, the JPEG start marker, stay intact, so the data still begins like a JPEG
  // and fails further in.
  for (size_t i = 2; i < 60 && i < garbage.size(); ++i) garbage[i] = 0xFF ^ (unsigned char)i;
  EXPECT_EQ(jpg(garbage, &out), -2);
  EXPECT_EQ(jpg(Bytes(64, 0), &out), -2);
  EXPECT_EQ(out.pixels, nullptr);
  // A null buffer is an argument error, -6, and not damaged data, -2.
  EXPECT_EQ(LoadJPGFromMemory(nullptr, 10, &out), -6);
}

TEST(BmpReader, DeliversTopRowFirstInRgbOrArgbOrder) {
  // Width 3 at 24 bits: file rows of 9 bytes padded to 12.
  Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  Bytes rgb = {3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17};
  // Both storage orders must produce identical output, so callers never need to know how the file
  // was laid out.
  for (bool bottomUp : {true, false}) {
    Decoded out;
    ASSERT_EQ(bmp(sbtest::makeBmp(3, 2, 24, bgr, bottomUp), &out), 0);
    EXPECT_EQ(out.width, 3u);
    EXPECT_EQ(out.height, 2u);
    EXPECT_EQ(out.bitsPerPixel, 24u);
    EXPECT_EQ(out.formatCode, 0u);
    EXPECT_EQ(out.bytes(), rgb) << (bottomUp ? "bottom-up" : "top-down");
  }
  // Each stored B, G, R, A pixel comes out as A, R, G, B, which is a plain reversal of its four
  // bytes: 1, 2, 3, 4 becomes 4, 3, 2, 1.
  Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8};
  Decoded argb;
  ASSERT_EQ(bmp(sbtest::makeBmp(1, 2, 32, bgra), &argb), 0);
  EXPECT_EQ(argb.bytes(), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST(BmpReader, RefusesLyingAndTruncatedHeaders) {
  Bytes good = sbtest::makeBmp(4, 4, 24, Bytes(48, 7));
  Decoded out;
  Bytes noMagic = good;
  noMagic[0] = 'X';
  BMPFile file;
  std::memset(&file, 0, sizeof(file));
  EXPECT_EQ(LoadBMPFromMemory(noMagic.data(), (unsigned)noMagic.size(), &file), -4);
  Bytes taller = good;
  taller[22] = 5;  // five rows promised, four stored
  EXPECT_EQ(bmp(taller, &out), -2);
  Bytes wider = good;
  // The width is little-endian from byte 18, so these two bytes make it 65535, and one such row
  // alone needs far more than the 48 stored bytes.
  wider[18] = 0xFF;
  wider[19] = 0xFF;
  EXPECT_EQ(bmp(wider, &out), -2);
  // 54 bytes are both headers without any pixels; the last cut lacks a single pixel byte.
  for (size_t n : {size_t(1), size_t(10), size_t(40), size_t(54), good.size() - 1})
    EXPECT_EQ(bmp(truncated(good, n), &out), -2) << n;
  EXPECT_EQ(out.pixels, nullptr);

  sbtest::TempDir dir;
  sbtest::writeBytes(dir.file("tall.bmp"), taller);
  sbtest::writeBytes(dir.file("deep.bmp"), sbtest::makeBmp(2, 2, 16, Bytes(8, 1)));
  // The dispatcher gives -5 for the same bytes that gave -2 in memory above, and -2 for the 16-bit
  // depth.
  EXPECT_EQ(LoadImageFromFile(dir.file("tall.bmp").c_str(), &out), -5);
  EXPECT_EQ(LoadImageFromFile(dir.file("deep.bmp").c_str(), &out), -2);
  // The standalone BMP loader gives the other codes for the same two faults.
  EXPECT_EQ(LoadBMPFile(dir.file("tall.bmp").c_str(), &out), -2);
  EXPECT_EQ(LoadBMPFile(dir.file("deep.bmp").c_str(), &out), -5);
  EXPECT_EQ(out.pixels, nullptr);
  sbtest::writeBytes(dir.file("good.bmp"), good);
  ASSERT_EQ(LoadBMPFile(dir.file("good.bmp").c_str(), &out), 0);
  EXPECT_EQ(out.bytes(), Bytes(48, 7));
}

// Bit 0x20 of the descriptor means the top row is stored first. With it the stored rows keep their
// order; without it they are swapped, so 4, 5, 6 leads and becomes 6, 5, 4.
TEST(TgaReader, RawFilesKeepOrFlipRowsByTheOriginBit) {
  Bytes bgr = {1, 2, 3, 4, 5, 6};  // two rows of one pixel, as stored
  Decoded top, bottom, argb;
  ASSERT_EQ(tga(sbtest::makeTga(1, 2, 24, 0x20, bgr), &top), 0);
  EXPECT_EQ(top.bytes(), (Bytes{3, 2, 1, 6, 5, 4}));
  ASSERT_EQ(tga(sbtest::makeTga(1, 2, 24, 0x00, bgr), &bottom), 0);
  EXPECT_EQ(bottom.bytes(), (Bytes{6, 5, 4, 3, 2, 1}));
  ASSERT_EQ(tga(sbtest::makeTga(2, 1, 32, 0x28, Bytes{1, 2, 3, 4, 5, 6, 7, 8}), &argb), 0);
  EXPECT_EQ(argb.bytes(), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_EQ(argb.bitsPerPixel, 32u);
  EXPECT_EQ(argb.formatCode, 0u);
}

// In a packet's first byte the high bit marks a run and the low seven bits hold the count less
// one: 0x82 repeats one pixel 3 times, 0x01 is followed by 2 literal pixels.
TEST(TgaReader, RunLengthPacketsExpand) {
  // A run of three of one pixel, then two literal pixels: a 5 x 1 image.
  Bytes body = {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
  Decoded out;
  ASSERT_EQ(tga(sbtest::makeTga(5, 1, 24, 0x20, body, true), &out), 0);
  EXPECT_EQ(out.bytes(), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(TgaReader, RefusesOverrunsTruncationAndUnknownHeaders) {
  Decoded out;
  // The last packet runs one pixel past the image.
  EXPECT_EQ(tga(sbtest::makeTga(3, 1, 24, 0x20, Bytes{0x83, 1, 2, 3}, true), &out), -2);
  EXPECT_EQ(out.pixels, nullptr);
  // Packets whose pixel bytes are missing.
  Bytes rle = sbtest::makeTga(4, 1, 24, 0x20, Bytes{0x03, 1, 2, 3, 4, 5, 6}, true);
  EXPECT_EQ(tga(rle, &out), -2);
  // A run of one pixel whose three colour bytes are absent.
  EXPECT_EQ(tga(sbtest::makeTga(4, 1, 24, 0x20, Bytes{0x80}, true), &out), -2);
  // A raw body shorter than the header promises.
  Bytes raw = sbtest::makeTga(4, 4, 32, 0x20, Bytes(63, 1));
  EXPECT_EQ(tga(raw, &out), -2);
  // One byte short of the 18-byte TGA header.
  EXPECT_EQ(tga(Bytes(17, 0), &out), -2);
  Bytes colourMapped = sbtest::makeTga(1, 1, 24, 0x20, Bytes(3, 1));
  // Byte 2 is the image type; 1 means colour-mapped.
  colourMapped[2] = 1;
  EXPECT_EQ(tga(colourMapped, &out), -2);
  // Two by two pixels at 16 bits fill the 8 bytes exactly, so the depth alone is refused.
  EXPECT_EQ(tga(sbtest::makeTga(2, 2, 16, 0x20, Bytes(8, 1)), &out), -2);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST(ImageData, LoadReplacesOnlyOnSuccess) {
  sbtest::TempDir dir;
  std::string good = dir.file("good.tga");
  sbtest::writeBytes(good, sbtest::makeTga(2, 1, 32, 0x20, Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  ImageData image;
  EXPECT_EQ(image.Name(), "");
  ASSERT_TRUE(image.Load(good.c_str()));
  EXPECT_EQ(image.Name(), good);
  EXPECT_TRUE(image.IsLoaded());
  EXPECT_EQ(image.RowBytes(), 8u);
  EXPECT_EQ(image.TotalBytes(), 8u);
  // Kept to show that a failed load leaves the very same buffer in place, not just equal contents.
  unsigned char* pixels = image.Pixels();
  EXPECT_FALSE(image.Load(dir.file("missing.tga").c_str()));
  EXPECT_EQ(image.Name(), good);
  EXPECT_EQ(image.Pixels(), pixels);
  EXPECT_EQ(image.Pixels()[0], 4);

  EXPECT_FALSE(image.Create(0, 4, 32));
  // Create replaces the loaded image and its name; 3 x 2 at 24 bits takes 18 bytes, without row
  // padding.
  ASSERT_TRUE(image.Create(3, 2, 24));
  EXPECT_EQ(image.Name(), "noname");
  EXPECT_EQ(image.TotalBytes(), 18u);
  image.Unload();
  EXPECT_FALSE(image.IsLoaded());
  EXPECT_EQ(image.Pixels(), nullptr);
  EXPECT_EQ(image.Width(), 0u);
}

TEST(ImageWriters, BmpAndTgaWritersReadBack) {
  sbtest::TempDir dir;
  ImageData image;
  ASSERT_TRUE(image.Create(3, 2, 24));
  Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  image.SetData(rgb.data(), (int)rgb.size());
  // Rows of 9 bytes are padded to 12 in a BMP, so the round trip also covers adding and removing
  // the padding.
  ASSERT_TRUE(image.SaveBMP(dir.file("out.bmp").c_str()));
  ImageData back;
  ASSERT_TRUE(back.Load(dir.file("out.bmp").c_str()));
  EXPECT_EQ(Bytes(back.Pixels(), back.Pixels() + back.TotalBytes()), rgb);

  // A plain BMPData, not Decoded, because its pixels belong to the vector px and must not be
  // cleared through the record.
  BMPData argb;
  Bytes px = {255, 10, 20, 30, 128, 40, 50, 60};
  argb.width = 2;
  argb.height = 1;
  argb.bitsPerPixel = 32;
  argb.pixels = px.data();
  ASSERT_EQ(SaveTGA32Data(dir.file("out.tga").c_str(), &argb), 0);
  std::string written = sbtest::readFile(dir.file("out.tga"));
  Bytes file(written.begin(), written.end());
  ASSERT_EQ(file.size(), 18u + 8u);
  // Uncompressed true colour, 32 bits a pixel, top row first with 8 alpha bits.
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(file[16], 32);
  EXPECT_EQ(file[17], 0x28);
  EXPECT_EQ(Bytes(file.begin() + 18, file.end()), px) << "pixels as they are in memory";
}

TEST(ImageHelpers, FlipReversesRows) {
  Bytes px = {1, 2, 3, 4, 5, 6};
  BMPData data;
  data.width = 1;
  data.height = 2;
  data.bitsPerPixel = 24;
  // Allocated here instead of borrowed from px, since Clear is called on the record at the end.
  data.pixels = (unsigned char*)RH_MemAllocFunc(6);
  std::memcpy(data.pixels, px.data(), 6);
  EXPECT_EQ(FlipBMPData(&data), 0);
  EXPECT_EQ(Bytes(data.pixels, data.pixels + 6), (Bytes{4, 5, 6, 1, 2, 3}));
  data.Clear();
}

TEST(DxtDecoder, DecodesColourBlocksAndTheirAlpha) {
  // Colours: pure red 0xF800 and pure blue 0x001F; indices 0, 1, 2, 3 in the
  // first row, then all 0.
  const unsigned char colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  std::vector<char> out(4 * 4 * 4);
  char* dst = out.data();
  // Reads whatever the latest decode left in out, as R, G, B, A.
  auto px = [&](int i) {
    const unsigned char* p = (const unsigned char*)&out[i * 4];
    return Bytes(p, p + 4);
  };

  Bytes dxt1(colour, colour + 8);
  EXPECT_EQ(DECODEDDSFormat(2, dxt1.data(), 4, 4, &dst), 1);
  EXPECT_EQ(px(0), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(px(1), (Bytes{0, 0, 255, 255}));
  // Index 2 is two thirds of the first colour and one third of the second: 255 * 2 / 3 = 170 red
  // and 255 / 3 = 85 blue.
  EXPECT_EQ(px(2), (Bytes{170, 0, 85, 255}));
  EXPECT_EQ(px(3), (Bytes{85, 0, 170, 255}));
  EXPECT_EQ(px(4), px(0));

  // First colour not above the second: the fourth colour is transparent.
  Bytes dxt1a = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
  DECODEDDSFormat(2, dxt1a.data(), 4, 4, &dst);
  // In this mode index 2 is the plain average, 255 / 2 cut down to 127.
  EXPECT_EQ(px(2), (Bytes{127, 0, 127, 255}));
  EXPECT_EQ(px(3)[3], 0);

  Bytes dxt3(16, 0);
  // Four-bit alphas, low half first, are scaled by 17: 15 gives 255 and 5 gives 85.
  dxt3[0] = 0x5F;  // pixel 0 alpha 15, pixel 1 alpha 5
  std::copy(colour, colour + 8, dxt3.begin() + 8);
  DECODEDDSFormat(4, dxt3.data(), 4, 4, &dst);
  EXPECT_EQ(px(0)[3], 255);
  EXPECT_EQ(px(1)[3], 85);
  EXPECT_EQ(px(1)[2], 255);

  Bytes dxt5(16, 0);
  dxt5[0] = 255;
  dxt5[1] = 0;
  // Indices are three bits wide, so pixel 2 straddles this byte and the next, and reads 0.
  dxt5[2] = 0b00001000;  // pixel 0 index 0 (255), pixel 1 index 1 (0)
  std::copy(colour, colour + 8, dxt5.begin() + 8);
  DECODEDDSFormat(6, dxt5.data(), 4, 4, &dst);
  EXPECT_EQ(px(0)[3], 255);
  EXPECT_EQ(px(1)[3], 0);
  EXPECT_EQ(px(2)[3], 255);

  // Format 0 is plain RGB; the decoder adds an opaque alpha, checked on the last pixel.
  Bytes rgb(4 * 4 * 3, 9);
  DECODEDDSFormat(0, rgb.data(), 4, 4, &dst);
  EXPECT_EQ(px(15), (Bytes{9, 9, 9, 255}));
}
