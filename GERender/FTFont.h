#pragma once
// The text engine: fonts from TrueType files rendered by FreeType into glyph
// pages, measuring, line breaking and drawing of wide-character text through
// the quad batcher. Flat functions with the prefix FTF_; everything runs on
// the thread that owns the GL context.
//
// Fonts with the same file and settings share one face entry (its glyph
// page, metrics and caches); every creation returns its own handle, which
// FTF_DestroyFont gives back. A font file is read once into memory, through
// the door, and its faces are made from those bytes. Each creation asks the
// file's identity (device, inode, size, change times) by its path beneath
// the title folder, which enters the face's key: a file changed on disk is
// opened and read again and makes a new face. An entry whose last handle is given back is
// kept for a while (the few used last), so a font made again - the next
// page's text in the same face and size - costs no rendering. Codes 0-255
// enter the face's glyph page the first time they are measured or drawn;
// any other character, or one that no longer fits that page, enters the
// face's glyph cache page on first use.
#include "GEBase/Math/tMath.h"
#include "GEBase/WholeFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef std::int32_t FTInt;
typedef std::uint32_t FTUInt;
typedef std::uint32_t FTDWORD;
typedef std::uint16_t FTUShort;
typedef std::int32_t FTBool;
// 20.12 fixed point (1.0 = 4096).
typedef tMath::tVector<Fixed, 2> FTVector2;
// Colours: red, green, blue, alpha.
typedef tMath::tVector<Fixed, 4> FTVector4;
// Column-major 4 x 4 in memory order: the translation is in elements 12, 13.
typedef tMath::tMatrix<Fixed, 4, 4> FTMatrix;
// Minimum and maximum corner, whole pixels.
struct FTAABB {
  int minX, minY, maxX, maxY;
};
typedef std::vector<std::wstring> FTWStringVector;

class GLTexture;
typedef GLTexture _FTTexture;

struct FTFGenConfig {
  FTInt resolution;     // dots per inch, at most 0xFFFF
  FTInt pointSize;      // below 4096
  FTInt italic;         // bit 0: slant every glyph
  FTInt lineSpacing;    // pixels added between lines
  FTInt charSpacing;    // pixels added after every character
  FTInt bold;           // bit 0: embolden every glyph
  FTInt antialias;      // 1: 256-level coverage, 0: one-bit
  FTInt preRender;      // 1: render the character range at creation
  FTUInt rangeCount;    // entries of the range table; 0: the whole range
  FTUShort firstChar;   // must be 0: the table is indexed by code
  FTUShort lastChar;
  const FTUShort* ranges;  // rangeCount (low, high) pairs, both inclusive
};

struct FTFConfig {
  _FTTexture* (*createTexture)(FTInt width, FTInt height, const void* pixels, const char* name);
  FTBool (*destroyTexture)(_FTTexture* texture);
};

namespace FTF_Internal {
struct FTFInfo;
struct FTFInfoInstance {
  FTFInfo* info;
};
}  // namespace FTF_Internal
typedef FTF_Internal::FTFInfoInstance _FTFont;

// Layout flags of the draw and box operations.
enum : FTDWORD {
  FTF_SHADOW = 0x1,
  FTF_UNDERLINE = 0x8,
  FTF_SINGLELINE = 0x10,
  FTF_SINGLELINE2 = 0x20,
  FTF_ALIGN_RIGHT = 0x200,
  FTF_ALIGN_HCENTER = 0x400,
  FTF_ALIGN_VCENTER = 0x1000,
  FTF_GLOW = 0x2000,
  FTF_ALIGN_BOTTOM = 0x8000,
};

// Per-character colours: the k-th glyph quad of a line takes palette entry
// indices[k]; entries are red, green, blue, alpha bytes in memory.
struct FTFontColorBuffer {
  const FTUShort* indices;
  const std::uint32_t* palette;
};

// 0: immediate drawing opens its own batch per line and sets the colour;
// other values: the caller keeps a batch open.
typedef FTInt FTF_RENDER_MODE;

// --- engine and fonts
FTBool FTF_Initialize(const FTFConfig* config);
void FTF_Uninitialize();
bool FTF_HasInitialized();
FTFGenConfig* FTF_InitConfig(FTFGenConfig* config);
_FTFont* FTF_CreateFont(const char* file, const FTFGenConfig* config);
// Fonts asked for by content (text layers of scene files, story texts):
// sizes and spacings beyond these limits are refused with a trace and give
// null. The limits are what a 480 x 272 page can show, well inside what the
// font engine accepts at all.
constexpr FTInt kFTFMaxUserPointSize = 256;
constexpr FTInt kFTFMaxUserSpacing = 4096;
_FTFont* FTF_CreatUesrFont(FTFGenConfig config, const char* name);
_FTFont* FTF_GetDefaultFont();
FTBool FTF_DestroyFont(_FTFont* font);
FTInt FTF_GetFontHeight(_FTFont* font);
FTInt FTF_GetLineSpace(_FTFont* font);
FTInt FTF_GetCharSpace(_FTFont* font);

// --- measuring and conversion
FTInt FTF_GetCharWidth(_FTFont* font, FTUShort code);
int FTF_GetStringWidth(_FTFont* font, const wchar_t* text);
// Code points of a NUL-terminated UTF-8 text, as long as the text is; a
// malformed or cut-short sequence becomes U+FFFD and is never read past.
void FTF_UFT8ToUnicode(const char* utf8, std::wstring& out);
// *out receives a malloc'ed, zero-terminated string; the caller frees it.
void FTF_Unicode2UTF8(wchar_t* values, unsigned count, char** out);

// --- drawing
FTBool FTF_DrawText(_FTFont* font, const wchar_t* text, FTInt x, FTInt y, FTVector4* colours,
                    FTInt boxWidth, FTInt boxHeight, FTDWORD flags, FTMatrix* matrix);
FTBool FTF_BufferedDrawText(_FTFont* font, const wchar_t* text, FTInt x, FTInt y, FTVector4* colours,
                            FTInt boxWidth, FTInt boxHeight, FTDWORD flags, FTMatrix* matrix);
FTBool FTF_Begin();
void FTF_Flush();
FTBool FTF_GetTextAABB(_FTFont* font, FTAABB& box, const wchar_t* text, FTInt x, FTInt y,
                       FTInt boxWidth, FTInt boxHeight, FTDWORD flags);
FTBool FTF_SetColorBuffer(const FTFontColorBuffer* buffer);
FTBool FTF_SetRenderMode(FTF_RENDER_MODE mode);
FTF_RENDER_MODE FTF_GetRenderMode();

namespace FTF_Internal {

// One glyph: its quad relative to the pen (x) and the top of the line (y),
// with a one-pixel margin, and its texture rectangle in 20.12 fixed point.
struct FTCharData {
  std::int16_t x0, y0, x1, y1;
  std::int16_t advance;
  std::int32_t s0, t0, s1, t1;
  std::uint32_t useCount;  // cache records: 1 on entry, +1 per draw
  std::uint32_t cell;      // cache records: cell in the cache page
  std::int32_t rows, width;
  std::uint16_t* pixels;   // held from loading until packed or uploaded
};

// Orders the line cache by box width, then text, for keys that hold the
// text or only view it.
struct LineCacheOrder {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::wstring_view(a.second) < std::wstring_view(b.second);
  }
};

struct FTFInfo {
  std::int32_t nextCacheCell = 0;
  _FTTexture* glyphPage = nullptr;
  std::int32_t height = 0;
  std::int32_t lineSpacing = 0;
  std::int32_t ascender = 0;
  std::int32_t descender = 0;
  std::int32_t bboxWidth = 0;
  std::int32_t bboxHeight = 0;
  std::int32_t underlinePosition = 0;
  std::int32_t underlineThickness = 0;
  // Laid-out lines by box width and text; looked up with a view of the text.
  std::map<std::pair<FTInt, std::wstring>, FTWStringVector, LineCacheOrder> lineCache;
  std::string key;
  std::vector<FTCharData> table;
  // Per table record: kNotRendered, kOnGlyphPage or kInGlyphCache.
  std::vector<std::uint8_t> tableState;
  std::map<std::uint32_t, FTCharData> cache;
  _FTTexture* cachePage = nullptr;
  void* face = nullptr;  // FT_Face
  // The font file's bytes, read once into memory: the face reads from them
  // as long as it lives, whatever becomes of the file. Shared with the other
  // faces made from the same file.
  std::shared_ptr<const ReadBuffer> fileBytes;
  std::int32_t refCount = 0;
  FTFGenConfig config{};
  // Cache page geometry: cells of cellWidth x cellHeight texels, `columns`
  // to a row, `cellCount` in all, on a square page of pageSize texels.
  std::int32_t cellWidth = 16;
  std::int32_t cellHeight = 16;
  std::int32_t columns = 16;
  std::int32_t cellCount = 256;
  std::int32_t pageSize = 256;
  // Glyph page geometry and its shelf cursor: glyphs are packed left to
  // right on shelves, a new shelf below the tallest glyph of the last one.
  std::int32_t pageWidth = 0;
  std::int32_t pageHeight = 0;
  std::int32_t shelfX = 1;
  std::int32_t shelfY = 1;
  std::int32_t shelfHeight = 0;
};

enum : std::uint8_t { kNotRendered = 0, kOnGlyphPage = 1, kInGlyphCache = 2 };

FTBool _loadFontBitmap(FTFInfo* info, FTDWORD code, FTCharData& record, FTBool forUpload);
FTCharData* _dynamicLoadBitmap(_FTFont* font, FTDWORD code);
// The record and page of a character, entering it into the cache if needed;
// null when it has no glyph.
FTCharData* _findGlyph(_FTFont* font, FTDWORD code, _FTTexture** page);
std::uint32_t _fontConfigHash(const FTFGenConfig* config);
const FTWStringVector& _getFontWordVector(_FTFont* font, const wchar_t* text, FTInt boxWidth,
                                          FTInt boxHeight);
FTVector2 _getFontStartPosition(_FTFont* font, const FTWStringVector& lines, FTInt boxWidth,
                                FTInt boxHeight, FTDWORD flags);
FTInt _getFontCharWidth(_FTFont* font, FTDWORD code);
FTInt _getFontStringWidth(_FTFont* font, const wchar_t* text);
void _UTF8ToUnicode(const char* utf8, std::wstring& out);
// Reads a font list's bytes pair by pair into `fonts` (name to file); each
// pair left out is described in `bad` ("line 4 ("X.ttf") names no font file
// for "Story"").
void _parseFontList(const unsigned char* data, std::size_t size, std::map<std::string, std::string>& fonts,
                    std::vector<std::string>& bad);
float _gaussianDistribution(float x, float y, float sigma);

extern FTInt _glowDrawAlpha[24];
// Glyphs rendered by FreeType since start (for tests and benchmarks).
extern std::uint64_t _glyphRenderCount;
// Font files handed to FreeType as a new face, and font files read, since
// start (for tests and fuzzing).
extern std::uint64_t _faceOpenCount;
extern std::uint64_t _fontFileReadCount;
// Face entries kept without a handle, at most kKeptFaces of them.
constexpr int kKeptFaces = 8;
int _keptFaceCount();

}  // namespace FTF_Internal
