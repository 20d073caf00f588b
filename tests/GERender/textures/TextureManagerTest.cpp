#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GERender/GLTexture.h"
#include "GERender/ImageDataCache.h"
#include "GERender/Render2D.h"
#include "GERender/TextureManager.h"
#include "deviceplatform/HostSession.h"
#include "rendertest/Draw2D.h"
#include "rendertest/GLTestSupport.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <GLES/gl.h>
#include <png.h>

#include <string>
#include <vector>

using sbtest::Bytes;
using sbtest::Rgba;

namespace {

void advanceMs(unsigned ms) {
  host::Session::get().advanceClock((std::uint64_t)ms * 1000);
  sys::updateGlobalTimer();
}

bool near(const Rgba& a, const Rgba& b, int tolerance = 9) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class TextureTest : public sbtest::RenderTest {
protected:
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sys::startGlobalTimer();
    sbtest::set2D();
    manager = gxGetTextureManager2();
    manager->setBudget(GLTextureManager2::kDefaultBudget);
  }
  void TearDown() override {
    manager->setBudget(GLTextureManager2::kDefaultBudget);
    sbtest::RenderTest::TearDown();
  }
  // A width x height PNG of one RGBA colour in the title folder.
  std::string writePng(const std::string& name, int width, int height, Rgba c) {
    Bytes rows;
    for (int i = 0; i < width * height; ++i)
      rows.insert(rows.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b, (unsigned char)c.a});
    std::string path = sandbox.title.file(name);
    EXPECT_TRUE(sbtest::writeBytes(path, sbtest::encodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows)));
    return path;
  }
  sbtest::HostSandbox sandbox;
  GLTextureManager2* manager = nullptr;
};

TEST_F(TextureTest, ThirtyTwoBitPixelsTurnAlphaFirstIntoRgbaAndFillTheMask) {
  // (alpha, red, green, blue): opaque-ish, at the threshold, transparent.
  const unsigned char argb[] = {200, 10, 20, 30, 10, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
  GLTexture* t = manager->CreateTexture("argb", 2, 2, argb, 32, 0, 0, true);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->GetAlphaMaskValue(0, 0));
  EXPECT_FALSE(t->GetAlphaMaskValue(1, 0));  // alpha 10 is not above the threshold
  EXPECT_TRUE(t->GetAlphaMaskValue(0, 1));
  EXPECT_FALSE(t->GetAlphaMaskValue(1, 1));
  EXPECT_EQ(t->formatCode(), 1u);

  // A second upload of an uploaded texture changes nothing.
  const unsigned char other[64 * 4] = {0};
  EXPECT_EQ(t->Load(other, 8, 8, 32, "x"), 0);
  EXPECT_EQ(t->width(), 2u);

  GLTexture* rgb = manager->CreateTexture("rgb", 1, 1, "\x01\x02\x03", 24, 0, 0, true);
  ASSERT_NE(rgb, nullptr);
  EXPECT_TRUE(rgb->GetAlphaMaskValue(0, 0));
  // Below 24 bits without a format code there is no upload, and no reference.
  EXPECT_EQ(manager->CreateTexture("rgb", 1, 1, "\x01", 16, 0, 0, false), nullptr);
  EXPECT_EQ(rgb->refCount(), 1);
  manager->ReleaseTexture(t);
  manager->ReleaseTexture(rgb);
}

// Every pixel format the manager uploads, drawn and read back.
struct FormatCase {
  const char* name;
  unsigned code;
  unsigned palette;
  Bytes pixels;  // a 2 x 2 image of one colour
  Rgba expected;
  bool maskBit;  // for the first pixel, threshold 10
};

Bytes repeat(const Bytes& pixel, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

Bytes paletted(unsigned entryBytes, unsigned entries, const Bytes& entry, unsigned indexBytes) {
  Bytes out(entryBytes * entries, 0);
  std::copy(entry.begin(), entry.end(), out.begin() + entryBytes * 3);  // entry 3
  Bytes idx(indexBytes, entries == 16 ? 0x33 : 0x03);
  out.insert(out.end(), idx.begin(), idx.end());
  return out;
}

TEST_F(TextureTest, EveryPixelFormatUploadsDrawsAndFillsItsMask) {
  const std::vector<FormatCase> cases = {
      {"R8G8B8A8", 1, 0, repeat({255, 0, 0, 255}, 4), {255, 0, 0, 255}, true},
      {"R5G5B5A1", 2, 0, repeat({0x01, 0xF8}, 4), {255, 0, 0, 255}, false},  // 1-bit alpha never exceeds 10
      {"R5G6B5", 3, 0, repeat({0xE0, 0x07}, 4), {0, 255, 0, 255}, false},
      {"R4G4B4A4", 4, 0, repeat({0xFF, 0x00}, 4), {0, 0, 255, 255}, true},
      {"L8A8", 5, 0, repeat({128, 255}, 4), {128, 128, 128, 255}, true},
      {"R8G8B8", 6, 0, repeat({0, 255, 255}, 4), {0, 255, 255, 255}, false},
      {"L8", 7, 0, repeat({200}, 4), {200, 200, 200, 255}, false},
      {"P4 RGBA8", 1, 1, paletted(4, 16, {255, 255, 0, 255}, 2), {255, 255, 0, 255}, true},
      {"P8 RGBA8", 1, 2, paletted(4, 256, {255, 0, 255, 255}, 4), {255, 0, 255, 255}, true},
      {"P4 RGB5A1", 2, 1, paletted(2, 16, {0x01, 0xF8}, 2), {255, 0, 0, 255}, false},
      {"P8 RGB5A1", 2, 2, paletted(2, 256, {0x01, 0xF8}, 4), {255, 0, 0, 255}, false},
      {"P4 R5G6B5", 3, 1, paletted(2, 16, {0x1F, 0x00}, 2), {0, 0, 255, 255}, false},
      {"P8 R5G6B5", 3, 2, paletted(2, 256, {0x1F, 0x00}, 4), {0, 0, 255, 255}, false},
      {"P4 RGBA4", 4, 1, paletted(2, 16, {0x0F, 0x0F}, 2), {0, 255, 0, 255}, true},
      {"P8 RGBA4", 4, 2, paletted(2, 256, {0x0F, 0x0F}, 4), {0, 255, 0, 255}, true},
  };
  int x = 0;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    GLTexture* t = manager->CreateTexture(c.name, 2, 2, c.pixels.data(), 16, c.code, c.palette, true);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->glName(), 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(t->GetAlphaMaskValue(0, 0), c.maskBit);
    glClear(GL_COLOR_BUFFER_BIT);
    sbtest::drawTexture(t, x, 0, x + 16, 16);
    Rgba got = sbtest::pixelAt(x + 8, 8);
    EXPECT_TRUE(near(got, c.expected)) << got;
    manager->ReleaseTexture(t);
    EXPECT_EQ(manager->FindTexture(c.name), nullptr);
  }
}

TEST_F(TextureTest, RefusedFormatsAndSizesCreateNoGLTexture) {
  const unsigned char px[16] = {0};
  for (unsigned code : {0u, 8u}) {
    GLTexture t;
    EXPECT_EQ(t.Load(px, 2, 2, 16, "bad", code, 0), (int)0x80070057) << code;
    EXPECT_EQ(t.glName(), 0u);
  }
  GLTexture zero;
  EXPECT_EQ(zero.Load(px, 0, 2, 32, "zero"), (int)0x80070057);
  GLTexture deep;
  EXPECT_EQ(deep.Load(px, 2, 2, 16, "deep"), (int)0x80070057);
  GLTexture pal;
  EXPECT_EQ(pal.Load(px, 2, 2, 16, "pal", 6, 1), -1);
}

TEST_F(TextureTest, SharesLoadsByPathAndFreesOnTheLastRelease) {
  std::string path = writePng("a.png", 4, 4, {255, 0, 0, 255});
  const int live = GLTexture::s_TotalTextureCount;
  GLTexture* a = manager->LoadTexture(path.c_str(), false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(manager->LoadTexture(path.c_str(), false), a);
  EXPECT_EQ(a->refCount(), 2);
  EXPECT_EQ(manager->GetTexture(path.c_str()), a);
  EXPECT_EQ(a->refCount(), 2);
  manager->ReleaseTexture(path.c_str());
  EXPECT_EQ(manager->FindTexture(path), a);
  EXPECT_NE(a->glName(), 0u);
  manager->ReleaseTexture(path.c_str());
  EXPECT_EQ(manager->FindTexture(path), nullptr);
  EXPECT_EQ(GLTexture::s_TotalTextureCount, live);  // freed, not only forgotten

  EXPECT_EQ(manager->LoadTexture(sandbox.title.file("missing.png").c_str(), false), nullptr);
  // An unlisted existing file is loaded by GetTexture with one reference.
  GLTexture* g = manager->GetTexture(path.c_str());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->refCount(), 1);
  manager->ReleaseTexture(g);
  EXPECT_EQ(GLTexture::s_TotalTextureCount, live);
}

TEST_F(TextureTest, TooLargeFileImagesAreRefused) {
  std::string wide = writePng("wide.png", 513, 16, {1, 2, 3, 255});
  EXPECT_EQ(manager->LoadTexture(wide.c_str(), false), nullptr);
  GLTexture t;
  EXPECT_EQ(t.LoadFromfile(wide.c_str()), (int)0x80004005);
  std::string big = writePng("big.png", 512, 512, {1, 2, 3, 255});
  GLTexture* ok = manager->LoadTexture(big.c_str(), false);
  ASSERT_NE(ok, nullptr);
  manager->ReleaseTexture(ok);
}

TEST_F(TextureTest, ExtensionSearchAndAliases) {
  std::string base = sandbox.title.path() + "pic";
  writePng("pic.png", 4, 4, {0, 255, 0, 255});
  // Only the .png exists: found after .udi, .tga and .bmp were tried.
  GLTexture* t = manager->LoadTextureNoExpand(base.c_str(), "Leaf", nullptr, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->path(), base + ".png");
  EXPECT_EQ(t->name(), "Leaf");
  EXPECT_EQ(manager->FindTexture(base + ".png"), t);
  // A texture released through its pointer or alias is found and released.
  const int live = GLTexture::s_TotalTextureCount;
  manager->ReleaseTexture(t);
  EXPECT_EQ(manager->FindTexture(base + ".png"), nullptr);
  EXPECT_EQ(GLTexture::s_TotalTextureCount, live - 1);
  t = manager->LoadTextureNoExpand(base.c_str(), "Leaf", nullptr, false);
  manager->ReleaseTexture("Leaf");
  EXPECT_EQ(manager->FindTexture(base + ".png"), nullptr);

  // With an explicit extension the alias is ignored.
  t = manager->LoadTextureNoExpand((base + ".png").c_str(), "Ignored", nullptr, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name(), base + ".png");
  manager->ReleaseTexture(t);

  // A .udi beside the .png wins.
  Bytes udi = sbtest::makeUdi(2, 2, 1, 32, 0, repeat({9, 9, 9, 255}, 4), true);
  ASSERT_TRUE(sbtest::writeBytes(base + ".udi", udi));
  t = manager->LoadTextureNoExpand(base.c_str(), nullptr, nullptr, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->path(), base + ".udi");
  manager->ReleaseTexture(t);

  EXPECT_EQ(manager->LoadTextureNoExpand((sandbox.title.path() + "none").c_str(), "x", nullptr, false), nullptr);
}

TEST_F(TextureTest, BudgetEvictsTheLongestIdleFileTexturesAndReloadsThem) {
  // Six 64 x 64 RGBA files (16 KiB each) against a budget of four.
  const int each = 64 * 64 * 4;
  manager->setBudget(4 * each);
  std::vector<GLTexture*> textures;
  for (int i = 0; i < 6; ++i) {
    std::string path = writePng("t" + std::to_string(i) + ".png", 64, 64, {40 * i, 255, 0, 255});
    GLTexture* t = manager->LoadTexture(path.c_str(), true);
    ASSERT_NE(t, nullptr) << i;
    textures.push_back(t);
    EXPECT_LE(manager->GetVramInUse(), manager->budget());
    advanceMs(1000);
  }
  // The two oldest went, oldest first; the others stayed.
  EXPECT_EQ(textures[0]->glName(), 0u);
  EXPECT_EQ(textures[1]->glName(), 0u);
  for (int i = 2; i < 6; ++i) EXPECT_TRUE(textures[i]->InVRAM()) << i;
  EXPECT_EQ(manager->GetTextureInMemorycount(), 4);

  // Marked unused, texture 5 is the next to go, before the older texture 2.
  manager->MarkTextureUnUsed(textures[5]->path());
  advanceMs(1000);
  EXPECT_NE(textures[0]->GetID(), 0u);  // reload: evicts texture 5
  EXPECT_EQ(textures[5]->glName(), 0u);
  EXPECT_TRUE(textures[2]->InVRAM());
  EXPECT_EQ(textures[0]->lastUse(), sys::getTimeMS());
  EXPECT_TRUE(textures[0]->GetAlphaMaskValue(3, 3));  // the mask survives eviction
  EXPECT_LE(manager->GetVramInUse(), manager->budget());

  // The reloaded texture draws its own pixels.
  glClear(GL_COLOR_BUFFER_BIT);
  sbtest::drawTexture(textures[0], 0, 0, 32, 32);
  EXPECT_TRUE(near(sbtest::pixelAt(16, 16), {0, 255, 0, 255})) << sbtest::pixelAt(16, 16);

  // Everything resident was used just now: nothing may be evicted.
  for (GLTexture* t : textures)
    if (t->InVRAM()) t->GetID();
  GLTexture fresh(false, 10);
  fresh.Prepare(textures[1]->path().c_str());
  EXPECT_EQ(fresh.LoadImageContent(), (int)0x8007000E);
  EXPECT_EQ(fresh.glName(), 0u);
  manager->setBudget(GLTextureManager2::kDefaultBudget);
  for (GLTexture* t : textures) manager->ReleaseTexture(t);
  EXPECT_EQ(manager->GetVramInUse(), 0);
}

// .udi files whose data is shorter than their format code needs: the
// reader sizes the data by the header's bits per pixel, the upload by the code.
TEST_F(TextureTest, UdiDataShorterThanItsFormatNeedsIsRefused) {
  struct Case {
    const char* what;
    int w, h, code, bits, palette;
    size_t bytes;
  } cases[] = {
      {"4-byte pixels, header says 16 bits", 2, 2, 1, 16, 0, 8},
      {"256 four-byte entries, header says 16 bits", 2, 2, 1, 16, 2, 256 * 2 + 4},
      {"16 two-byte entries, odd pixel count missing its last index byte", 3, 1, 3, 16, 1, 32 + 1},
  };
  for (const Case& c : cases) {
    std::string path = sandbox.title.file("short.udi");
    ASSERT_TRUE(sbtest::writeBytes(path, sbtest::makeUdi(c.w, c.h, c.code, c.bits, c.palette, Bytes(c.bytes, 0x11), true)));
    GLTexture t(true, 10);
    EXPECT_EQ(t.LoadFromfile(path.c_str()), (int)0x80004005) << c.what;
    EXPECT_EQ(t.glName(), 0u) << c.what;
  }
}

TEST_F(TextureTest, FourBitPaletteWithAnOddPixelCountUsesItsLastIndex) {
  // Three pixels: indices 1, 2 in the first byte, 3 in the high half of the second.
  Bytes data(32, 0);
  const std::uint16_t entries[4] = {0, 0xF800, 0x07E0, 0x001F};  // red, green, blue (5-6-5)
  for (int i = 1; i < 4; ++i) {
    data[2 * i] = (unsigned char)entries[i];
    data[2 * i + 1] = (unsigned char)(entries[i] >> 8);
  }
  data.insert(data.end(), {0x12, 0x30});
  std::string path = sandbox.title.file("odd.udi");
  ASSERT_TRUE(sbtest::writeBytes(path, sbtest::makeUdi(3, 1, 3, 16, 1, data, false)));
  GLTexture* t = manager->LoadTexture(path.c_str(), true);
  ASSERT_NE(t, nullptr);
  t->setParam({GL_NEAREST, GL_CLAMP_TO_EDGE});
  t->UnloadContent();
  glClear(GL_COLOR_BUFFER_BIT);
  sbtest::drawTexture(t, 0, 0, 30, 10);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  EXPECT_TRUE(near(sbtest::pixelAt(5, 5), {255, 0, 0, 255})) << sbtest::pixelAt(5, 5);
  EXPECT_TRUE(near(sbtest::pixelAt(15, 5), {0, 255, 0, 255})) << sbtest::pixelAt(15, 5);
  EXPECT_TRUE(near(sbtest::pixelAt(25, 5), {0, 0, 255, 255})) << sbtest::pixelAt(25, 5);
  manager->ReleaseTexture(t);
}

// A texture evicted and uploaded again from the decoded-image cache must
// read its rows as the first upload did: 3 x 2 RGB rows are 9 bytes long.
// The cache keeps the buffer of the first upload, whichever way the file
// was decoded.
TEST_F(TextureTest, ReuploadFromTheImageCacheKeepsRowsUnsheared) {
  // The cache is off and empty again after the test, also when it stops early.
  struct CacheOnForThisTest {
    CacheOnForThisTest() {
      Imgc_SetEnable(true);
      Imgc_Clear();
    }
    ~CacheOnForThisTest() {
      Imgc_Clear();
      Imgc_SetEnable(false);
    }
  } cache;
  const Rgba texels[6] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  Bytes rgb;
  for (const Rgba& c : texels) rgb.insert(rgb.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b});
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"raw.udi", sbtest::makeUdi(3, 2, 6, 24, 0, rgb, false)},
      {"packed.udi", sbtest::makeUdi(3, 2, 6, 24, 0, rgb, true)},
      {"rows.png", sbtest::encodePng(3, 2, PNG_COLOR_TYPE_RGB, 8, rgb)},  // converted to RGBA
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::string path = sandbox.title.file(f.name);
    ASSERT_TRUE(sbtest::writeBytes(path, f.file));
    const GLTexture::TextureParam defaults = manager->mDefaultParam;
    manager->mDefaultParam = {GL_NEAREST, GL_CLAMP_TO_EDGE};
    GLTexture* t = manager->LoadTexture(path.c_str(), false);
    manager->mDefaultParam = defaults;
    ASSERT_NE(t, nullptr);
    for (int upload = 0; upload < 2; ++upload) {
      SCOPED_TRACE(upload == 0 ? "from the file" : "from the cache");
      if (upload == 1) {
        t->UnloadContent();  // the next use uploads the cached copy
        ASSERT_TRUE(sbtest::writeBytes(path, Bytes{'x'}));  // not from the file again
      }
      glClear(GL_COLOR_BUFFER_BIT);
      sbtest::drawTexture(t, 0, 0, 30, 20);
      for (int i = 0; i < 6; ++i) {
        Rgba got = sbtest::pixelAt(10 * (i % 3) + 5, 10 * (i / 3) + 5);
        EXPECT_TRUE(near(got, texels[i])) << "texel " << i << ": " << got;
      }
    }
    manager->ReleaseTexture(t);
  }
}

}  // namespace

namespace {

// A picture that does not decode is decoded and traced once, however often it
// is asked for (each frame that draws it asks); the same path holding another
// file is tried again.
TEST_F(TextureTest, ARefusedPictureIsRememberedAndNotDecodedEveryFrame) {
  const unsigned level = getTraceLevel(), category = getTraceCategory();
  setTraceLevel(0xFFFFFFFFu);
  setTraceCategory(0xFFFFFFFFu);
  const std::string empty = sandbox.title.file("MeadowSheet.png");
  ASSERT_TRUE(sbtest::writeBytes(empty, {}));
  const std::string flipped = writePng("PlaySheet.png", 64, 64, {10, 200, 30, 255});
  const std::string read = sbtest::readFile(flipped);
  Bytes bytes(read.begin(), read.end());
  ASSERT_GT(bytes.size(), 80u);
  for (std::size_t i = bytes.size() - 40; i < bytes.size() - 20; ++i) bytes[i] ^= 0x5A;  // inside the pixel data
  ASSERT_TRUE(sbtest::writeBytes(flipped, bytes));

  testing::internal::CaptureStdout();
  for (int frame = 0; frame < 50; ++frame) {
    EXPECT_EQ(manager->GetTexture(empty.c_str()), nullptr);
    EXPECT_EQ(manager->GetTexture(flipped.c_str()), nullptr);
    EXPECT_EQ(manager->LoadTexture(flipped.c_str(), false), nullptr);
  }
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sbtest::count(said, "GLTextureManager::LoadTexture failed! : " + empty + "\n"), 1) << said;
  EXPECT_EQ(sbtest::count(said, "GLTextureManager::LoadTexture failed! : " + flipped + "\n"), 1) << said;

  // Another file at the path (new size): read again, and drawn.
  writePng("MeadowSheet.png", 4, 4, {0, 0, 255, 255});
  GLTexture* mended = manager->GetTexture(empty.c_str());
  EXPECT_NE(mended, nullptr);
  if (mended) manager->ReleaseTexture(mended);
  setTraceLevel(level);
  setTraceCategory(category);
}

}  // namespace
