// The one PNG encoder: every form decodes back to its pixels, and every file
// stores its rows unfiltered, deflated at the fastest level or, when asked,
// kept as they are.
#include "pngwriter/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The concatenated IDAT data of a PNG file.
Bytes idat(const Bytes& file) {
  Bytes data;
  // Chunks start after the 8-byte signature. Each is a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte CRC, so 12 bytes surround the data.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = ((std::size_t)file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    // An encoder may split one zlib stream over several IDAT chunks, so their data is joined in
    // file order before it is inflated.
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) data.insert(data.end(), &file[at + 8], &file[at + 8] + length);
    at += 12 + length;
  }
  return data;
}

// 5-6-5 words to 8-bit RGB, as a stored form with its own converter.
void from565(const std::uint8_t* src, std::uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    // Words are read low byte first, whatever the host's own order.
    const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
    // The low bits stay zero instead of repeating the high ones, so 0xFFFF becomes 248, 252, 248.
    dst[3 * x] = (std::uint8_t)(((v >> 11) & 0x1F) << 3);
    dst[3 * x + 1] = (std::uint8_t)(((v >> 5) & 0x3F) << 2);
    dst[3 * x + 2] = (std::uint8_t)((v & 0x1F) << 3);
  }
}

// The expected pixels are built here and compared with libpng's decoding. Filters and compression
// level don't show in decoded pixels, so the IDAT stream is then inflated separately to check
// them.
TEST(PngWriter, EachFormDecodesToItsPixelsFromUnfilteredRowsDeflatedAtTheFastestLevelOrKept) {
  const int w = 7, h = 5;
  struct Case {
    const char* name;
    int channels;
    std::size_t rowBytes;  // more than a row: the rows are read with their stride
    bool converted;
    png_uint_32 format;
    bool kept = false;  // rows not deflated
  } cases[] = {
      {"grey", 1, 9, false, PNG_FORMAT_GRAY},
      {"grey and alpha", 2, 15, false, PNG_FORMAT_GA},
      {"rgb", 3, 21, false, PNG_FORMAT_RGB},
      {"rgba", 4, 32, false, PNG_FORMAT_RGBA},
      {"5-6-5 rows", 3, 16, true, PNG_FORMAT_RGB},
      {"rgb kept", 3, 21, false, PNG_FORMAT_RGB, true},
      {"5-6-5 rows kept", 3, 16, true, PNG_FORMAT_RGB, true},
  };
  for (const Case& c : cases) {
    Bytes stored(c.rowBytes * h);
    // Padding bytes are filled too. 37 is odd and no case stores more than 160 bytes, so no value
    // repeats and a row read from the wrong offset shows.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = (std::uint8_t)(i * 37 + 11);
    Bytes want;  // the file's pixels, rows packed
    for (int y = 0; y < h; ++y) {
      Bytes row((std::size_t)w * c.channels);
      if (c.converted) from565(&stored[y * c.rowBytes], row.data(), w);
      else std::memcpy(row.data(), &stored[y * c.rowBytes], row.size());
      want.insert(want.end(), row.begin(), row.end());
    }
    pngwriter::Picture p;
    p.width = w;
    p.height = h;
    p.channels = c.channels;
    p.pixels = stored.data();
    p.rowBytes = c.rowBytes;
    if (c.converted) p.convertRow = from565;
    p.stored = c.kept;
    // Appended after what the caller holds, which is left as it was.
    const Bytes before = {1, 2, 3};
    Bytes out = before;
    std::string error;
    ASSERT_TRUE(pngwriter::encode(p, out, error)) << c.name << ": " << error;
    ASSERT_GT(out.size(), before.size()) << c.name;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), out.begin())) << c.name;
    // The held bytes are cut off so that the signature is at offset 0, as idat expects.
    const Bytes file(out.begin() + (long)before.size(), out.end());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << c.name;
    // Set after the header is read, since that call fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = c.format;
    Bytes got(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, got.data(), 0, nullptr)) << c.name;
    EXPECT_EQ(got, want) << c.name;

    const Bytes z = idat(file);
    ASSERT_GE(z.size(), 2u) << c.name;
    // The top two bits of the second header byte give the level. zlib writes 0 there for level 0
    // as well, so the kept forms pass too.
    EXPECT_EQ(z[1] >> 6, 0) << c.name << ": the zlib header names the fastest level";
    // Each row is preceded by its filter byte: rgb takes (21 + 1) * 5 = 110 bytes.
    Bytes raw(((std::size_t)w * c.channels + 1) * h);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, z.data(), z.size()), Z_OK) << c.name;
    ASSERT_EQ(rawSize, raw.size()) << c.name;
    // Filter type 0 means the row is unfiltered.
    for (int y = 0; y < h; ++y) EXPECT_EQ(raw[y * ((std::size_t)w * c.channels + 1)], 0) << c.name << " row " << y;
  }
}

// Flat colour deflates to almost nothing; kept, its rows are all there, in
// stored blocks.
TEST(PngWriter, KeptRowsAreStoredAsTheyAre) {
  const int w = 64, h = 64;
  const Bytes flat((std::size_t)w * 3 * h, 0x5A);
  for (bool kept : {false, true}) {
    pngwriter::Picture p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    p.pixels = flat.data();
    p.rowBytes = (std::size_t)w * 3;
    p.stored = kept;
    Bytes file;
    std::string error;
    ASSERT_TRUE(pngwriter::encode(p, file, error)) << error;
    const Bytes z = idat(file);
    ASSERT_GE(z.size(), 3u);
    if (kept) {
      // 12288 pixel bytes and 64 filter bytes, plus the zlib and block headers that make it
      // strictly greater.
      EXPECT_GT(z.size(), flat.size() + h);
      // The first deflate byte follows the 2-byte zlib header. Its bit 0 marks the last block and
      // the next two bits give the type, 0 being stored.
      EXPECT_EQ((z[2] >> 1) & 3, 0) << "a stored block";
    } else {
      EXPECT_LT(z.size(), flat.size() / 20);
    }
  }
}

TEST(PngWriter, PicturesItCannotEncodeGiveAReasonAndNoBytes) {
  // Only 256 bytes, while the "side too long" case claims rows of 32768, so that picture has to be
  // refused before its pixels are read.
  const Bytes pixels(64 * 4, 0x7F);
  struct Case {
    const char* name;
    int width, height, channels;
    const std::uint8_t* pixels;
    std::size_t rowBytes;
  } cases[] = {
      {"five channels", 4, 4, 5, pixels.data(), 20},
      {"no width", 0, 4, 4, pixels.data(), 16},
      {"negative height", 4, -1, 4, pixels.data(), 16},
      {"side too long", pngwriter::kMaxSide + 1, 1, 1, pixels.data(), 1 << 15},
      {"no pixels", 4, 4, 4, nullptr, 16},
      {"rows shorter than the width", 4, 4, 4, pixels.data(), 15},
  };
  for (const Case& c : cases) {
    pngwriter::Picture p;
    p.width = c.width;
    p.height = c.height;
    p.channels = c.channels;
    p.pixels = c.pixels;
    p.rowBytes = c.rowBytes;
    Bytes file;
    std::string error;
    EXPECT_FALSE(pngwriter::encode(p, file, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(file.empty()) << c.name;
  }
}

}  // namespace
