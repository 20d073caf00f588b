#include "GERender/FTFont.h"
#include "GERender/GLTexture.h"
#include "GERender/Render2D.h"
#include "GERender/TextureManager.h"
#include "rendertest/Draw2D.h"
#include "rendertest/FontFiles.h"
#include "rendertest/GLTestSupport.h"
#include "support/TestSupport.h"

#include <GLES/gl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using sbtest::Rgba;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FTVector4 colour(int r, int g, int b) {
  return {Fixed::fromRaw(r * 4096 / 255), Fixed::fromRaw(g * 4096 / 255), Fixed::fromRaw(b * 4096 / 255),
          Fixed::fromRaw(4096)};
}

FTFGenConfig config(int dpi = 96, int points = 17, int spacing = 0) {
  FTFGenConfig c;
  FTF_InitConfig(&c);
  c.resolution = dpi;
  c.pointSize = points;
  c.lineSpacing = -5;
  c.charSpacing = spacing;
  c.antialias = 1;
  c.preRender = 1;
  c.lastChar = 255;
  return c;
}

// Bounding box of the pixels that are not black.
struct Box {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};
Box litBox(const std::vector<unsigned char>& frame) {
  Box b;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const unsigned char* p = &frame[((size_t)y * 480 + x) * 4];
      if (p[0] > 40 || p[1] > 40 || p[2] > 40) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
    }
  return b;
}

// The engine runs in a title folder whose font list names the test font.
class TextTest : public sbtest::RenderTest {
protected:
  static void SetUpTestSuite() {
    static sbtest::TempDir title;
    std::string fonts = title.path() + "Data/Fonts/";
    ASSERT_EQ(std::system(("mkdir -p '" + fonts + "' && cp " + kDejaVu + " '" + fonts +
                           "ZqAndaleSans.ttf' && cp " + kDejaVu + " '" + fonts + "Story.ttf'")
                              .c_str()),
              0);
    ASSERT_TRUE(sbtest::writeFile(fonts + "FontList.txt", "StoryFont\nStory.ttf\n"));
    ASSERT_EQ(chdir(title.path().c_str()), 0);
  }
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sbtest::set2D();
    ASSERT_TRUE(FTF_Initialize(nullptr));
    FTFGenConfig c = config();
    font = FTF_CreateFont(kDejaVu, &c);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    FTF_SetColorBuffer(nullptr);
    FTF_DestroyFont(font);
    FTF_Uninitialize();
    sbtest::RenderTest::TearDown();
  }
  FTVector4 colours[2] = {colour(0, 0, 255), colour(255, 0, 0)};
  _FTFont* font = nullptr;
};

TEST_F(TextTest, DrawsAGlyphAtItsPlaceInTheTextColour) {
  FTF_DrawText(font, L"H", 100, 50, colours, 200, 50, 0, nullptr);
  std::vector<unsigned char> frame = sbtest::readFrame();
  Box b = litBox(frame);
  ASSERT_FALSE(b.empty());
  // The quad of 'H' lies one pixel right and down of (x, y) plus its record;
  // the margin texels are clear, so the ink lies strictly inside the quad.
  FTF_Internal::FTCharData& h = font->info->table['H'];
  EXPECT_GT(b.x0, 100 + 1 + h.x0);
  EXPECT_LT(b.x1, 100 + 1 + h.x1);
  EXPECT_GT(b.y0, 50 + 1 + h.y0);
  EXPECT_LT(b.y1, 50 + 1 + h.y1);
  // The stroke of the H near its left edge is solid text colour.
  Rgba stem = sbtest::pixelAt(b.x0, (b.y0 + b.y1) / 2);
  for (int x = b.x0; x < b.x0 + 3; ++x)
    if (sbtest::pixelAt(x, (b.y0 + b.y1) / 2).r > stem.r) stem = sbtest::pixelAt(x, (b.y0 + b.y1) / 2);
  EXPECT_GT(stem.r, 240);
  EXPECT_LT(stem.g + stem.b, 20);
  // The baseline lies point-size pixels below the line's top.
  EXPECT_EQ(b.y1, 50 + 1 + 17 - 1);
}

TEST_F(TextTest, NonAsciiLineGoesThroughTheGlyphCacheOnce) {
  const std::uint64_t rendered = FTF_Internal::_glyphRenderCount;
  FTVector4 green[2] = {colour(0, 0, 0), colour(0, 255, 0)};
  FTF_Begin();
  FTF_BufferedDrawText(font, L"Ωжé", 20, 100, green, 300, 40, 0x10, nullptr);
  FTF_Flush();
  // Ω and ж enter the glyph cache; é and the space (the line's tab width)
  // enter the glyph page, each the first time it is needed.
  EXPECT_EQ(FTF_Internal::_glyphRenderCount - rendered, 4u);
  Box b = litBox(sbtest::readFrame());
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.x0, 20);
  EXPECT_LE(b.x1, 20 + FTF_GetStringWidth(font, L"Ωжé") + 2);
  Rgba ink = sbtest::pixelAt(b.x0 + 1, (b.y0 + b.y1) / 2);
  for (int x = b.x0; x <= b.x1 && ink.g < 200; ++x) ink = sbtest::pixelAt(x, (b.y0 + b.y1) / 2);
  EXPECT_GT(ink.g, 200);
  EXPECT_LT(ink.r + ink.b, 20);
  // Drawing again renders no glyph.
  FTF_Begin();
  FTF_BufferedDrawText(font, L"Ωжé", 20, 100, green, 300, 40, 0x10, nullptr);
  FTF_Flush();
  EXPECT_EQ(FTF_Internal::_glyphRenderCount - rendered, 4u);
  EXPECT_EQ(font->info->cache.at(0x3A9).useCount, 3u);
}

TEST_F(TextTest, LargeCachedGlyphsDoNotOverwriteTheirNeighbours) {
  FTF_DrawText(font, L"Ω", 10, 10, colours, 100, 40, 0x10, nullptr);
  std::vector<unsigned char> before = sbtest::readFrame();
  // The widest glyphs of the face, entered right after it.
  FTF_DrawText(font, L"\u2031\u0489\u2030", 10, 100, colours, 300, 40, 0x10, nullptr);
  glClear(GL_COLOR_BUFFER_BIT);
  FTF_DrawText(font, L"Ω", 10, 10, colours, 100, 40, 0x10, nullptr);
  EXPECT_TRUE(sbtest::readFrame() == before);
  EXPECT_GE(font->info->cellWidth, font->info->bboxWidth + 2);
  EXPECT_GE(font->info->cellHeight, font->info->bboxHeight + 2);
}

TEST_F(TextTest, BufferedShadowIsDrawnInTheShadowColourBehindTheText) {
  FTF_Begin();
  FTF_BufferedDrawText(font, L"l", 50, 50, colours, 100, 40, 0x11, nullptr);
  FTF_Flush();
  Box b = litBox(sbtest::readFrame());
  ASSERT_FALSE(b.empty());
  // Red text at (x, y), its blue shadow one pixel right and down: the
  // shadow shows along the right and bottom edge of the ink.
  Rgba text = {0, 0, 0, 0};
  for (int x = b.x0; x <= b.x1; ++x)
    if (sbtest::pixelAt(x, b.y0 + 3).r > text.r) text = sbtest::pixelAt(x, b.y0 + 3);
  Rgba shadow = {0, 0, 0, 0};
  for (int x = b.x0; x <= b.x1; ++x)
    if (sbtest::pixelAt(x, b.y1).b > shadow.b) shadow = sbtest::pixelAt(x, b.y1);
  EXPECT_GT(text.r, 200);
  EXPECT_GT(shadow.b, 200);
  EXPECT_LT(shadow.r, 60);
}

TEST_F(TextTest, TabIsDrawnAsWideAsItIsMeasured) {
  EXPECT_EQ(FTF_GetStringWidth(font, L"a\tb"), FTF_GetStringWidth(font, L"a    b"));
  FTF_DrawText(font, L"a\tb", 10, 10, colours, 400, 40, 0x10, nullptr);
  std::vector<unsigned char> tab = sbtest::readFrame();
  glClear(GL_COLOR_BUFFER_BIT);
  FTF_DrawText(font, L"a    b", 10, 10, colours, 400, 40, 0x10, nullptr);
  EXPECT_TRUE(sbtest::readFrame() == tab);
}

TEST_F(TextTest, LineBreaking) {
  const int word = FTF_GetStringWidth(font, L"word");
  const int space = FTF_GetStringWidth(font, L" ");
  struct Case {
    const wchar_t* text;
    int box;
    std::vector<std::wstring> lines;
  };
  const std::vector<Case> cases = {
      {L"", 100, {}},
      {L"word word", word + space + word - 1, {L"word ", L"word"}},
      {L"word word word", 1, {L"word ", L"word ", L"word"}},
      // Line feeds do not break: the words they separated stay together.
      {L"word\nword\nword", word, {L"wordword", L"word"}},
      {L"word word", 400, {L"word word"}},
  };
  for (const Case& c : cases) {
    const FTWStringVector& lines = FTF_Internal::_getFontWordVector(font, c.text, c.box, 100);
    EXPECT_EQ(lines, c.lines) << c.box;
  }
  // The layout is cached per box width.
  EXPECT_EQ(FTF_Internal::_getFontWordVector(font, L"word word", 100000, 0).size(), 1u);
  EXPECT_EQ(FTF_Internal::_getFontWordVector(font, L"word word", 1, 0).size(), 2u);
}

TEST_F(TextTest, BlockPlacementAndTextBox) {
  FTWStringVector lines = {L"wide wide", L"w"};
  const int widest = FTF_GetStringWidth(font, L"wide wide");
  const int height = FTF_GetFontHeight(font);
  const int block = 2 * height - 5;
  struct Case {
    FTDWORD flags;
    int x, y;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0},
                                         {0x200, 300 - widest, 0},
                                         {0x400 | 0x200, (300 - widest) / 2, 0},
                                         {0x1000, 0, (100 - block) / 2},
                                         {0x8000 | 0x1000, 0, 100 - block}}) {
    FTVector2 p = FTF_Internal::_getFontStartPosition(font, lines, 300, 100, c.flags);
    EXPECT_EQ(p.x.toInt(), c.x) << c.flags;
    EXPECT_EQ(p.y.toInt(), c.y) << c.flags;
  }
  FTAABB box;
  FTF_GetTextAABB(font, box, L"", 5, 5, 100, 50, 0);
  EXPECT_EQ(box.minX, 0);
  EXPECT_EQ(box.maxY, height);
  FTF_GetTextAABB(font, box, L"word", 5, 5, 100, 50, 0x10 | 0x200);
  EXPECT_EQ(box.maxX, 100);
  EXPECT_EQ(box.minX, 100 - FTF_GetStringWidth(font, L"word"));
}

TEST_F(TextTest, Utf8DecodingIsBoundedByTheTerminator) {
  std::wstring out;
  FTF_UFT8ToUnicode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out);
  EXPECT_EQ(out, (std::wstring{L'a', 0xE9, 0x20AC, 0x1F600}));
  // Cut short: the lead byte's sequence ends at the terminator.
  for (const char* cut : {"\xE2\x82", "\xF0", "x\xFC\x80\x80"}) {
    char* copy = (char*)std::malloc(std::strlen(cut) + 1);  // exact size, for the sanitizer
    std::strcpy(copy, cut);
    FTF_UFT8ToUnicode(copy, out);
    EXPECT_FALSE(out.empty());
    std::free(copy);
  }
  // Continuation bytes are checked: a broken sequence is one replacement
  // character and the byte that broke it is read as itself.
  FTF_UFT8ToUnicode("\xC3" "A\x80" "b\xE2\x82" "c", out);
  EXPECT_EQ(out, (std::wstring{0xFFFD, L'A', 0xFFFD, L'b', 0xFFFD, L'c'}));
  // Long texts are kept whole.
  FTF_UFT8ToUnicode(std::string(3000, 'x').c_str(), out);
  EXPECT_EQ(out.size(), 3000u);

  wchar_t values[] = {L'a', 0xE9, 0x20AC, 0x1F600};
  char* utf8 = nullptr;
  FTF_Unicode2UTF8(values, 4, &utf8);
  EXPECT_STREQ(utf8, "a\xC3\xA9\xE2\x82\xAC");
  std::free(utf8);
}

TEST_F(TextTest, FacesAreSharedByFileAndSettingsButNotAcrossResolutions) {
  FTFGenConfig c = config(96, 17, 3);
  _FTFont* same = FTF_CreateFont(kDejaVu, &c);
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same, font);
  EXPECT_EQ(same->info, font->info);
  EXPECT_EQ(FTF_GetCharSpace(same), 0);  // the first creation's settings
  // 72 and 96 dpi differ only below the resolution's high byte: one shared
  // face would draw the 72 dpi text at the 96 dpi face's size.
  FTFGenConfig low = config(72, 17);
  _FTFont* at72 = FTF_CreateFont(kDejaVu, &low);
  ASSERT_NE(at72, nullptr);
  EXPECT_NE(at72->info, font->info);
  EXPECT_LT(FTF_GetFontHeight(at72), FTF_GetFontHeight(font));
  FTF_DestroyFont(same);
  EXPECT_EQ(FTF_GetFontHeight(font), font->info->height);  // still usable
  FTF_DrawText(font, L"x", 0, 0, colours, 50, 50, 0, nullptr);
  FTF_DestroyFont(at72);

  // A font that is missing or damaged is refused with its file named. The
  // refusals are remembered for the whole process: the files are this run's own.
  FTFGenConfig bad = config();
  sbtest::TempDir dir;
  const std::string damaged = dir.file("damaged.ttf");
  ASSERT_TRUE(sbtest::writeFile(damaged, std::string("\0\1\0\0not a font at all", 21)));
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{dir.file("missing.ttf"), "not found"},
                                     {damaged, "damaged or not a font"}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FTF_CreateFont(path.c_str(), &bad), nullptr);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("font " + path + " refused: " + reason), std::string::npos) << said;
    // Remembered: asked for again, at any size, it is neither read nor reported again.
    FTFGenConfig other = config(72, 12);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FTF_CreateFont(path.c_str(), &bad), nullptr);
    EXPECT_EQ(FTF_CreateFont(path.c_str(), &other), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  // Mended, the file is read again.
  ASSERT_TRUE(sbtest::writeFile(damaged, sbtest::readFile(kDejaVu)));
  _FTFont* mended = FTF_CreateFont(damaged.c_str(), &bad);
  EXPECT_NE(mended, nullptr);
  FTF_DestroyFont(mended);
}

TEST_F(TextTest, AFaceIsRenderedOnlyAsFarAsItIsUsedAndKeptForTheNextCreation) {
  // A new face renders nothing until a glyph is needed.
  FTFGenConfig big = config(96, 30);
  const std::uint64_t start = FTF_Internal::_glyphRenderCount;
  _FTFont* face = FTF_CreateFont(kDejaVu, &big);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(FTF_Internal::_glyphRenderCount, start);
  EXPECT_EQ(FTF_GetStringWidth(face, L"abba"), 2 * FTF_GetStringWidth(face, L"ab"));
  EXPECT_EQ(FTF_Internal::_glyphRenderCount - start, 2u);

  // Its last handle given back, the entry is kept: made again, it is the
  // same entry and renders nothing.
  FTF_Internal::FTFInfo* entry = face->info;
  FTF_DestroyFont(face);
  EXPECT_EQ(FTF_Internal::_keptFaceCount(), 1);
  face = FTF_CreateFont(kDejaVu, &big);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->info, entry);
  EXPECT_EQ(FTF_Internal::_keptFaceCount(), 0);
  FTF_GetStringWidth(face, L"abba");
  EXPECT_EQ(FTF_Internal::_glyphRenderCount - start, 2u);
  FTF_DestroyFont(face);

  // Only the faces given back last are kept; their pages go with them.
  GLTextureManager2& textures = *gxGetTextureManager2();
  const int pages = textures.GetTextureCount();
  for (int size = 10; size < 10 + FTF_Internal::kKeptFaces + 3; ++size) {
    FTFGenConfig c = config(96, size);
    FTF_DestroyFont(FTF_CreateFont(kDejaVu, &c));
  }
  EXPECT_EQ(FTF_Internal::_keptFaceCount(), FTF_Internal::kKeptFaces);
  // The 30-point face went (given back first), the fixture's 17-point face
  // has its handle; the last eight of the others are kept.
  EXPECT_EQ(textures.GetTextureCount(), pages - 1 + FTF_Internal::kKeptFaces);
}

TEST_F(TextTest, GlyphsRenderedOnDemandShareThePageWithoutOverlapAndOverflowIntoTheCache) {
  std::wstring all;
  for (wchar_t c = 33; c < 256; ++c) all += c;
  glClear(GL_COLOR_BUFFER_BIT);
  FTF_DrawText(font, all.c_str(), 0, 0, colours, 480, 272, 0, nullptr);
  FTF_Internal::FTFInfo* info = font->info;
  struct Rect {
    std::int32_t s0, t0, s1, t1;
  };
  std::vector<Rect> placed;
  int cached = 0;
  for (wchar_t c = 33; c < 256; ++c) {
    _FTTexture* page = nullptr;
    const FTF_Internal::FTCharData* g = FTF_Internal::_findGlyph(font, (FTDWORD)c, &page);
    ASSERT_NE(g, nullptr) << (int)c;
    if (page == info->cachePage) {
      ++cached;
      continue;
    }
    ASSERT_EQ(page, info->glyphPage) << (int)c;
    // Inside the page, and apart from every glyph placed before it (the
    // rectangles include each glyph's clear border, which two glyphs may share).
    EXPECT_GE(g->s0, 0);
    EXPECT_LE(g->s1, 4096);
    EXPECT_GE(g->t0, 0);
    EXPECT_LE(g->t1, 4096);
    const std::int32_t onePixelS = 4096 / info->pageWidth, onePixelT = 4096 / info->pageHeight;
    for (const Rect& r : placed)
      EXPECT_FALSE(g->s0 + onePixelS < r.s1 && r.s0 + onePixelS < g->s1 && g->t0 + onePixelT < r.t1 &&
                   r.t0 + onePixelT < g->t1)
          << (int)c;
    placed.push_back({g->s0, g->t0, g->s1, g->t1});
  }
  EXPECT_GT(placed.size(), 64u);
  EXPECT_GT(cached, 0) << "the page holds the usual glyphs, not the whole range";
  // A glyph of either page draws.
  glClear(GL_COLOR_BUFFER_BIT);
  FTF_DrawText(font, L"\u00FF", 100, 50, colours, 200, 50, 0, nullptr);
  EXPECT_FALSE(litBox(sbtest::readFrame()).empty());
}

TEST_F(TextTest, FontListNamesAndTheDefaultFont) {
  _FTFont* def = FTF_GetDefaultFont();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(FTF_GetDefaultFont(), def);
  EXPECT_NE(def->info->key.find("Data/Fonts/ZqAndaleSans.ttf"), std::string::npos);
  _FTFont* listed = FTF_CreatUesrFont(config(), "StoryFont");
  ASSERT_NE(listed, nullptr);
  EXPECT_NE(listed->info->key.find("Data/Fonts/Story.ttf"), std::string::npos);
  _FTFont* unlisted = FTF_CreatUesrFont(config(), "NoSuchFont");
  ASSERT_NE(unlisted, nullptr);
  EXPECT_EQ(unlisted->info, def->info);
  FTF_DestroyFont(listed);
  FTF_DestroyFont(unlisted);
  // Settings from content that the engine's own checks would stop the
  // program for (or no page could show) are refused with null.
  struct Bad {
    int pointSize, resolution, lineSpacing, charSpacing;
  } bad[] = {{5000, 72, 0, 0}, {4096, 72, 0, 0}, {257, 72, 0, 0}, {-1, 72, 0, 0},
             {12, 0x10000, 0, 0}, {12, 72, 1 << 20, 0}, {12, 72, 0, -(1 << 20)}};
  for (const Bad& b : bad) {
    FTFGenConfig c = config();
    c.pointSize = b.pointSize;
    c.resolution = b.resolution;
    c.lineSpacing = b.lineSpacing;
    c.charSpacing = b.charSpacing;
    EXPECT_EQ(FTF_CreatUesrFont(c, "StoryFont"), nullptr) << b.pointSize << " " << b.resolution;
  }
}

// The list is read pair by pair: a bad pair is named and left out (its font
// is the default one), the good pairs are kept; a file that is not text is
// refused whole.
TEST_F(TextTest, AFontListKeepsItsGoodPairsAndNamesEachBadOne) {
  const std::string list = "Data/Fonts/FontList.txt";
  const std::string good = sbtest::readFile(list);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
  // Read when the engine starts: start it again over each list.
  auto restart = [this] {
    FTF_DestroyFont(font);
    font = nullptr;
    FTF_Uninitialize();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(FTF_Initialize(nullptr));
    return testing::internal::GetCapturedStdout();
  };
  auto fileOf = [](const char* name) {
    _FTFont* listed = FTF_CreatUesrFont(config(), name);
    std::string key = listed ? listed->info->key : "(none)";
    FTF_DestroyFont(listed);
    return key.find("Story.ttf") != std::string::npos ? "Story.ttf" : "default";
  };
  struct Case {
    std::string list;
    const char* storyFont;  // the file StoryFont opens
    std::vector<std::string> said;  // in the trace, after "font list <list>"
    int lines;                      // trace lines naming the list
  } cases[] = {
      {"<Book>\n  <Page Name=\"Meadow1\"/>\n</Book>\n", "default",
       {": line 2 (\"  <Page Name=\"Meadow1\"/>\") names no font file for \"<Book>\"",
        ": line 3 (\"</Book>\") names a font but no file"}, 2},
      {"StoryFont\n../../Story.ttf\n", "default",
        {": line 2 (\"../../Story.ttf\") leads out of the title folder for \"StoryFont\""}, 1},
       {"StoryFont\nData\\..\\..\\Story.ttf\n", "default",
        {": line 2 (\"Data\\..\\..\\Story.ttf\") leads out of the title folder for \"StoryFont\""}, 1},
      {std::string("StoryFont\0\n", 11), "default", {" refused: it is not text; every font is the default one"}, 1},
      {"StoryFont\nStory.ttf\nOther\n", "Story.ttf", {": line 3 (\"Other\") names a font but no file"}, 1},
      {"Missing\r\nGone.ttf\r\nStoryFont\r\nStory.ttf\r\n", "Story.ttf",
       {": line 2 (\"Gone.ttf\") names no font file for \"Missing\"; that font is the default one"}, 1},
      {"StoryFont\n" + std::string(here) + "/Data/Fonts/Story.ttf\n", "default",
       {": line 2 (\"" + std::string(here) + "/Data/Fonts/Story.ttf\") leads out of the title folder for \"StoryFont\""}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.list);
    ASSERT_TRUE(sbtest::writeFile(list, k.list));
    const std::string said = restart();
    for (const std::string& part : k.said) EXPECT_NE(said.find("font list " + list + part), std::string::npos) << said;
    EXPECT_EQ(sbtest::count(said, "font list "), k.lines) << said;
    EXPECT_STREQ(fileOf("StoryFont"), k.storyFont);
  }
  // A long list of bad pairs is named in a few lines.
  std::string many;
  for (int i = 0; i < 500; ++i) many += "Font" + std::to_string(i) + "\nNone.ttf\n";
  ASSERT_TRUE(sbtest::writeFile(list, many + "StoryFont\nStory.ttf\n"));
  const std::string said = restart();
  EXPECT_NE(said.find("font list " + list + ": 497 more pairs name no font file"), std::string::npos) << said;
  EXPECT_STREQ(fileOf("StoryFont"), "Story.ttf");

  ASSERT_TRUE(sbtest::writeFile(list, good));
  EXPECT_EQ(restart(), "");
  EXPECT_STREQ(fileOf("StoryFont"), "Story.ttf");
  FTFGenConfig c = config();
  font = FTF_CreateFont(kDejaVu, &c);
}

// A font file whose glyph table lies past its end, as a file cut short
// leaves it: the table directory's offset of "glyf" moved far out.
std::string glyphTablePastTheEnd(std::string font) {
  const std::size_t tables = (std::size_t)(unsigned char)font[4] << 8 | (unsigned char)font[5];
  for (std::size_t i = 0; i < tables && 12 + 16 * i + 16 <= font.size(); ++i)
    if (font.compare(12 + 16 * i, 4, "glyf") == 0) font.replace(12 + 16 * i + 8, 4, "\x7F\xFF\xFF\x00", 4);
  return font;
}

// A listed font without its glyph data opens in FreeType, but draws
// nothing: it is refused with that reason, once, and its texts get no font
// (their callers draw nothing with it), said once; no other font is drawn
// in its place, the default one included.
TEST_F(TextTest, AFontWithoutItsGlyphsIsRefusedOnceAndItsTextsGetNoFont) {
  const std::string list = "Data/Fonts/FontList.txt";
  const std::string good = sbtest::readFile(list), dejaVu = sbtest::readFile(kDejaVu);
  const std::string defaultFont = "Data/Fonts/ZqAndaleSans.ttf";
  ASSERT_TRUE(sbtest::writeFile("Data/Fonts/Cut.ttf", glyphTablePastTheEnd(dejaVu)));
  ASSERT_TRUE(sbtest::writeFile(list, good + "CutFont\nCut.ttf\n"));
  FTF_DestroyFont(font);
  font = nullptr;
  FTF_Uninitialize();
  ASSERT_TRUE(FTF_Initialize(nullptr));
  const auto saidOnce = [](const std::string& said, const std::string& line) {
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said once\n" << said;
  };

  testing::internal::CaptureStdout();
  EXPECT_EQ(FTF_CreatUesrFont(config(), "CutFont"), nullptr);
  EXPECT_EQ(FTF_CreatUesrFont(config(72, 12), "CutFont"), nullptr);
  std::string said = testing::internal::GetCapturedStdout();
  saidOnce(said, "font Data/Fonts/Cut.ttf refused: its glyph of 'a' is empty: the glyph data is missing or cut short");
  saidOnce(said, "font Data/Fonts/Cut.ttf cannot be used: its texts are not shown");
  EXPECT_EQ(said.find(defaultFont), std::string::npos) << said;
  // The default font and the list's other font still open for their own texts.
  _FTFont* story = FTF_CreatUesrFont(config(), "StoryFont");
  EXPECT_NE(story, nullptr);
  FTF_DestroyFont(story);

  // The default damaged as well: a name the list does not hold, and the
  // engine's own default font, get no font; the list's other font is not
  // drawn in their place.
  ASSERT_TRUE(sbtest::writeFile(defaultFont + ".kept", sbtest::readFile(defaultFont)));
  ASSERT_TRUE(sbtest::writeFile(defaultFont, glyphTablePastTheEnd(dejaVu)));
  FTF_Uninitialize();
  ASSERT_TRUE(FTF_Initialize(nullptr));
  testing::internal::CaptureStdout();
  EXPECT_EQ(FTF_CreatUesrFont(config(), "NoSuchFont"), nullptr);
  EXPECT_EQ(FTF_GetDefaultFont(), nullptr);
  EXPECT_EQ(FTF_GetDefaultFont(), nullptr);
  said = testing::internal::GetCapturedStdout();
  saidOnce(said, "font " + defaultFont + " cannot be used: its texts are not shown");
  EXPECT_EQ(said.find("Story.ttf"), std::string::npos) << said;

  ASSERT_TRUE(sbtest::writeFile(defaultFont, sbtest::readFile(defaultFont + ".kept")));
  ASSERT_TRUE(sbtest::writeFile(list, good));
  FTF_Uninitialize();
  ASSERT_TRUE(FTF_Initialize(nullptr));
  // Mended, the default font is made again.
  EXPECT_NE(FTF_GetDefaultFont(), nullptr);
  FTFGenConfig c = config();
  font = FTF_CreateFont(kDejaVu, &c);
}

// How many pixels of the frame are lit.
int litPixels(const std::vector<unsigned char>& frame) {
  int lit = 0;
  for (std::size_t i = 0; i < frame.size(); i += 4) lit += frame[i] > 40 || frame[i + 1] > 40 || frame[i + 2] > 40;
  return lit;
}

// A face is made from the font file's bytes read into memory: the file cut
// short under a kept face leaves the face drawing every glyph, those it had
// not yet rendered too; a new creation sees the file as it is now.
TEST_F(TextTest, AFaceDrawsOnWhenItsFileIsCutShort) {
  const std::string path = "Data/Fonts/Shrinking.ttf";
  ASSERT_TRUE(sbtest::writeFile(path, sbtest::readFile(kDejaVu)));
  FTFGenConfig c = config(96, 20);
  _FTFont* face = FTF_CreateFont(path.c_str(), &c);
  ASSERT_NE(face, nullptr);
  FTF_DrawText(face, L"H", 10, 10, colours, 200, 50, 0, nullptr);
  ASSERT_EQ(::truncate(path.c_str(), 2048), 0);

  glClear(GL_COLOR_BUFFER_BIT);
  FTF_DrawText(face, L"Wq\u0416\u00DF", 100, 50, colours, 300, 50, 0, nullptr);
  const std::vector<unsigned char> frame = sbtest::readFrame();
  EXPECT_GT(litPixels(frame), 100);
  EXPECT_GT(FTF_GetStringWidth(face, L"Wq\u0416"), FTF_GetStringWidth(face, L"W"));

  testing::internal::CaptureStdout();
  EXPECT_EQ(FTF_CreateFont(path.c_str(), &c), nullptr);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("font " + path + " refused: "), std::string::npos) << said;
  FTF_DrawText(face, L"W", 10, 10, colours, 200, 50, 0, nullptr);
  FTF_DestroyFont(face);
}

// A font file is read once for all its faces, under any of its names; a
// file changed at the same path is read again and makes a new face, even
// where a face of the old one is kept.
TEST_F(TextTest, AFontFileIsReadOnceAndAChangedFileMakesANewFace) {
  const std::string path = "Data/Fonts/Once.ttf", link = "Data/Fonts/OnceLinked.ttf";
  ASSERT_TRUE(sbtest::writeFile(path, sbtest::readFile(kDejaVu)));
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink("Once.ttf", link.c_str()), 0);
  const std::uint64_t reads = FTF_Internal::_fontFileReadCount;
  FTFGenConfig sizes[] = {config(96, 17), config(72, 12), config(96, 30)};
  std::vector<_FTFont*> fonts;
  for (const FTFGenConfig& c : sizes) fonts.push_back(FTF_CreateFont(path.c_str(), &c));
  fonts.push_back(FTF_CreateFont(link.c_str(), &sizes[0]));
  for (_FTFont* f : fonts) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->info->fileBytes, fonts[0]->info->fileBytes);
  }
  EXPECT_EQ(FTF_Internal::_fontFileReadCount - reads, 1u);
  const int sansWidth = FTF_GetStringWidth(fonts[0], L"iiii");
  FTF_Internal::FTFInfo* kept = fonts[0]->info;
  for (_FTFont* f : fonts) FTF_DestroyFont(f);

  // Another font at the same path: a new face of the new bytes, not the kept one.
  ASSERT_TRUE(sbtest::writeFile(path, sbtest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")));
  const std::uint64_t faces = FTF_Internal::_faceOpenCount;
  _FTFont* changed = FTF_CreateFont(path.c_str(), &sizes[0]);
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed->info, kept);
  EXPECT_EQ(FTF_Internal::_faceOpenCount - faces, 1u);
  EXPECT_EQ(FTF_Internal::_fontFileReadCount - reads, 2u);
  EXPECT_GT(FTF_GetStringWidth(changed, L"iiii"), sansWidth);  // the monospaced font's
  FTF_DestroyFont(changed);
  ::unlink(link.c_str());
}

TEST_F(TextTest, ColourBufferColoursEachGlyphFromIndexZeroOnEveryLine) {
  const std::uint32_t palette[2] = {0xFF0000FFu, 0xFF00FF00u};  // red, green bytes in memory
  const FTUShort indices[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  FTFontColorBuffer buffer = {indices, palette};
  FTF_SetColorBuffer(&buffer);
  FTF_Begin();
  FTF_BufferedDrawText(font, L"ll ll", 10, 10, colours, FTF_GetStringWidth(font, L"ll "), 100, 0, nullptr);
  FTF_Flush();
  FTF_SetColorBuffer(nullptr);
  // Each line starts with a red glyph.
  const int step = FTF_GetFontHeight(font) - 5;
  for (int line = 0; line < 2; ++line) {
    bool red = false;
    for (int x = 10; x < 30 && !red; ++x) {
      Rgba p = sbtest::pixelAt(x, 10 + line * step + 12);
      red = p.r > 150 && p.g < 60;
      if (p.g > 150) break;
    }
    EXPECT_TRUE(red) << line;
  }
}

// A line is drawn in runs of glyphs of one page; whatever the runs, its
// pixels are those of its characters drawn one by one at their pens, pass
// after pass: pages alternating, a TAB, shadow, glow, matrices, and a
// glowing run longer than a batch slot holds.
TEST_F(TextTest, ALineDrawsAsItsCharactersDrawnOneByOne) {
  FTMatrix moved{}, scaled{};
  for (FTMatrix* m : {&moved, &scaled}) {
    for (int i = 0; i < 16; ++i) m->data()[i] = Fixed::fromRaw(i % 5 == 0 ? 4096 : 0);
    m->data()[12] = Fixed::fromRaw(7 * 4096 + 2048);
    m->data()[13] = Fixed::fromRaw(-3 * 4096);
  }
  scaled.data()[0] = Fixed::fromRaw(3000);
  scaled.data()[1] = Fixed::fromRaw(900);
  const std::wstring mixed = L"aΩb\tжcéΩd ll";
  const std::wstring longRun(170, L'l');
  struct Case {
    const char* name;
    const std::wstring* text;
    FTDWORD flags;
    FTMatrix* matrix;
  } cases[] = {
      {"plain", &mixed, FTF_SINGLELINE, nullptr},
      {"shadow", &mixed, FTF_SINGLELINE | FTF_SHADOW, nullptr},
      {"glow", &mixed, FTF_SINGLELINE | FTF_GLOW, nullptr},
      {"moved", &mixed, FTF_SINGLELINE | FTF_SHADOW, &moved},
      {"scaled", &mixed, FTF_SINGLELINE | FTF_SHADOW, &scaled},
      {"glowing run past a slot", &longRun, FTF_SINGLELINE | FTF_GLOW, nullptr},
  };
  Render2D& r2d = Render2D::instance();
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    const std::uint64_t calls = r2d.drawCallCount();
    FTF_Begin();
    FTF_BufferedDrawText(font, c.text->c_str(), 10, 60, colours, 460, 40, c.flags, c.matrix);
    FTF_Flush();
    const std::uint64_t lineCalls = r2d.drawCallCount() - calls;
    std::vector<unsigned char> line = sbtest::readFrame();
    glClear(GL_COLOR_BUFFER_BIT);
    // A shadowed line draws its shadow pass, one pixel right and down, in
    // colour 0 and then its text in colour 1; a pass alone lies one pixel
    // right and down of its origin.
    const bool shadow = (c.flags & FTF_SHADOW) != 0;
    FTF_Begin();
    for (int pass = 0; pass < (shadow ? 2 : 1); ++pass) {
      FTVector4 passColours[2] = {colours[shadow ? pass : 0], colours[shadow ? pass : 1]};
      for (std::size_t i = 0; i < c.text->size(); ++i) {
        const std::wstring one(1, (*c.text)[i]);
        const FTInt pen = FTF_GetStringWidth(font, c.text->substr(0, i).c_str());
        FTF_BufferedDrawText(font, one.c_str(), 10 + pen - pass, 60 - pass, shadow ? passColours : colours, 460, 40,
                             c.flags & ~FTF_SHADOW, c.matrix);
      }
    }
    FTF_Flush();
    EXPECT_TRUE(sbtest::readFrame() == line) << c.name;
    EXPECT_FALSE(litBox(line).empty()) << c.name;
    if (c.text == &longRun) {
      EXPECT_EQ(lineCalls, 2u) << "a full slot is drawn and the run goes on";
    }
  }
}

}  // namespace

// A bitmap font of our own: 'A' sits almost 32767 pixels right of its
// origin, 'B' has a 4 x 4 size but no bitmap (FreeType gives a null buffer),
// 'C' is a plain 4 x 4 block.
class OddGlyphTest : public TextTest {
protected:
  _FTFont* oddFont(int preRender) {
    std::string path = dir.file("odd.bdf");
    EXPECT_TRUE(sbtest::writeFile(
        path, sbtest::makeBdf(16, {{'A', 4, 4, 32765, 0, 8, {0xF0, 0x90, 0x90, 0xF0}},
                                   {'B', 4, 4, 0, 0, 8, {}, false},
                                   {'C', 4, 4, 0, 0, 8, {0xF0, 0xF0, 0xF0, 0xF0}}})));
    FTFGenConfig c = config(72, 16);
    c.preRender = preRender;
    c.firstChar = 0;
    c.lastChar = preRender ? 'C' : 0;
    return FTF_CreateFont(path.c_str(), &c);
  }
  sbtest::TempDir dir;
};

TEST_F(OddGlyphTest, GlyphsWithoutBitmapsOrWithFarOffsetsAreNotReadOutside) {
  for (int preRender : {1, 0}) {
    SCOPED_TRACE(preRender ? "pre-rendered page" : "glyph cache");
    _FTFont* odd = oddFont(preRender);
    ASSERT_NE(odd, nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    FTF_DrawText(odd, L"ABC", 10, 10, colours, 200, 40, 0x10, nullptr);
    _FTTexture* page = nullptr;
    const FTF_Internal::FTCharData* far = FTF_Internal::_findGlyph(odd, 'A', &page);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->x0, 32766);  // FreeType stops the offset at 32767
    EXPECT_EQ(far->x1, 32767) << "the 16-bit bound stops at its limit instead of wrapping";
    const FTF_Internal::FTCharData* blank = FTF_Internal::_findGlyph(odd, 'B', &page);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->advance, 8);
    // The block after the blank is drawn, and nothing of the blank.
    Box b = litBox(sbtest::readFrame());
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, 10 + 16);
    EXPECT_EQ(FTF_GetStringWidth(odd, L"ABC"), 24);
    FTF_DestroyFont(odd);
  }
}

TEST_F(TextTest, APreRenderedRangeNotStartingAtZeroIsRefused) {
  // The table is indexed by code: a range from 32 to 127 would be written past its 96 records.
  FTFGenConfig c = config();
  c.firstChar = 32;
  c.lastChar = 127;
  EXPECT_EQ(FTF_CreateFont(kDejaVu, &c), nullptr);
}

TEST_F(TextTest, BufferedDrawingWithoutAnOpenBatchWritesNothing) {
  Render2D& r2d = Render2D::instance();
  ASSERT_FALSE(r2d.isOpen());
  // Far more glyph quads (25 each with the glow) than a batch slot holds.
  std::wstring text(400, L'x');
  unsigned before[Render2D::kSlots];
  for (unsigned i = 0; i < Render2D::kSlots; ++i) before[i] = r2d.slot(i).quadCount();
  FTF_BufferedDrawText(font, text.c_str(), 0, 0, colours, 10000, 40, 0x10 | FTF_GLOW, nullptr);
  for (unsigned i = 0; i < Render2D::kSlots; ++i) EXPECT_EQ(r2d.slot(i).quadCount(), before[i]) << i;
  // With FTF_Begin the same call writes its quads.
  ASSERT_TRUE(FTF_Begin());
  FTF_BufferedDrawText(font, L"xx", 0, 0, colours, 100, 40, 0x10, nullptr);
  EXPECT_EQ(r2d.currentBuffer().quadCount(), 2u);
  FTF_Flush();
}
