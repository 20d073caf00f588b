#include "UserArchive/ArchivePicture.h"

#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <jpeglib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

struct Decoded {
  int width = 0, height = 0, components = 0;
  Pixels pixels;
};

// Decodes with libpng's own reader into the given format.
bool decodePng(const std::string& path, png_uint_32 format, Decoded& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = format;
  out.width = (int)image.width;
  out.height = (int)image.height;
  out.components = (int)PNG_IMAGE_PIXEL_CHANNELS(format);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

bool decodeJpeg(const std::string& path, Decoded& out) {
  std::string bytes = sbtest::readFile(path);
  if (bytes.empty()) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  out.width = (int)cinfo.output_width;
  out.height = (int)cinfo.output_height;
  out.components = cinfo.output_components;
  out.pixels.resize((size_t)out.width * out.height * out.components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out.pixels[(size_t)cinfo.output_scanline * out.width * out.components];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The IHDR fields: width, height, bit depth, colour type.
struct Header {
  unsigned width, height;
  int depth, colorType;
};
Header pngHeader(const std::string& file) {
  auto be32 = [&](size_t at) {
    return (unsigned)(unsigned char)file[at] << 24 | (unsigned)(unsigned char)file[at + 1] << 16 |
           (unsigned)(unsigned char)file[at + 2] << 8 | (unsigned)(unsigned char)file[at + 3];
  };
  return {be32(16), be32(20), (unsigned char)file[24], (unsigned char)file[25]};
}

// A smooth picture, so JPEG's losses stay small.
Pixels gradient(int w, int h, int bytesPerPixel) {
  Pixels p((size_t)w * h * bytesPerPixel);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bytesPerPixel; ++c)
        p[((size_t)y * w + x) * bytesPerPixel + c] = (unsigned char)(40 + x * 4 + y * 2 + c * 30);
  return p;
}

int maxDifference(const Pixels& a, const Pixels& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return a.size() == b.size() ? worst : 256;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

struct Picture : testing::Test {
  sbtest::TempDir dir;
  void SetUp() override { setTraceLevel(0); }
};

TEST_F(Picture, Png32KeepsRgbaPixels) {
  const Pixels two = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80};
  std::string path = dir.file("a.png");
  ASSERT_TRUE(ArchivePicture::SaveToPNG32(path.c_str(), two.data(), 2, 1));
  Header h = pngHeader(sbtest::readFile(path));
  EXPECT_EQ(h.width, 2u);
  EXPECT_EQ(h.height, 1u);
  EXPECT_EQ(h.depth, 8);
  EXPECT_EQ(h.colorType, 6);
  Decoded d;
  ASSERT_TRUE(decodePng(path, PNG_FORMAT_RGBA, d));
  EXPECT_EQ(d.pixels, two);
}

TEST_F(Picture, Png24KeepsBlackOpaqueAndOtherDepthsWriteTheirBytesAsGrey) {
  Pixels rgb = gradient(5, 3, 3);
  rgb[0] = rgb[1] = rgb[2] = 0;  // pure black stays opaque black
  std::string path24 = dir.file("b.png");
  ASSERT_TRUE(ArchivePicture::SaveToPNG24(path24.c_str(), rgb.data(), 5, 3));
  std::string file = sbtest::readFile(path24);
  EXPECT_EQ(pngHeader(file).colorType, 2);
  EXPECT_EQ(file.find("tRNS"), std::string::npos);
  Decoded d;
  ASSERT_TRUE(decodePng(path24, PNG_FORMAT_RGBA, d));
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(d.pixels[i * 4 + 3], 0xFF) << "pixel " << i;
    EXPECT_EQ(Pixels(d.pixels.begin() + i * 4, d.pixels.begin() + i * 4 + 3),
              Pixels(rgb.begin() + i * 3, rgb.begin() + i * 3 + 3));
  }

  // 16 bits a pixel: grey and alpha, each pixel's two bytes as they are.
  const Pixels p16 = {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x21, 0x08, 0x00, 0x00};
  std::string path16 = dir.file("c.png");
  ASSERT_TRUE(ArchivePicture::SaveToPNG16(path16.c_str(), p16.data(), 3, 2));
  Header h = pngHeader(sbtest::readFile(path16));
  EXPECT_EQ(h.colorType, 4);
  EXPECT_EQ(h.depth, 8);
  ASSERT_TRUE(decodePng(path16, PNG_FORMAT_GA, d));
  EXPECT_EQ(d.pixels, p16);

  // Another depth of a byte or more: grey, a byte a pixel, the first bytes
  // of each row (a row still spans the whole pixels' bytes).
  const Pixels p12 = {10, 11, 20, 21, 30, 31, 40, 41};  // 12 bits: a byte each, rows of 2
  std::string path12 = dir.file("d.png");
  ASSERT_TRUE(ArchivePicture::SaveToPNG(path12.c_str(), p12.data(), 2, 2, 12));
  EXPECT_EQ(pngHeader(sbtest::readFile(path12)).colorType, 0);
  ASSERT_TRUE(decodePng(path12, PNG_FORMAT_GRAY, d));
  EXPECT_EQ(d.pixels, (Pixels{10, 11, 20, 21}));
  // 48 bits: rows of 12 bytes, each giving its first two as grey (not the
  // first byte of each of its two pixels, 0 and 6 of the row).
  Pixels p48(2 * 2 * 6);
  for (std::size_t i = 0; i < p48.size(); ++i) p48[i] = (unsigned char)(100 + i);
  ASSERT_TRUE(ArchivePicture::SaveToPNG(path12.c_str(), p48.data(), 2, 2, 48));
  ASSERT_TRUE(decodePng(path12, PNG_FORMAT_GRAY, d));
  EXPECT_EQ(d.pixels, (Pixels{100, 101, 112, 113}));
}

// A screen of flat colour: a third of it is deflated to a few kB; the whole
// of it keeps its rows as they are, so its save fits a frame, and reads the
// same.
TEST_F(Picture, AWholeScreenKeepsItsRowsAndAPartOfItIsDeflated) {
  Pixels screen((std::size_t)480 * 272 * 3);
  for (std::size_t i = 0; i < screen.size(); i += 3) {
    screen[i] = 0x88;
    screen[i + 1] = 0xC8;
    screen[i + 2] = 0x60;
  }
  for (int x = 200; x < 248; ++x) screen[((std::size_t)150 * 480 + x) * 3] = 0xD0;  // a mark to find again
  const std::string part = dir.file("part.png"), whole = dir.file("whole.png");
  ASSERT_TRUE(ArchivePicture::SaveToPNG24(part.c_str(), screen.data(), 480, 90));
  ASSERT_TRUE(ArchivePicture::SaveToPNG24(whole.c_str(), screen.data(), 480, 272));
  EXPECT_LT(sbtest::readFile(part).size(), 8000u);
  EXPECT_GT(sbtest::readFile(whole).size(), screen.size());
  Decoded d;
  ASSERT_TRUE(decodePng(whole, PNG_FORMAT_RGB, d));
  EXPECT_EQ(d.pixels, screen);
}

TEST_F(Picture, JpegsDecodeCloseToThePictureAnd32BitDropsTheFourthByte) {
  const int w = 24, h = 17;  // not a multiple of the 8 x 8 blocks
  Pixels rgba = gradient(w, h, 4);
  Pixels rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  std::string p3 = dir.file("rgb.jpg"), p4 = dir.file("rgba.jpg"), pc = dir.file("cmyk.jpg");
  ASSERT_TRUE(ArchivePicture::SaveToJPG(p3.c_str(), rgb.data(), w, h));
  ASSERT_TRUE(ArchivePicture::SaveToJPG32(p4.c_str(), rgba.data(), w, h));
  EXPECT_EQ(sbtest::readFile(p3), sbtest::readFile(p4));
  Decoded d;
  ASSERT_TRUE(decodeJpeg(p3, d));
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.components, 3);
  EXPECT_LE(maxDifference(d.pixels, rgb), 6);

  ASSERT_TRUE(ArchivePicture::SaveToJPG32_CMYK(pc.c_str(), rgba.data(), w, h));
  ASSERT_TRUE(decodeJpeg(pc, d));
  EXPECT_EQ(d.components, 4);
  EXPECT_LE(maxDifference(d.pixels, rgba), 6);
}

TEST_F(Picture, PicturesThatCannotBeEncodedWriteNothing) {
  Pixels p = gradient(4, 4, 4);
  std::string path = dir.file("bad.png");
  EXPECT_FALSE(ArchivePicture::SaveToPNG(path.c_str(), p.data(), 4, 4, 4));  // rows shorter than a grey row
  EXPECT_FALSE(ArchivePicture::SaveToPNG(path.c_str(), p.data(), 4, 4, 0));
  EXPECT_FALSE(ArchivePicture::SaveToPNG32(path.c_str(), p.data(), 0, 4));
  EXPECT_FALSE(ArchivePicture::SaveToJPG(path.c_str(), p.data(), 4, -1));
  EXPECT_FALSE(ArchivePicture::SaveToJPG(path.c_str(), nullptr, 4, 4));
  EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST_F(Picture, MissingFolderFailsWithTheSystemsReason) {
  Pixels p = gradient(2, 2, 4);
  for (bool png : {true, false}) {
    std::string path = dir.file("none/x.img");
    testing::internal::CaptureStderr();
    bool ok = png ? ArchivePicture::SaveToPNG32(path.c_str(), p.data(), 2, 2)
                  : ArchivePicture::SaveToJPG32(path.c_str(), p.data(), 2, 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_EQ(err.rfind("Problem :", 0), 0u) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
  }
}

// Runs `save` in a child with a limit set up by `limit`; returns the child's result.
template <class Limit, class Save>
bool saveInChild(Limit limit, Save save) {
  pid_t child = ::fork();
  if (child == 0) {
    limit();
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Picture, FullOrReadOnlyPlacesFailAndKeepTheOldFile) {
  Pixels p(64 * 64 * 4);  // noise: encodes to far more than the limit below
  unsigned state = 12345;
  for (unsigned char& b : p) b = (unsigned char)((state = state * 1103515245u + 12345u) >> 24);
  std::string path = dir.file("drawing.png");
  sbtest::writeFile(path, "old");
  auto fileSizeLimit = [] {  // stands in for a full disk
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {512, 512};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  EXPECT_FALSE(saveInChild(fileSizeLimit, [&] { return ArchivePicture::SaveToPNG32(path.c_str(), p.data(), 64, 64); }));
  EXPECT_FALSE(saveInChild(fileSizeLimit, [&] { return ArchivePicture::SaveToJPG32(path.c_str(), p.data(), 64, 64); }));
  EXPECT_EQ(sbtest::readFile(path), "old");
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"drawing.png"});  // no partial file left

  ::chmod(dir.path().c_str(), 0555);
  auto unprivileged = [] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
  };
  EXPECT_FALSE(saveInChild(unprivileged, [&] { return ArchivePicture::SaveToPNG24(path.c_str(), p.data(), 32, 32); }));
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(sbtest::readFile(path), "old");
}

// A picture not written names its file and the door's reason, each way of
// opening: a folder the player may not enter, a folder at its name.
TEST_F(Picture, APictureNotWrittenNamesItsFileAndTheReason) {
  setTraceLevel(0xFFFFFFFFu);
  setTraceCategory(0xFFFFFFFFu);
  Pixels p(8 * 8 * 3, 0x80);
  const std::string photos = dir.file("Photos/");
  ASSERT_EQ(::mkdir(photos.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("Meadow.png").c_str(), 0755), 0);
  const std::string failed = sbtest::inEachWayOfOpening([&](const std::string&) {
    std::string wrong;
    const struct {
      std::string path, why;
    } cases[] = {
        {photos + "Meadow.png", "its folder: it may not be opened (permissions)"},
        {dir.file("Meadow.png"), "it is a folder, not a regular file"},
    };
    ::chmod(photos.c_str(), 0);
    for (const auto& c : cases) {
      testing::internal::CaptureStdout();
      const bool saved = ArchivePicture::SaveToPNG24(c.path.c_str(), p.data(), 8, 8);
      const std::string said = testing::internal::GetCapturedStdout();
      if (saved || said.find("picture " + c.path + " not written: " + c.why + "\n") == std::string::npos)
        wrong += c.path + ": " + said;
    }
    ::chmod(photos.c_str(), 0755);
    return wrong;
  });
  EXPECT_EQ(failed, "");
}

}  // namespace
