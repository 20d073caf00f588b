// Fonts, face entries, glyph records, the pre-rendered glyph page and the
// glyph cache page.
#include "GERender/FTFont.h"

#include "GEBase/Assert.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"
#include "GERender/GLTexture.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"
#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <GLES/gl.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace FTF_Internal {

namespace {

// What tells one font file from another at the same path, or the same file
// under two names: its device and inode, size, and times of change.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified = 0, changed = 0;
  long modifiedNs = 0, changedNs = 0;

  explicit FileIdentity(const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim.tv_sec),
        changed(st.st_ctim.tv_sec), modifiedNs(st.st_mtim.tv_nsec), changedNs(st.st_ctim.tv_nsec) {}
  FileIdentity() = default;
  auto fields() const { return std::tie(device, inode, size, modified, modifiedNs, changed, changedNs); }
  bool operator<(const FileIdentity& o) const { return fields() < o.fields(); }
};

// A font file as a path names it: the path and the file's identity.
using NamedFile = std::pair<std::string, FileIdentity>;

struct FTContext {
  FT_Library library = nullptr;
  std::map<std::string, FTFInfo*> faces;
  // Entries without a handle that are kept for a later creation, the one
  // given back first at the front. They stay in `faces`.
  std::vector<FTFInfo*> kept;
  // The bytes of the font files faces are made from, by the file's identity:
  // faces of one file at several sizes, or of one file under two names,
  // share one reading of it. The bytes go with the last face made from them.
  std::map<FileIdentity, std::weak_ptr<const ReadBuffer>> files;
  // Each identity met, numbered from 1 in the order met: a face's key names
  // its file's by that number.
  std::map<FileIdentity, unsigned> identities;
  // Font files refused since the engine started, by path and identity: a
  // damaged file is read once, not for every text that asks for it, and the
  // same path holding another file is read again.
  std::set<NamedFile> refused;
  // Font files the door opened since the engine started, by path and
  // identity: a further face of one is made from the bytes read then.
  std::set<NamedFile> opened;
  // Refusals already named ("path|reason"), and fonts named as unusable:
  // each is said once in a run (until the engine stops).
  std::set<std::string> said;
  std::set<std::string> unusable;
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
// A font file larger than this is not read.
constexpr std::size_t kMaxFontBytes = 32u << 20;

// Largest page of pre-rendered glyphs, and the largest glyph cache page.
constexpr int kMaxPageWidth = 1024;
constexpr int kMaxPageHeight = 512;
constexpr int kMaxCachePage = 512;
constexpr int kCacheCells = 256;
// The glyph page is sized for this many glyphs of the face's typical size:
// a book's texts use the letters, digits and punctuation; what does not fit
// goes to the glyph cache page.
constexpr int kPageGlyphs = 128;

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

// Frees an entry with its pages and face and forgets its key.
void destroyEntry(FTFInfo* info) {
  FTContext& ctx = _context();
  if (_FTFConfig.destroyTexture) {
    _FTFConfig.destroyTexture(info->glyphPage);
    _FTFConfig.destroyTexture(info->cachePage);
  }
  if (info->face && ctx.library) FT_Done_Face(faceOf(info));
  ctx.faces.erase(info->key);
  freeEntry(info);
}

// Gives back one handle's hold on the entry. The last one keeps the entry
// for a later creation while the engine runs; the entry given back longest
// ago goes when more than kKeptFaces are kept.
// Writes w x h luminance-alpha texels into the page at (x, y), leaving the
// bound texture and the unpack alignment as they were.
void uploadTexels(_FTTexture* page, int x, int y, int w, int h, const std::uint16_t* texels) {
  if (w <= 0 || h <= 0) return;
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glBindTexture(GL_TEXTURE_2D, page->GetID());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
}

void releaseEntry(FTFInfo* info) {
  FTContext& ctx = _context();
  GE_ASSERT_MSG(info, "pFont", __FILE__, __LINE__);
  if (--info->refCount > 0) return;
  if (!ctx.library) {
    destroyEntry(info);
    return;
  }
  ctx.kept.push_back(info);
  if ((int)ctx.kept.size() > kKeptFaces) {
    FTFInfo* oldest = ctx.kept.front();
    ctx.kept.erase(ctx.kept.begin());
    destroyEntry(oldest);
  }
}

void destroyKeptEntries() {
  FTContext& ctx = _context();
  std::vector<FTFInfo*> kept;
  kept.swap(ctx.kept);
  for (FTFInfo* info : kept) destroyEntry(info);
}

// Why a face that opened cannot draw, or empty when it can. A font whose
// glyph data is missing or cut short still opens, and every glyph then loads
// empty or not at all: the glyph of the first of a few common characters the
// face maps is loaded to tell. A face that maps none of them is not judged.
std::string glyphDataProblem(FT_Face face) {
  for (const char c : {'a', 'A', '0'}) {
    const FT_UInt index = FT_Get_Char_Index(face, (FT_ULong)c);
    if (index == 0) continue;
    if (const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING))
      return std::string("its glyph of '") + c + "' does not load (FreeType error " + std::to_string((int)error) + ")";
    const FT_GlyphSlot slot = face->glyph;
    const bool drawn = slot->format == FT_GLYPH_FORMAT_OUTLINE  ? slot->outline.n_contours > 0
                       : slot->format == FT_GLYPH_FORMAT_BITMAP ? slot->bitmap.rows > 0
                                                                : true;
    if (!drawn) return std::string("its glyph of '") + c + "' is empty: the glyph data is missing or cut short";
    return std::string();
  }
  return std::string();
}

_FTFont* newHandle(FTFInfo* info) {
  _FTFont* font = (_FTFont*)RH_ALLOC(sizeof(_FTFont));
  if (!font) return nullptr;
  font->info = info;
  if (info->refCount++ == 0) {
    FTContext& ctx = _context();
    auto kept = std::find(ctx.kept.begin(), ctx.kept.end(), info);
    if (kept != ctx.kept.end()) {
      ctx.kept.erase(kept);
    } else {
      bool inserted = ctx.faces.emplace(info->key, info).second;
      GE_ASSERT_MSG(inserted, "ret", __FILE__, __LINE__);
    }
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

// The path a font file is opened by: a name with a folder in it as it
// stands, else the name in the font folder; at most 255 characters.
std::string fontPath(const char* file) {
  const bool folder = std::strchr(file, '/') || std::strchr(file, '\\');
  std::string path = folder ? std::string(file) : std::string(kFontFolder) + "/" + file;
  if (path.size() > 255) path.resize(255);
  return path;
}

bool inRanges(const FTFGenConfig& config, unsigned code) {
  if (config.rangeCount == 0 || !config.ranges) return true;
  for (FTUInt i = 0; i < config.rangeCount; ++i)
    if (code >= config.ranges[2 * i] && code <= config.ranges[2 * i + 1]) return true;
  return false;
}

// The number of a file's identity, given when it is first met (never given
// to another while the title runs).
unsigned identityNumber(const FileIdentity& identity) {
  auto& known = _context().identities;
  return known.emplace(identity, (unsigned)known.size() + 1).first->second;
}

// The status of the file `path` names, beneath the title folder (links
// followed), in one call: it tells a face already made, or a file refused,
// from a changed file. Only the door's open reads a font, and it judges
// where the file really lies; false unless it is a regular file.
bool statFont(const char* path, struct stat& st) {
  const host::door::HeldFolder folder = host::door::titleFolder();
  return ::fstatat(path[0] == '/' ? AT_FDCWD : folder.fd(), path, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Names a font file that is refused, with the reason, once.
void refuse(const char* path, const std::string& reason) {
  if (_context().said.insert(std::string(path) + "|" + reason).second)
    GE_TRACE(__FILE__, "font %s refused: %s", path, reason.c_str());
}

// The `size` bytes of an open font file (its size as the door found it)
// into `out`; null, or why not. A file that ends sooner as it is read (cut
// under the reader) is not taken.
const char* readFontFile(int fd, std::size_t size, ReadBuffer& out) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return host::door::Why(host::door::Reason::Unreadable).words();
    if (n == 0) return "it changed while it was read";
    got += (std::size_t)n;
  }
  return nullptr;
}

// Says once that the font a text asked for cannot be used.
void sayUnusable(const char* file) {
  const std::string path = fontPath(file);
  if (_context().unusable.insert(path).second)
    GE_TRACE(__FILE__, "font %s cannot be used: its texts are not shown", path.c_str());
}

// At most this many of a font list's bad pairs are named one by one; the
// rest are counted in one line, so a list that is another file does not
// flood the trace.
constexpr int kNamedBadPairs = 3;

void readFontList() {
  gs_FontMap.clear();
  constexpr std::size_t kMaxListBytes = 64 * 1024;
  std::vector<unsigned char> bytes;
  const char* why = nullptr;
  host::door::Why read;
  if (!readWholeFile(kFontList, bytes, kMaxListBytes, &read)) {
    // No list (its one open tells it): no names.
    const host::door::Refusal kind = read.kind();
    if (kind == host::door::Refusal::Missing || kind == host::door::Refusal::MissingStep) return;
    why = "it cannot be read or is larger than 64 KiB";
  } else if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end()) why = "it is not text";
  if (why) {
    GE_TRACE(__FILE__, "font list %s refused: %s; every font is the default one", kFontList, why);
    return;
  }
  std::vector<std::string> bad;
  _parseFontList(bytes.data(), bytes.size(), gs_FontMap, bad);
  for (std::size_t i = 0; i < bad.size() && i < (std::size_t)kNamedBadPairs; ++i)
    GE_TRACE(__FILE__, "font list %s: %s; that font is the default one", kFontList, bad[i].c_str());
  if (bad.size() > (std::size_t)kNamedBadPairs)
    GE_TRACE(__FILE__, "font list %s: %zu more pairs name no font file", kFontList,
             bad.size() - (std::size_t)kNamedBadPairs);
}

}  // namespace

// The font list: pairs of lines, a font's name, then its file (a path from
// the title folder, or a name in the font folder), read pair by pair. A pair
// whose file is missing, leaves the title folder or is too long is left out
// and described in `bad`; the others are kept, a later pair of a name
// replacing an earlier one. A carriage return before a line feed is not part
// of the line.
void _parseFontList(const unsigned char* data, std::size_t size, std::map<std::string, std::string>& fonts,
                    std::vector<std::string>& bad) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] != '\n') {
      line += (char)data[k];
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const auto shown = [](const std::string& text) {
    std::string s = text.substr(0, 64);
    for (char& c : s)
      if (!std::isprint((unsigned char)c)) c = '?';
    return s;
  };
  struct stat st;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string& name = lines[i];
    if (i + 1 == lines.size()) {
      bad.push_back("line " + std::to_string(i + 1) + " (\"" + shown(name) + "\") names a font but no file");
      break;
    }
    const std::string& file = lines[i + 1];
    // As the font is opened: a file with a folder in its name is taken as it stands.
    const std::string path =
        file.find_first_of("/\\") != std::string::npos ? file : std::string(kFontFolder) + "/" + file;
    // Its text, then what is there, asked of the door beneath the title
    // folder (a link leading out is refused there, named).
    std::string resolved;
    const bool inside = !file.empty() && contentpath::resolve(path, resolved);
    if (!name.empty() && name.size() < 256 && inside && file.size() < 256 &&
        contentpath::statFile(path.c_str(), &st) && S_ISREG(st.st_mode)) {
      fonts[name] = file;
      continue;
    }
    bad.push_back("line " + std::to_string(i + 2) + " (\"" + shown(file) + "\") " +
                  (inside ? "names no font file" : "leads out of the title folder") + " for \"" + shown(name) +
                  "\"");
  }
}

FTInt _glowDrawAlpha[24] = {0};
std::uint64_t _glyphRenderCount = 0;
std::uint64_t _faceOpenCount = 0;
std::uint64_t _fontFileReadCount = 0;
extern const std::int8_t _glowDraw[24][2];

int _keptFaceCount() { return (int)_context().kept.size(); }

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
    const std::string name = "<FontTexture_Cache " + info->key + ">0";
    info->cachePage = _FTFConfig.createTexture(info->pageSize, info->pageSize, zero.data(), name.c_str());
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
  uploadTexels(info->cachePage, cellX, cellY, info->cellWidth, info->cellHeight, texels.data());

  record.s0 = texCoord(cellX, info->pageSize);
  record.s1 = texCoord(cellX + record.width + 2, info->pageSize);
  record.t0 = texCoord(cellY, info->pageSize);
  record.t1 = texCoord(cellY + record.rows + 2, info->pageSize);
  freeRecordPixels(record);
  record.useCount = 1;
  record.cell = cell;
  return &(info->cache[code] = record);
}

namespace {

// Packs a rendered glyph (texels ready for upload) onto the next free place
// of the glyph page's shelves and sets its texture rectangle, with a clear
// texel around it. False, with nothing changed, when the page is full.
bool placeOnGlyphPage(FTFInfo* info, FTCharData& record) {
  const int W = info->pageWidth, H = info->pageHeight;
  int x = info->shelfX, y = info->shelfY, h = info->shelfHeight;
  if (x + record.width + 1 >= W) {
    y = y + h + 2;
    x = 1;
    h = 0;
  }
  if (x + record.width + 1 >= W || y + record.rows + 1 > H) return false;
  if (record.pixels) uploadTexels(info->glyphPage, x, y, record.width, record.rows, record.pixels);
  record.s0 = texCoord(x - 1, W);
  record.s1 = texCoord(x + record.width + 1, W);
  record.t0 = texCoord(y - 1, H);
  record.t1 = texCoord(y + record.rows + 1, H);
  info->shelfX = x + record.width + 2;
  info->shelfY = y;
  info->shelfHeight = std::max(h, record.rows);
  return true;
}

// Renders a code of the pre-rendered range the first time it is needed:
// onto the glyph page, or into the glyph cache when the page is full. A
// glyph the face cannot render keeps its empty record, as it would have on
// a page rendered whole.
void renderTableGlyph(FTFInfo* info, FTDWORD code) {
  FTCharData& record = info->table[code];
  std::uint8_t& state = info->tableState[code];
  if (!inRanges(info->config, code) || !_loadFontBitmap(info, code, record, 1)) {
    record = FTCharData{};
    state = kOnGlyphPage;
    return;
  }
  state = placeOnGlyphPage(info, record) ? kOnGlyphPage : kInGlyphCache;
  freeRecordPixels(record);
}

}  // namespace

FTCharData* _findGlyph(_FTFont* font, FTDWORD code, _FTTexture** page) {
  FTFInfo* info = font->info;
  code &= 0xFFFF;
  const FTDWORD n = info->config.preRender ? (FTDWORD)info->table.size() : 0;
  if (code < n) {
    if (info->tableState[code] == kNotRendered) renderTableGlyph(info, code);
    if (info->tableState[code] == kOnGlyphPage) {
      if (page) *page = info->glyphPage;
      return &info->table[code];
    }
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
  destroyKeptEntries();
  ctx.refused.clear();
  ctx.opened.clear();
  ctx.said.clear();
  ctx.unusable.clear();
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

// `count` texels of `value`, written four at a time: a page is made with
// each new face, and filling it texel by texel would cost more than the
// rest of the face's creation.
std::unique_ptr<std::uint16_t[]> blankTexels(std::size_t count, std::uint16_t value) {
  std::unique_ptr<std::uint16_t[]> texels(new std::uint16_t[count + 3]);
  const std::uint64_t four = value * 0x0001000100010001ull;
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {  // 32 bytes a step: a page is up to a megabyte
    std::memcpy(texels.get() + i, &four, sizeof four);
    std::memcpy(texels.get() + i + 4, &four, sizeof four);
    std::memcpy(texels.get() + i + 8, &four, sizeof four);
    std::memcpy(texels.get() + i + 12, &four, sizeof four);
  }
  for (; i < count; i += 4) std::memcpy(texels.get() + i, &four, sizeof four);
  return texels;
}

// Makes the face's glyph page, blank: glyphs of the pre-rendered range are
// rendered onto it the first time they are needed. The page is sized for
// kPageGlyphs glyphs of the face's line height and half as wide, with their
// clear borders; it always holds the widest glyph the face can have. False
// when the page cannot be made.
bool buildGlyphPage(FTFInfo* info) {
  const FTFGenConfig& config = info->config;
  const int count = (int)config.lastChar - (int)config.firstChar + 1;
  info->table.assign((size_t)std::max(count, 0), FTCharData{});
  info->tableState.assign(info->table.size(), kNotRendered);
  int W = 4, H = 4;
  if (config.preRender && count > 0) {
    const int lineHeight = std::max(1, std::min(info->height, kMaxPageHeight));
    const std::uint64_t area = (std::uint64_t)kPageGlyphs * (lineHeight / 2 + 3) * (lineHeight + 2);
    W = pageSide((int)std::sqrt((double)area));
    const int widest = std::min(info->bboxWidth, kMaxPageWidth);
    if (widest + 3 > W) W = pageSide(widest + 3);
    W = std::min(W, kMaxPageWidth);
    H = std::min(pageSide((int)((area + (std::uint64_t)W - 1) / (std::uint64_t)W)), kMaxPageHeight);
    H = std::max(H, std::min(pageSide(lineHeight + 3), kMaxPageHeight));
  }
  info->pageWidth = W;
  info->pageHeight = H;
  info->shelfX = 1;
  info->shelfY = 1;
  info->shelfHeight = 0;
  const std::unique_ptr<std::uint16_t[]> buffer = blankTexels((size_t)W * H, 0x00FF);  // luminance 255, alpha 0
  const std::string name = "<FontTexture " + info->key + ">0";
  info->glyphPage = _FTFConfig.createTexture(W, H, buffer.get(), name.c_str());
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

  // (at most 255 characters)
  const std::string fontFile = fontPath(file);
  char path[256];
  std::memcpy(path, fontFile.c_str(), fontFile.size() + 1);

  // The resolution enters the key whole: faces at different resolutions
  // have glyphs of different sizes. The file's identity enters it too: a
  // face of the file the path held before is not given for the one it holds
  // now.
  const auto keyOf = [&](const FileIdentity& identity) {
    return "<Font " + std::string(path) + ", " + std::to_string((int)_fontConfigHash(config)) + ", " +
           std::to_string((int)config->resolution) + ", file " + std::to_string(identityNumber(identity)) + ">";
  };
  // A face already made of the file the path holds now, that file already
  // refused, or its bytes already read through the door by this path, are
  // found by the file's identity as the path names it beneath the title
  // folder, without opening it: no byte is read by that name.
  NamedFile named(path, FileIdentity());
  FileIdentity& identity = named.second;
  std::shared_ptr<const ReadBuffer> bytes;
  struct stat st;
  if (statFont(path, st)) {
    identity = FileIdentity(st);
    auto found = ctx.faces.find(keyOf(identity));
    if (found != ctx.faces.end()) return newHandle(found->second);
    if (ctx.refused.count(named)) return nullptr;
    auto file = ctx.files.find(identity);
    if (file != ctx.files.end() && ctx.opened.count(named)) bytes = file->second.lock();
  }

  if (!bytes) {
    // Opened through the door (beneath the title folder, not blocking, a
    // regular file only); what is read is what it opened.
    host::door::Why refusal;
    const char* why = nullptr;
    long long size = -1;
    const int fd = host::door::openContent(path, &refusal, &size);
    if (fd < 0) why = refusal.kind() == host::door::Refusal::Missing ? "not found" : refusal.words();
    else if (::fstat(fd, &st) != 0) why = host::door::Why(host::door::Reason::Unreadable).words();
    else if (size <= 0 || (unsigned long long)size > kMaxFontBytes) why = "it is empty or larger than 32 MiB";
    if (why) {
      if (fd >= 0) ::close(fd);
      refuse(path, why);
      return nullptr;
    }
    identity = FileIdentity(st);
    auto found = ctx.faces.find(keyOf(identity));
    if (found != ctx.faces.end() || ctx.refused.count(named)) {
      ::close(fd);
      return found != ctx.faces.end() ? newHandle(found->second) : nullptr;
    }
    auto file = ctx.files.find(identity);
    if (file != ctx.files.end()) bytes = file->second.lock();
    if (!bytes) {
      auto read = std::make_shared<ReadBuffer>();
      why = readFontFile(fd, (std::size_t)st.st_size, *read);
      if (why) {
        ::close(fd);
        ctx.refused.insert(named);
        refuse(path, why);
        return nullptr;
      }
      ++_fontFileReadCount;
      bytes = read;
      for (auto it = ctx.files.begin(); it != ctx.files.end();)
        it = it->second.expired() ? ctx.files.erase(it) : std::next(it);
      ctx.files[identity] = bytes;
    }
    ::close(fd);
    ctx.opened.insert(named);
  }
  const NamedFile stamp = named;
  const std::string key = keyOf(identity);

  void* memory = RH_ALLOC(sizeof(FTFInfo));
  if (!memory) return nullptr;
  FTFInfo* info = new (memory) FTFInfo();
  info->config = *config;
  info->key = key;
  info->lineSpacing = config->lineSpacing;
  info->fileBytes = bytes;
  FT_Face face = nullptr;
  ++_faceOpenCount;
  if (const FT_Error error =
          FT_New_Memory_Face(ctx.library, bytes->data(), (FT_Long)bytes->size(), 0, &face)) {
    ctx.refused.insert(stamp);
    refuse(path, "damaged or not a font (FreeType error " + std::to_string((int)error) + ")");
    freeEntry(info);
    return nullptr;
  }
  if (const FT_Error error = FT_Set_Char_Size(face, (FT_F26Dot6)config->pointSize * 64, 0, (FT_UInt)config->resolution, 0)) {
    refuse(path, "its size " + std::to_string((int)config->pointSize) + " at " +
                     std::to_string((int)config->resolution) + " dpi cannot be set (FreeType error " +
                     std::to_string((int)error) + ")");
    FT_Done_Face(face);
    freeEntry(info);
    return nullptr;
  }
  const std::string problem = glyphDataProblem(face);
  if (!problem.empty()) {
    ctx.refused.insert(stamp);
    refuse(path, problem);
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
  const char* file = it != gs_FontMap.end() ? it->second.c_str() : kDefaultFontFile;
  _FTFont* font = FTF_CreateFont(file, &c);
  if (!font) sayUnusable(file);
  return font;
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
  if (!_DefaultFont) sayUnusable(kDefaultFontFile);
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
