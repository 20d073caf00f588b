// Fonts, face entries, glyph records, the pre-rendered glyph page and the
// glyph cache page.
#include "GERender/FTFont.h"

#include "GEBase/Assert.h"
#include "GEBase/Trace.h"
#include "GERender/GLTexture.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace FTF_Internal {

namespace {

struct FTContext {
  FT_Library library = nullptr;
  std::map<std::string, FTFInfo*> faces;
  ~FTContext();
};

FTContext& _context() {
  static FTContext context;
  return context;
}

FTFConfig _FTFConfig = {nullptr, nullptr};
_FTFont* _DefaultFont = nullptr;

const char kDefaultFontFile[] = "Data/Fonts/ZqAndaleSans.ttf";
const char kFontList[] = "Data/Fonts/FontList.txt";
const char kFontFolder[] = "Data/Fonts";

// Largest page of pre-rendered glyphs, and the largest glyph cache page.
constexpr int kMaxPageWidth = 1024;
constexpr int kMaxPageHeight = 512;
constexpr int kMaxCachePage = 512;
constexpr int kCacheCells = 256;

std::map<std::string, std::string> gs_FontMap;

FT_Face faceOf(FTFInfo* info) { return (FT_Face)info->face; }

std::int16_t clampInt16(std::int64_t v) { return (std::int16_t)std::min<std::int64_t>(std::max<std::int64_t>(v, -32768), 32767); }

void freeRecordPixels(FTCharData& record) {
  if (record.pixels) RH_MemFree(record.pixels);
  record.pixels = nullptr;
}

void freeEntry(FTFInfo* info) {
  for (FTCharData& record : info->table) freeRecordPixels(record);
  for (auto& entry : info->cache) freeRecordPixels(entry.second);
  info->~FTFInfo();
  RH_MemFree(info);
}

FTContext::~FTContext() {
  // Process exit: free what is still registered without calling FreeType or
  // GL again (either may already be gone).
  for (auto& entry : faces) freeEntry(entry.second);
  faces.clear();
}

// The smallest power of two, at least 2, not below n; 1 for n <= 1.
int pageSide(int n) {
  if (n <= 1) return 1;
  int side = 2;
  while (side < n) side <<= 1;
  return side;
}

// pixel / page as 20.12 fixed point, truncated.
std::int32_t texCoord(int pixel, int page) {
  return (std::int32_t)(((std::int64_t)pixel * 4096 * 4096) / ((std::int64_t)page * 4096));
}

void releaseEntry(FTFInfo* info) {
  FTContext& ctx = _context();
  GE_ASSERT_MSG(info, "pFont", __FILE__, __LINE__);
  if (--info->refCount > 0) return;
  if (_FTFConfig.destroyTexture) {
    _FTFConfig.destroyTexture(info->glyphPage);
    _FTFConfig.destroyTexture(info->cachePage);
  }
  if (info->face && ctx.library) FT_Done_Face(faceOf(info));
  ctx.faces.erase(info->key);
  freeEntry(info);
}

_FTFont* newHandle(FTFInfo* info) {
  _FTFont* font = (_FTFont*)RH_ALLOC(sizeof(_FTFont));
  if (!font) return nullptr;
  font->info = info;
  if (info->refCount++ == 0) {
    bool inserted = _context().faces.emplace(info->key, info).second;
    GE_ASSERT_MSG(inserted, "ret", __FILE__, __LINE__);
  }
  return font;
}

// Sizes the glyph cache page so that every cell holds the largest glyph the
// face can have at its size, with a clear texel around it.
void sizeCachePage(FTFInfo* info) {
  FT_Face face = faceOf(info);
  int w = info->bboxWidth + 2;
  int h = info->bboxHeight + 2;
  if (info->config.bold & 1) {
    w += 1;
    h += 1;
  }
  if (info->config.italic & 1) w += (int)std::ceil(0x5800 / 65536.0 * info->bboxHeight);
  (void)face;
  w = std::max(w, 16);
  h = std::max(h, 16);
  int page = 256;
  while (page < kMaxCachePage && (page / w) * (page / h) < kCacheCells) page <<= 1;
  w = std::min(w, page);
  h = std::min(h, page);
  info->cellWidth = w;
  info->cellHeight = h;
  info->columns = page / w;
  info->cellCount = std::min(kCacheCells, (page / w) * (page / h));
  info->pageSize = page;
}

_FTTexture* _create_texture_gl(FTInt width, FTInt height, const void* pixels, const char* name) {
  GLTextureManager2* manager = gxGetTextureManager2();
  if (GLTexture* existing = manager->FindTexture(name)) return existing;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  const std::uint32_t filter = manager->mDefaultParam.filter;
  manager->mDefaultParam.filter = GL_LINEAR;
  GLTexture* texture = manager->CreateTexture(name, (unsigned)width, (unsigned)height, pixels, 16, 5, 0, false);
  manager->mDefaultParam.filter = filter;
  return texture;
}

FTBool _destroy_texture_gl(_FTTexture* texture) {
  if (texture) gxGetTextureManager2()->ReleaseTexture(texture);
  return 1;
}

void readFontList() {
  gs_FontMap.clear();
  std::FILE* f = std::fopen(kFontList, "rb");
  if (!f) return;
  char name[256], file[256];
  auto readLine = [f](char* buffer) {
    if (!std::fgets(buffer, 256, f)) return false;
    char* lf = std::strchr(buffer, '\n');
    if (lf) *lf = '\0';
    return true;
  };
  while (readLine(name) && readLine(file)) gs_FontMap[name] = file;
  std::fclose(f);
}

}  // namespace

FTInt _glowDrawAlpha[24] = {0};
std::uint64_t _glyphRenderCount = 0;
extern const std::int8_t _glowDraw[24][2];

float _gaussianDistribution(float x, float y, float sigma) {
  const float pi = 3.14159265358979f;
  return std::exp((x * x + y * y) / (-2.0f * sigma * sigma)) / std::sqrt(2.0f * pi * sigma * sigma);
}

std::uint32_t _fontConfigHash(const FTFGenConfig* config) {
  GE_ASSERT_MSG(config && config->pointSize < (1 << 12), "config && config->pointSize < (1<<12)",
                __FILE__, __LINE__);
  GE_ASSERT_MSG(config->resolution <= 0xffff, "config->resolution <= 0xffff", __FILE__, __LINE__);
  std::uint32_t h = (std::uint32_t)config->lineSpacing & 0xFF;
  h |= (std::uint32_t)config->resolution & 0xFF00;
  h |= ((std::uint32_t)config->pointSize & 0xFFF) << 16;
  if (config->bold & 1) h |= 1u << 28;
  if (config->italic & 1) h |= 1u << 29;
  if (config->antialias) h |= 1u << 30;
  return h;
}

FTBool _loadFontBitmap(FTFInfo* info, FTDWORD code, FTCharData& record, FTBool forUpload) {
  FT_Face face = faceOf(info);
  if (!face) return 0;
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (info->config.bold & 1) FT_Outline_Embolden(&slot->outline, 64);
    if (info->config.italic & 1) {
      FT_Matrix shear = {0x10000, 0x5800, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(slot, &glyph) != 0) return 0;
  if (FT_Glyph_To_Bitmap(&glyph, info->config.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO,
                         nullptr, 1) != 0) {
    FT_Done_Glyph(glyph);
    return 0;
  }
  ++_glyphRenderCount;
  FT_BitmapGlyph bitmapGlyph = (FT_BitmapGlyph)glyph;
  const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
  const int width = (int)bitmap.width;
  const int rows = (int)bitmap.rows;
  freeRecordPixels(record);
  record.width = width;
  record.rows = rows;
  // A glyph can report a size without pixels (a null buffer), rows shorter
  // than its width needs, or a size no page could hold: it is kept as a
  // blank of its size rather than read.
  const int rowNeed = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (width + 7) / 8 : width;
  const bool readable = bitmap.buffer && bitmap.pitch >= rowNeed &&
                        (std::uint64_t)width * (std::uint64_t)rows <= (std::uint64_t)kMaxPageWidth * kMaxPageHeight;
  if (width > 0 && rows > 0 && readable) {
    record.pixels = (std::uint16_t*)RH_ALLOC((unsigned)(width * rows * 2));
    if (!record.pixels) {
      FT_Done_Glyph(glyph);
      return 0;
    }
    for (int y = 0; y < rows; ++y) {
      const unsigned char* row = bitmap.buffer + (std::ptrdiff_t)y * bitmap.pitch;
      for (int x = 0; x < width; ++x) {
        unsigned g;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          g = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        else
          g = row[x];
        record.pixels[y * width + x] =
            forUpload ? (std::uint16_t)((g << 8) | 0xFF) : (std::uint16_t)(0xFF00 | g);
      }
    }
  }
  const int left = bitmapGlyph->left;
  const int top = bitmapGlyph->top;
  const int size = info->config.pointSize;
  // The quad bounds are 16-bit: far offsets stop at the limits instead of
  // wrapping round to the other side.
  record.x0 = clampInt16((std::int64_t)left - 1);
  record.y0 = clampInt16((std::int64_t)size - top - 1);
  record.x1 = clampInt16((std::int64_t)left + width + 1);
  record.y1 = clampInt16((std::int64_t)size - top + rows + 1);
  record.advance = clampInt16(slot->advance.x >> 6);
  FT_Done_Glyph(glyph);
  return 1;
}

FTCharData* _dynamicLoadBitmap(_FTFont* font, FTDWORD code) {
  FTFInfo* info = font->info;
  FTCharData record{};
  if (!_loadFontBitmap(info, code, record, 1)) return nullptr;
  if (info->cache.empty() && !info->cachePage) {
    const size_t texels = (size_t)info->pageSize * info->pageSize;
    std::vector<std::uint16_t> zero(texels, 0);
    char name[300];
    std::snprintf(name, sizeof name, "<FontTexture_Cache %s>%d", info->key.c_str(), 0);
    info->cachePage = _FTFConfig.createTexture(info->pageSize, info->pageSize, zero.data(), name);
  }
  if (!info->cachePage) {
    freeRecordPixels(record);
    return nullptr;
  }
  std::uint32_t cell;
  if ((std::int32_t)info->cache.size() < info->cellCount) {
    cell = (std::uint32_t)info->nextCacheCell++;
  } else {
    auto victim = info->cache.begin();
    for (auto it = info->cache.begin(); it != info->cache.end(); ++it)
      if (it->second.useCount < victim->second.useCount) victim = it;
    cell = victim->second.cell;
    freeRecordPixels(victim->second);
    info->cache.erase(victim);
  }
  // The copy is read by the bitmap's own width; the glyph keeps inside its
  // cell and its clear border.
  const int srcWidth = record.width;
  record.width = std::min(std::max(record.width, 1), info->cellWidth - 2);
  record.rows = std::min(std::max(record.rows, 1), info->cellHeight - 2);
  const int cellX = (int)(cell % (std::uint32_t)info->columns) * info->cellWidth;
  const int cellY = (int)(cell / (std::uint32_t)info->columns) * info->cellHeight;

  // The whole cell is written, so nothing of an earlier glyph stays around it.
  std::vector<std::uint16_t> texels((size_t)info->cellWidth * info->cellHeight, 0);
  if (record.pixels) {
    for (int y = 0; y < record.rows; ++y)
      for (int x = 0; x < record.width; ++x)
        texels[(size_t)(y + 1) * info->cellWidth + (x + 1)] = record.pixels[y * srcWidth + x];
  }
  glBindTexture(GL_TEXTURE_2D, info->cachePage->GetID());
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glTexSubImage2D(GL_TEXTURE_2D, 0, cellX, cellY, info->cellWidth, info->cellHeight,
                  GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

  record.s0 = texCoord(cellX, info->pageSize);
  record.s1 = texCoord(cellX + record.width + 2, info->pageSize);
  record.t0 = texCoord(cellY, info->pageSize);
  record.t1 = texCoord(cellY + record.rows + 2, info->pageSize);
  freeRecordPixels(record);
  record.useCount = 1;
  record.cell = cell;
  return &(info->cache[code] = record);
}

FTCharData* _findGlyph(_FTFont* font, FTDWORD code, _FTTexture** page) {
  FTFInfo* info = font->info;
  code &= 0xFFFF;
  const FTDWORD n = info->config.preRender ? (FTDWORD)info->table.size() : 0;
  if (code < n) {
    if (page) *page = info->glyphPage;
    return &info->table[code];
  }
  auto it = info->cache.find(code);
  if (it != info->cache.end()) {
    if (page) *page = info->cachePage;
    return &it->second;
  }
  FTCharData* record = _dynamicLoadBitmap(font, code);
  if (page) *page = record ? info->cachePage : nullptr;
  return record;
}

}  // namespace FTF_Internal

using namespace FTF_Internal;

FTBool FTF_Initialize(const FTFConfig* config) {
  FTContext& ctx = _context();
  if (ctx.library) return 1;
  if (FT_Init_FreeType(&ctx.library) != 0) {
    ctx.library = nullptr;
    return 0;
  }
  const FTFConfig builtIn = {_create_texture_gl, _destroy_texture_gl};
  _FTFConfig = config ? *config : builtIn;
  if (!_FTFConfig.createTexture || !_FTFConfig.destroyTexture) _FTFConfig = builtIn;
  readFontList();
  for (int i = 0; i < 24; ++i) {
    const float dx = (float)_glowDraw[i][0], dy = (float)_glowDraw[i][1];
    _glowDrawAlpha[i] = (FTInt)(_gaussianDistribution(dx, dy, 4.0f) * 4096.0f + 0.5f);
  }
  return 1;
}

void FTF_Uninitialize() {
  FTContext& ctx = _context();
  if (_DefaultFont) {
    releaseEntry(_DefaultFont->info);
    RH_MemFree(_DefaultFont);
    _DefaultFont = nullptr;
  }
  if (ctx.library) {
    // Closing the library closes every face still open; entries that
    // outlive it must not close theirs again.
    for (auto& entry : ctx.faces) entry.second->face = nullptr;
    FT_Done_FreeType(ctx.library);
    ctx.library = nullptr;
  }
}

bool FTF_HasInitialized() { return _context().library != nullptr; }

FTFGenConfig* FTF_InitConfig(FTFGenConfig* config) {
  if (config) std::memset(config, 0, sizeof *config);
  return config;
}

namespace {

bool inRanges(const FTFGenConfig& config, unsigned code) {
  if (config.rangeCount == 0 || !config.ranges) return true;
  for (FTUInt i = 0; i < config.rangeCount; ++i)
    if (code >= config.ranges[2 * i] && code <= config.ranges[2 * i + 1]) return true;
  return false;
}

// Renders the pre-rendered range and packs it into one page, shelf by
// shelf, tallest glyphs first. False when the page cannot be made.
bool buildGlyphPage(FTFInfo* info) {
  const FTFGenConfig& config = info->config;
  const int count = (int)config.lastChar - (int)config.firstChar + 1;
  info->table.assign((size_t)std::max(count, 0), FTCharData{});
  std::uint64_t area = 0;
  int widest = 0;
  if (config.preRender) {
    for (int code = config.firstChar; code <= (int)config.lastChar; ++code) {
      if (!inRanges(config, (unsigned)code)) continue;
      FTCharData& record = info->table[(size_t)code];
      if (_loadFontBitmap(info, (FTDWORD)code, record, 0)) {
        area += (std::uint64_t)(record.width + 2) * (record.rows + 2);
        widest = std::max(widest, record.width);
      }
    }
  }
  const int s = (int)std::sqrt((double)area);
  int W = s <= 1 ? 1 : pageSide(s);
  // Every glyph must fit on a shelf of its own.
  if (widest + 2 >= W) W = pageSide(widest + 3);

  std::vector<FTCharData*> order;
  order.reserve(info->table.size());
  for (FTCharData& record : info->table) order.push_back(&record);
  std::stable_sort(order.begin(), order.end(), [](const FTCharData* a, const FTCharData* b) {
    const int ha = a->y1 - a->y0, hb = b->y1 - b->y0;
    if (ha != hb) return ha > hb;
    return (a->x1 - a->x0) > (b->x1 - b->x0);
  });

  // Place every record first, so the page size is known (and checked)
  // before a texel is written.
  struct Place {
    int x, y;
  };
  std::vector<Place> places(order.size());
  int x = 1, y = 1, h = 0, m = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const FTCharData& record = *order[i];
    if (x + record.width + 1 >= W) {
      y = y + h + 2;
      m = std::max(m, y);
      x = 1;
      h = 0;
    }
    places[i] = {x, y};
    h = std::max(h, record.rows);
    x = x + record.width + 2;
  }
  const int used = std::max(m, y + h + 2);
  const int H = used <= 1 ? 1 : pageSide(used);
  if (H > kMaxPageHeight || W > kMaxPageWidth) {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(__FILE__, __LINE__, false, false, false,
          "font %s: glyph page %d x %d exceeds %d x %d", info->key.c_str(), W, H, kMaxPageWidth,
          kMaxPageHeight);
    return false;
  }

  std::vector<std::uint16_t> buffer((size_t)W * H, 0x00FF);  // luminance 255, alpha 0
  for (size_t i = 0; i < order.size(); ++i) {
    FTCharData& record = *order[i];
    const Place p = places[i];
    if (record.pixels) {
      for (int ry = 0; ry < record.rows; ++ry)
        for (int rx = 0; rx < record.width; ++rx) {
          const unsigned g = record.pixels[ry * record.width + rx] & 0xFF;
          buffer[(size_t)(p.y + ry) * W + (p.x + rx)] = (std::uint16_t)((g << 8) | 0xFF);
        }
    }
    record.s0 = texCoord(p.x - 1, W);
    record.s1 = texCoord(p.x + record.width + 1, W);
    record.t0 = texCoord(p.y - 1, H);
    record.t1 = texCoord(p.y + record.rows + 1, H);
    freeRecordPixels(record);
  }
  char name[300];
  std::snprintf(name, sizeof name, "<FontTexture %s>%d", info->key.c_str(), 0);
  info->glyphPage = _FTFConfig.createTexture(W, H, buffer.data(), name);
  return info->glyphPage != nullptr;
}

}  // namespace

_FTFont* FTF_CreateFont(const char* file, const FTFGenConfig* config) {
  if (!file || !config) return nullptr;
  GE_ASSERT_MSG(config->pointSize < (1 << 12), "config && config->pointSize < (1<<12)", __FILE__, __LINE__);
  GE_ASSERT_MSG(config->resolution <= 0xffff, "config->resolution <= 0xffff", __FILE__, __LINE__);
  FTContext& ctx = _context();
  if (!ctx.library) return nullptr;
  // The pre-rendered table is indexed by character code from 0: a range
  // starting elsewhere would be read and written past its end.
  if (config->firstChar != 0) {
    GE_TRACE(__FILE__, "font %s refused: the pre-rendered range must start at 0, not %u", file,
             (unsigned)config->firstChar);
    return nullptr;
  }

  char path[256];
  if (std::strchr(file, '/') || std::strchr(file, '\\'))
    std::snprintf(path, sizeof path, "%s", file);
  else
    std::snprintf(path, sizeof path, "%s/%s", kFontFolder, file);

  // The resolution enters the key whole: faces at different resolutions
  // have glyphs of different sizes.
  char key[320];
  std::snprintf(key, sizeof key, "<Font %s, %d, %d>", path, (int)_fontConfigHash(config),
                (int)config->resolution);
  auto found = ctx.faces.find(key);
  if (found != ctx.faces.end()) return newHandle(found->second);

  void* memory = RH_ALLOC(sizeof(FTFInfo));
  if (!memory) return nullptr;
  FTFInfo* info = new (memory) FTFInfo();
  info->config = *config;
  info->key = key;
  info->lineSpacing = config->lineSpacing;
  FT_Face face = nullptr;
  if (FT_New_Face(ctx.library, path, 0, &face) != 0) {
    freeEntry(info);
    return nullptr;
  }
  if (FT_Set_Char_Size(face, (FT_F26Dot6)config->pointSize * 64, 0, (FT_UInt)config->resolution, 0) != 0) {
    FT_Done_Face(face);
    freeEntry(info);
    return nullptr;
  }
  info->face = face;
  const FT_Fixed ys = face->size->metrics.y_scale, xs = face->size->metrics.x_scale;
  info->height = (std::int32_t)(FT_MulFix(face->ascender - face->descender, ys) >> 6);
  info->ascender = (std::int32_t)(FT_MulFix(face->ascender, ys) >> 6);
  info->descender = (std::int32_t)(FT_MulFix(face->descender, ys) >> 6);
  info->bboxWidth = (std::int32_t)(FT_MulFix(face->bbox.xMax - face->bbox.xMin, xs) >> 6);
  info->bboxHeight = (std::int32_t)(FT_MulFix(face->bbox.yMax - face->bbox.yMin, ys) >> 6);
  info->underlinePosition = (std::int32_t)(FT_MulFix(face->underline_position, ys) >> 6);
  info->underlineThickness = face->underline_thickness >> 6;
  sizeCachePage(info);

  if (!buildGlyphPage(info)) {
    FT_Done_Face(face);
    freeEntry(info);
    return nullptr;
  }
  _FTFont* font = newHandle(info);
  if (!font) releaseEntry(info);
  return font;
}

_FTFont* FTF_CreatUesrFont(FTFGenConfig config, const char* name) {
  // Whatever a caller passes on from content stops here, before the font
  // engine's own checks (which are fatal).
  const bool sizeOk = config.pointSize >= 0 && config.pointSize <= kFTFMaxUserPointSize;
  const bool resolutionOk = config.resolution >= 0 && config.resolution <= 0xFFFF;
  const bool spacingOk = config.lineSpacing >= -kFTFMaxUserSpacing && config.lineSpacing <= kFTFMaxUserSpacing &&
                         config.charSpacing >= -kFTFMaxUserSpacing && config.charSpacing <= kFTFMaxUserSpacing;
  if (!sizeOk || !resolutionOk || !spacingOk) {
    GE_TRACE(__FILE__, "font %s refused: point size %d, resolution %d, spacing %d/%d (sizes 0 to %d, spacing %d)",
             name ? name : "(default)", (int)config.pointSize, (int)config.resolution, (int)config.lineSpacing,
             (int)config.charSpacing, (int)kFTFMaxUserPointSize, (int)kFTFMaxUserSpacing);
    return nullptr;
  }
  FTFGenConfig c;
  FTF_InitConfig(&c);
  c.resolution = config.resolution;
  c.pointSize = config.pointSize;
  c.italic = config.italic;
  c.lineSpacing = config.lineSpacing;
  c.charSpacing = config.charSpacing;
  c.bold = config.bold;
  c.antialias = config.antialias;
  c.preRender = config.preRender;
  c.rangeCount = 0;
  c.firstChar = 0;
  c.lastChar = 255;
  c.ranges = nullptr;
  auto it = name ? gs_FontMap.find(name) : gs_FontMap.end();
  return FTF_CreateFont(it != gs_FontMap.end() ? it->second.c_str() : kDefaultFontFile, &c);
}

_FTFont* FTF_GetDefaultFont() {
  if (_DefaultFont) return _DefaultFont;
  FTFGenConfig c;
  FTF_InitConfig(&c);
  c.resolution = 96;
  c.pointSize = 17;
  c.lineSpacing = -5;
  c.antialias = 1;
  c.preRender = 1;
  c.lastChar = 255;
  _DefaultFont = FTF_CreateFont(kDefaultFontFile, &c);
  return _DefaultFont;
}

FTBool FTF_DestroyFont(_FTFont* font) {
  if (!font) return 1;
  if (font == _DefaultFont) _DefaultFont = nullptr;
  releaseEntry(font->info);
  RH_MemFree(font);
  return 1;
}

FTInt FTF_GetFontHeight(_FTFont* font) {
  GE_ASSERT_MSG(font, "Font handle is empty", __FILE__, __LINE__);
  return font->info->height;
}

FTInt FTF_GetLineSpace(_FTFont* font) {
  GE_ASSERT_MSG(font, "Font handle is empty", __FILE__, __LINE__);
  return font->info->lineSpacing;
}

FTInt FTF_GetCharSpace(_FTFont* font) {
  GE_ASSERT_MSG(font, "Font handle is empty", __FILE__, __LINE__);
  return font->info->config.charSpacing;
}
