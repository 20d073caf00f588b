// Text measuring, UTF-8 conversion, line breaking, block placement and the
// drawing of lines as glyph quads through the quad batcher.
#include "GEBase/Assert.h"
#include "GEBase/Profiler.h"
#include "GERender/FTFont.h"
#include "GERender/GLTexture.h"
#include "GERender/Render2D.h"
#include "GERender/RenderHeader.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "GERender/GLDynamicRender.h"
#include "GERender/GLPort.h"
#include "GERender/RHI_GL.h"

namespace FTF_Internal {

// The 5 x 5 neighbourhood without its centre, in drawing order.
extern const std::int8_t _glowDraw[24][2] = {
    {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1},
    {1, -1},  {2, -1},  {-2, 0}, {-1, 0}, {2, 2},  {1, 0},   {2, 0},   {-2, 1},
    {-1, 1},  {0, 1},   {1, 1},  {2, 1},  {-2, 2}, {-1, 2},  {0, 2},   {1, 2},
};
// The glow colour as vertex bytes (249, 237, 66).
const FTVector4 _clrGlow = {Fixed::fromRaw(4014), Fixed::fromRaw(3809), Fixed::fromRaw(1065),
                            Fixed::fromRaw(4096)};
// Characters that may not begin a line.
const char _SignCannotFirst[] = " ";

namespace {

// Kept as a bare pointer and read while glyphs are being written, so the caller's struct and both
// of its tables have to stay alive until the drawing is done or another buffer is set. Null means
// the colours argument applies.
const FTFontColorBuffer* _ColorBuffer = nullptr;
FTF_RENDER_MODE _RenderMode = 0;

constexpr wchar_t kTab = 9;
// Also used as an index: the glyph table needs more than 32 records before a space can be looked
// up in it.
constexpr wchar_t kSpace = 32;
constexpr std::uint32_t kReplacementChar = 0xFFFD;  // stands for a malformed UTF-8 sequence

// Scales 0..1 in 20.12 to 0..255, rounding down: raw 4096 gives 255, 2048 gives 127, 4014 gives
// 249. The clamp comes before the narrowing, so values outside 0..1 saturate instead of wrapping
// round.
std::uint8_t toByte(Fixed v) {
  std::int64_t b = ((std::int64_t)v.raw * 0xFF000) >> 24;
  return (std::uint8_t)std::min<std::int64_t>(255, std::max<std::int64_t>(0, b));
}

// Vertex colour: red, green, blue, alpha bytes in memory order.
std::uint32_t toVertexColour(const FTVector4& c, std::uint8_t alpha) {
  // Alpha comes separately from the colour because the glow takes its red, green and blue from one
  // constant but a different alpha for each halo quad.
  return (std::uint32_t)toByte(c.x) | (std::uint32_t)toByte(c.y) << 8 |
         (std::uint32_t)toByte(c.z) << 16 | (std::uint32_t)alpha << 24;
}

// Width of a space: s + the advance of the pre-rendered space (rendered
// when first needed).
FTInt spaceWidth(_FTFont* font) {
  // Without pre-rendering, or with a table that stops before code 32, the space adds nothing and
  // only the character spacing is left. Tabs and characters without a glyph are measured from this
  // value too.
  FTFInfo* info = font->info;
  const FTCharData* space =
      info->config.preRender && info->table.size() > kSpace ? _findGlyph(font, kSpace, nullptr) : nullptr;
  return info->config.charSpacing + (space ? space->advance : 0);
}

// The 20.12 point (px, py) through the matrix.
void transform(const FTMatrix* matrix, std::int64_t px, std::int64_t py, std::int64_t& ox,
               std::int64_t& oy) {
  // A product of two 20.12 numbers carries 24 fraction bits, so the sum is shifted back by 12; the
  // translation is already 20.12 and is added after the shift. With a scale of 2 (raw 8192), 3
  // pixels (12288) become 24576, which is 6 pixels.
  const Fixed* m = matrix->data();
  ox = ((px * m[0].raw + py * m[4].raw) >> 12) + m[12].raw;
  oy = ((px * m[1].raw + py * m[5].raw) >> 12) + m[13].raw;
}

// Tests that the upper 2 x 2 part is exactly the identity, through m[4] == m[1] == 0 and m[5] ==
// m[0] == 4096. A scale of raw 4095 already fails and takes the general path.
bool translationOnly(const FTMatrix* matrix) {
  const Fixed* m = matrix->data();
  return m[0].raw == 4096 && m[1].raw == 0 && m[4].raw == m[1].raw && m[5].raw == m[0].raw;
}

// Whole pixels to 20.12.
std::int64_t toFixed(std::int64_t pixels) { return pixels * 4096; }

// 20.12 to GL's 16.16.
std::int32_t glFixed(std::int64_t v) { return (std::int32_t)(std::uint32_t)((std::uint64_t)v << 4); }

// Writes one glyph quad of (left, top, right, bottom) pixels, moved by
// (dx, dy) pixels, into the current slot.
void writeGlyphQuad(Render2D& r2d, const FTCharData& g, FTInt X, FTInt Y, FTInt dx, FTInt dy,
                    const FTMatrix* matrix, std::uint32_t colour) {
  // Pixels to 20.12 by multiplying: pens and glyph bounds may be negative.
  std::int64_t l = toFixed((std::int64_t)X + g.x0 + dx), t = toFixed((std::int64_t)Y + g.y0 + dy);
  std::int64_t r = toFixed((std::int64_t)X + g.x1 + dx), b = toFixed((std::int64_t)Y + g.y1 + dy);
  std::int32_t xy[8];
  // The three branches give the same corner order: top left, bottom left, bottom right, top right.
  // For example, a pen at 10 with x0 = -1 puts the left edge at 9 pixels, 36864 in 20.12 and
  // 589824 in 16.16.
  if (!matrix) {
    const std::int64_t pts[8] = {l, t, l, b, r, b, r, t};
    for (int i = 0; i < 8; ++i) xy[i] = glFixed(pts[i]);
  } else if (translationOnly(matrix)) {
    // The general path would give the same sums for such a matrix; adding the translation directly
    // saves the multiplications. It is added in 20.12, so fractions of a pixel survive.
    const Fixed* m = matrix->data();
    const std::int64_t pts[8] = {l + m[12].raw, t + m[13].raw, l + m[12].raw, b + m[13].raw,
                                 r + m[12].raw, b + m[13].raw, r + m[12].raw, t + m[13].raw};
    for (int i = 0; i < 8; ++i) xy[i] = glFixed(pts[i]);
  } else {
    const std::int64_t corners[8] = {l, t, l, b, r, b, r, t};
    // Each corner goes through the matrix by itself, so a rotated or slanted quad keeps its shape
    // instead of being rebuilt from two corners.
    for (int i = 0; i < 4; ++i) {
      std::int64_t ox, oy;
      transform(matrix, corners[2 * i], corners[2 * i + 1], ox, oy);
      xy[2 * i] = glFixed(ox);
      xy[2 * i + 1] = glFixed(oy);
    }
  }
  // The same corner order as the positions; changing one without the other would turn or mirror
  // the glyph.
  const std::int32_t st[8] = {glFixed(g.s0), glFixed(g.t0), glFixed(g.s0), glFixed(g.t1),
                              glFixed(g.s1), glFixed(g.t1), glFixed(g.s1), glFixed(g.t0)};
  const std::uint32_t colours[4] = {colour, colour, colour, colour};
  r2d.writeQuad(xy, st, colours);
}

void pushColour(const FTVector4& c) { GLPort::tglPushColor4(c.data()); }
void popColour() { GLPort::tglPopColor4(); }
void resetWorldMatrix() { RHI::SetMatrixIdentity(RHI::MatrixMode(0)); }
// An overload for straight segments, in pixels; the drawLine for text below uses it for the
// underline.
void drawLine(float x0, float y0, float x1, float y1, const float rgba[4]) {
  tMath::tVector<float, 4> colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
  GLDynamicRender::instance().DrawLine(x0, y0, x1, y1, colour);
}

// Immediate drawing may open and end its own batch, depending on the render mode. Buffered drawing
// relies on a batch the caller has opened.
enum class Form { Immediate, Buffered };

// Draws one line of text with its origin (the top-left of its box) at (x, y).
void drawLine(Form form, _FTFont* font, FTInt x, FTInt y, const wchar_t* text, FTVector4* colours,
              FTDWORD flags, FTMatrix* matrix) {
  FTFInfo* info = font->info;
  Render2D& r2d = Render2D::instance();
  const FTFontColorBuffer* colourBuffer = _ColorBuffer;
  // With a shadow, pass 0 draws one pixel to the right and down, then pass 1 draws the text over
  // it at (x, y).
  const int passes = (flags & FTF_SHADOW) ? 2 : 1;
  const bool ownBatch = form == Form::Immediate && _RenderMode == 0;
  const FTInt tabWidth = 4 * spaceWidth(font);
  FTInt X = x, Y = y;
  // Runs on through both passes but restarts for each line. With a colour buffer and a shadow, a
  // line of five glyph quads therefore reads indices 0-4 in the first pass and 5-9 in the second.
  unsigned quad = 0;  // glyph quads of this line, both passes
  // The halo quads carry their own colours, so a glowing line is drawn
  // with vertex colours throughout.
  const bool vertexColours = colourBuffer || (flags & FTF_GLOW);
  static const FTVector4 kWhite = {Fixed::fromRaw(4096), Fixed::fromRaw(4096), Fixed::fromRaw(4096),
                                   Fixed::fromRaw(4096)};
  for (int p = 0; p < passes; ++p) {
    X = x + 1 - p;
    Y = y + 1 - p;
    // Entry 0 colours the shadow pass and the underline, entry 1 the text, so the array needs two
    // entries even when no shadow is asked for.
    const FTVector4& colour = colours ? colours[passes == 2 ? p : 1] : kWhite;
    if (ownBatch) {
      if (vertexColours) {
        r2d.begin(Render2D::kPositions | Render2D::kTexCoords | Render2D::kColours);
      } else {
        // The batch has no vertex colours here, so one pushed colour serves the whole pass. That
        // is why each pass has a batch of its own.
        r2d.begin(Render2D::kPositions | Render2D::kTexCoords);
        pushColour(colour);
      }
    }
    const std::uint32_t passColour = toVertexColour(colour, toByte(colour.w));
    for (const wchar_t* c = text; *c; ++c) {
      // A TAB moves the pen as far as it is measured: four spaces.
      if ((FTDWORD)*c == (FTDWORD)kTab) {
        X += tabWidth;
        continue;
      }
      _FTTexture* page = nullptr;
      FTCharData* glyph = _findGlyph(font, (FTDWORD)*c, &page);
      if (!glyph || !page) continue;
      // Counted per pass and before the room check: a shadowed line adds two for each occurrence
      // of a cached glyph.
      if (page == info->cachePage) ++glyph->useCount;
      const bool glow = (flags & FTF_GLOW) != 0;
      // A run of glyphs on one page takes its slot once. No open batch
      // (buffered drawing without FTF_Begin) or no room: the glyph is not
      // drawn, the pen still moves.
      const unsigned quads = glow ? 25 : 1;
      // Asking for all 25 quads up front means a glowing glyph gets its halo and its face together
      // or not at all.
      if (!r2d.hasRoom(page, quads) && !r2d.swapTexture(page, 1, 0.0f, quads)) {
        X += glyph->advance + info->config.charSpacing;
        continue;
      }
      if (glow) {
        // The halo goes first so that the glyph itself lands on top. Offset i belongs to alpha i,
        // so the two tables must keep the same order.
        for (int i = 0; i < 24; ++i) {
          const std::uint8_t alpha = toByte(Fixed::fromRaw(_glowDrawAlpha[i]));
          writeGlyphQuad(r2d, *glyph, X, Y, _glowDraw[i][0], _glowDraw[i][1], matrix,
                         toVertexColour(_clrGlow, alpha));
        }
      }
      std::uint32_t vertexColour = passColour;
      // The palette entry replaces the pass colour completely, alpha included. Nothing checks the
      // index here: the caller's tables must cover every glyph quad of the longest line.
      if (colourBuffer) vertexColour = colourBuffer->palette[colourBuffer->indices[quad]];
      writeGlyphQuad(r2d, *glyph, X, Y, 0, 0, matrix, vertexColour);
      ++quad;
      X += glyph->advance + info->config.charSpacing;
    }
    if (ownBatch) {
      r2d.end();
      // Only a colour pushed above may be popped, and only after the batch that uses it has ended.
      if (!vertexColours) popColour();
    }
  }

  // X and Y still hold the values of the last pass, so the underline ends where the pen stopped,
  // including the spacing after the last character.
  if (flags & FTF_UNDERLINE) {
    if (_RenderMode == 1) resetWorldMatrix();
    const int t = info->underlineThickness;
    // A thickness of 2 or more is used as it stands; anything smaller gives three lines.
    const int lines = t >= 2 ? t : 3;
    // Y is the top of the line; adding the ascender leads down to the baseline, from which the
    // underline position counts.
    const FTInt Yl = Y + info->underlinePosition + info->ascender;
    float rgba[4];
    if (colourBuffer) {
      // The first glyph's entry colours the whole underline. Red is the lowest byte: 0xFF0000FF
      // unpacks to 1, 0, 0, 1.
      const std::uint32_t c = colourBuffer->palette[colourBuffer->indices[0]];
      for (int i = 0; i < 4; ++i) rgba[i] = (float)((c >> (8 * i)) & 0xFF) / 255.0f;
    } else {
      for (int i = 0; i < 4; ++i) rgba[i] = (colours ? colours[0] : kWhite)[i].toFloat();
    }
    for (int k = 0; k < lines; ++k) {
      std::int64_t x0 = toFixed(x), y0 = toFixed((std::int64_t)Yl + k);
      std::int64_t x1 = toFixed(X), y1 = y0;
      if (matrix) {
        // This call overwrites y0 with the transformed value, so the next one has to work out the
        // untransformed height again. Both ends are transformed, which lets the underline follow a
        // rotation.
        transform(matrix, toFixed(x), y0, x0, y0);
        transform(matrix, toFixed(X), toFixed((std::int64_t)Yl + k), x1, y1);
      }
      drawLine(x0 / 4096.0f, y0 / 4096.0f, x1 / 4096.0f, y1 / 4096.0f, rgba);
    }
  }
}

FTBool drawText(Form form, _FTFont* font, const wchar_t* text, FTInt x, FTInt y, FTVector4* colours,
                FTInt boxWidth, FTInt boxHeight, FTDWORD flags, FTMatrix* matrix) {
  GE_ASSERT_MSG(font, "Font handle is empty", __FILE__, __LINE__);
  GE_ASSERT_MSG(text, "Display text is invalid", __FILE__, __LINE__);
  // Only the immediate form insists on colours; buffered drawing with null falls back to white.
  if (form == Form::Immediate) GE_ASSERT_MSG(colours, "pColorCurrent", __FILE__, __LINE__);
  FTWStringVector single;
  const FTWStringVector* lines;
  if (flags & (FTF_SINGLELINE | FTF_SINGLELINE2)) {
    // Empty text leaves no line at all, so nothing is drawn. Otherwise the text stays whole, and
    // the box serves for alignment only, not for breaking.
    if (*text) single.emplace_back(text);
    lines = &single;
  } else {
    // Points into the face's line cache, so drawing the same text again in the same box width
    // needs no new layout.
    lines = &_getFontWordVector(font, text, boxWidth, boxHeight);
  }
  const FTVector2 start = _getFontStartPosition(font, *lines, boxWidth, boxHeight, flags);
  const FTInt sx = start.x.toInt(), sy = start.y.toInt();
  // Must agree with the block height in _getFontStartPosition. With height 20 and spacing 4 the
  // third line starts 48 pixels below the first, and the block is 3 * 20 + 2 * 4 = 68 high.
  const FTInt step = font->info->height + font->info->lineSpacing;
  for (size_t i = 0; i < lines->size(); ++i) {
    const char* sampleName =
        form == Form::Immediate
            ? "void FTF_Internal::_drawSingleLine(_FTFont*, FTInt, FTInt, const wchar_t*, FTVector4*, FTDWORD, FTMatrix*)"
            : "void FTF_Internal::_BufferedDrawSingleLine(_FTFont*, FTInt, FTInt, const wchar_t*, FTVector4*, FTDWORD, FTMatrix*)";
    CProfileSample sample(sampleName);
    drawLine(form, font, x + sx, y + sy + (FTInt)i * step, (*lines)[i].c_str(), colours, flags, matrix);
  }
  return 1;
}

}  // namespace

FTInt _getFontCharWidth(_FTFont* font, FTDWORD code) {
  FTFInfo* info = font->info;
  if ((code & 0xFFFF) == (FTDWORD)kTab) return 4 * spaceWidth(font);
  FTCharData* glyph = _findGlyph(font, code, nullptr);
  // A character without a glyph still takes up the width of a space.
  if (!glyph) return spaceWidth(font);
  return info->config.charSpacing + glyph->advance;
}

FTInt _getFontStringWidth(_FTFont* font, const wchar_t* text) {
  FTInt width = 0;
  // The spacing is counted after the last character too: three characters with advance 8 and
  // spacing 2 measure 30. Null text measures 0. Measuring can render glyphs, as each character is
  // looked up.
  for (const wchar_t* c = text; c && *c; ++c) width += _getFontCharWidth(font, (FTDWORD)*c);
  return width;
}

void _UTF8ToUnicode(const char* utf8, std::wstring& out) {
  // Cleared before the null check, so null text gives an empty string and not the old contents.
  out.clear();
  if (!utf8) return;
  const unsigned char* p = (const unsigned char*)utf8;
  while (*p) {
    const unsigned b0 = *p;
    // A stray continuation byte cannot start a character.
    if (b0 >= 0x80 && b0 < 0xC0) {
      out.push_back((wchar_t)kReplacementChar);
      ++p;
      continue;
    }
    // The lead byte alone fixes the length, here up to the six-byte form. The length then picks
    // the mask that strips the marker bits.
    int length = b0 >= 0xFC ? 6 : b0 >= 0xF8 ? 5 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    static const unsigned kLeadMask[7] = {0, 0xFF, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    std::uint32_t value = b0 & kLeadMask[length];
    int taken = 1;
    // Only continuation bytes (10xxxxxx) belong to the sequence; the
    // terminator or any other byte ends it early, and a sequence cut short
    // becomes one replacement character while the byte that cut it is read
    // afresh.
    while (taken < length && (p[taken] & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E4 BD A0 starts with 4, becomes 0x13D and ends as
      // 0x4F60.
      value = (value << 6) | (p[taken] & 0x3F);
      ++taken;
    }
    // E4 followed by 'A' stops with taken = 1: it yields one U+FFFD, and the 'A' is decoded in the
    // next round. As taken is at least 1, the loop always moves on.
    out.push_back(taken == length ? (wchar_t)value : (wchar_t)kReplacementChar);
    p += taken;
  }
}

const FTWStringVector& _getFontWordVector(_FTFont* font, const wchar_t* text, FTInt boxWidth,
                                          FTInt /*boxHeight*/) {
  FTFInfo* info = font->info;
  // The box height has no part in the layout and so is left out of the key. The font settings need
  // no place in it, as the cache belongs to one face.
  std::pair<FTInt, std::wstring> key(boxWidth, text ? text : L"");
  auto cached = info->lineCache.find(key);
  if (cached != info->lineCache.end()) return cached->second;

  // Tokens: every space alone; other runs up to a space, line feed or
  // carriage return, which end a token and are dropped.
  std::vector<std::wstring> tokens;
  std::wstring current;
  for (const wchar_t* c = text; c && *c; ++c) {
    if (*c == kSpace) {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
      // A space is a token of its own, so it is measured separately and the breaking below can
      // recognise it by its first character.
      tokens.emplace_back(1, kSpace);
    } else if (*c == L'\n' || *c == L'\r') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(*c);
    }
  }
  if (!current.empty()) tokens.push_back(current);

  FTWStringVector lines;
  std::wstring line;
  FTInt w = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::wstring& t = tokens[i];
    const FTInt tw = _getFontStringWidth(font, t.c_str());
    if (w + tw > boxWidth) {
      // A break before this token needs the next one to be a space or missing. With a box of 100,
      // "Hello" 50, " " 8 and "World" 50, the last token reaches 108 and gives "Hello " and
      // "World". An overflowing space that a word follows stays on its line, so a line can be
      // wider than the box.
      const bool nextJoins = i + 1 < tokens.size() && tokens[i + 1][0] != (wchar_t)_SignCannotFirst[0];
      // A token too wide for the box at the start of a line stays there; without the test for an
      // empty line, an empty one would be stored ahead of it.
      if (!nextJoins && !line.empty()) {
        lines.push_back(line);
        line.clear();
        w = 0;
      }
    }
    line += t;
    w += tw;
  }
  if (!line.empty()) lines.push_back(line);
  // Callers get a reference into the map. Later insertions do not move it; it holds until the
  // entry is erased. An empty layout is stored as well.
  return info->lineCache[key] = lines;
}

FTVector2 _getFontStartPosition(_FTFont* font, const FTWStringVector& lines, FTInt boxWidth,
                                FTInt boxHeight, FTDWORD flags) {
  FTVector2 start = {Fixed::fromRaw(0), Fixed::fromRaw(0)};
  // Without lines the alignment flags are ignored and the start is the box's own corner.
  if (lines.empty()) return start;
  FTFInfo* info = font->info;
  const FTInt n = (FTInt)lines.size();
  FTInt widest = 0;
  // The widest line places the whole block and the lines share one left edge; they are not centred
  // or right-aligned one by one.
  for (const std::wstring& line : lines) widest = std::max(widest, _getFontStringWidth(font, line.c_str()));
  const FTInt block = n * info->height + (n - 1) * info->lineSpacing;
  FTInt x = 0, y = 0;
  // Centring wins if both horizontal flags are set. In a box of 100 a widest line of 60 starts at
  // 20 centred and at 40 right-aligned; one of 130 starts at -15 and sticks out on both sides.
  if (flags & FTF_ALIGN_HCENTER)
    x = (boxWidth - widest) / 2;
  else if (flags & FTF_ALIGN_RIGHT)
    x = boxWidth - widest;
  // Bottom wins over vertical centring. A block taller than the box is held at the top here, while
  // centring lets it start above the box.
  if (flags & FTF_ALIGN_BOTTOM)
    y = block < boxHeight ? boxHeight - block : 0;
  else if (flags & FTF_ALIGN_VCENTER)
    y = (boxHeight - block) / 2;
  start.x = Fixed::fromInt(x);
  start.y = Fixed::fromInt(y);
  return start;
}

}  // namespace FTF_Internal

using namespace FTF_Internal;

// The code is 16 bits wide here, while FTF_GetStringWidth passes on the full value of each
// character.
FTInt FTF_GetCharWidth(_FTFont* font, FTUShort code) { return _getFontCharWidth(font, code); }

int FTF_GetStringWidth(_FTFont* font, const wchar_t* text) { return _getFontStringWidth(font, text); }

void FTF_UFT8ToUnicode(const char* utf8, std::wstring& out) { _UTF8ToUnicode(utf8, out); }

void FTF_Unicode2UTF8(wchar_t* values, unsigned count, char** out) {
  if (!out) return;
  // Three bytes per value are enough because values from 0x10000 up write nothing below; encoding
  // those would need a larger buffer. If the allocation fails, *out is null.
  char* buffer = (char*)std::calloc((size_t)count * 3 + 1, 1);
  *out = buffer;
  if (!buffer) return;
  char* p = buffer;
  for (unsigned i = 0; i < count; ++i) {
    // The count decides where to stop, not a terminator: a zero among the values is written as a
    // zero byte and ends the result early for C string readers. 0x4F60 becomes E4 BD A0.
    const std::uint32_t v = (std::uint32_t)values[i];
    if (v < 0x80) {
      *p++ = (char)v;
    } else if (v < 0x800) {
      *p++ = (char)(0xC0 | (v >> 6));
      *p++ = (char)(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
      *p++ = (char)(0xE0 | (v >> 12));
      *p++ = (char)(0x80 | ((v >> 6) & 0x3F));
      *p++ = (char)(0x80 | (v & 0x3F));
    }
  }
  *p = '\0';
}

FTBool FTF_DrawText(_FTFont* font, const wchar_t* text, FTInt x, FTInt y, FTVector4* colours,
                    FTInt boxWidth, FTInt boxHeight, FTDWORD flags, FTMatrix* matrix) {
  CProfileSample sample(
      "FTBool FTF_DrawText(_FTFont*, const wchar_t*, FTInt, FTInt, FTVector4*, FTInt, FTInt, FTDWORD, FTMatrix*)");
  return drawText(Form::Immediate, font, text, x, y, colours, boxWidth, boxHeight, flags, matrix);
}

FTBool FTF_BufferedDrawText(_FTFont* font, const wchar_t* text, FTInt x, FTInt y, FTVector4* colours,
                            FTInt boxWidth, FTInt boxHeight, FTDWORD flags, FTMatrix* matrix) {
  CProfileSample sample(
      "FTBool FTF_BufferedDrawText(_FTFont*, const wchar_t*, FTInt, FTInt, FTVector4*, FTInt, FTInt, FTDWORD, FTMatrix*)");
  // Needs FTF_Begin before it and FTF_Flush after the last text. Without an open batch the glyphs
  // are left out, yet the call still returns 1.
  return drawText(Form::Buffered, font, text, x, y, colours, boxWidth, boxHeight, flags, matrix);
}

FTBool FTF_Begin() {
  // Vertex colours are always included, since buffered lines push no colour and carry theirs in
  // the quads.
  return Render2D::instance().begin(Render2D::kPositions | Render2D::kTexCoords | Render2D::kColours);
}

void FTF_Flush() { Render2D::instance().end(); }

FTBool FTF_GetTextAABB(_FTFont* font, FTAABB& box, const wchar_t* text, FTInt /*x*/, FTInt /*y*/,
                       FTInt boxWidth, FTInt boxHeight, FTDWORD flags) {
  GE_ASSERT_MSG(font, "Font handle is empty", __FILE__, __LINE__);
  FTFInfo* info = font->info;
  FTInt x0, y0, x1, y1;
  if (flags & (FTF_SINGLELINE | FTF_SINGLELINE2)) {
    // Unlike in drawText, empty or null text counts as one line here, so it is still aligned and
    // gives a box of zero width and one line height.
    FTWStringVector one(1, text ? text : L"");
    const FTVector2 s = _getFontStartPosition(font, one, boxWidth, boxHeight, flags);
    x0 = s.x.toInt();
    y0 = s.y.toInt();
    x1 = x0 + _getFontStringWidth(font, text);
    y1 = y0 + info->height;
  } else {
    // The same cached layout that drawing uses, so box and drawn text break alike. The position
    // arguments are ignored: the box is relative to the text origin, and the caller adds x and y.
    const FTWStringVector& lines = _getFontWordVector(font, text, boxWidth, boxHeight);
    const FTVector2 s = _getFontStartPosition(font, lines, boxWidth, boxHeight, flags);
    const FTInt n = (FTInt)lines.size();
    FTInt widest = 0;
    for (const std::wstring& line : lines) widest = std::max(widest, _getFontStringWidth(font, line.c_str()));
    x0 = s.x.toInt();
    y0 = s.y.toInt();
    x1 = x0 + widest;
    // Text without lines still gets the height of one line.
    y1 = n == 0 ? y0 + info->height : y0 + n * info->height + (n - 1) * info->lineSpacing;
  }
  // Negative character or line spacing can put the far edge before the near one; sorting keeps the
  // minimum below the maximum.
  box.minX = std::min(x0, x1);
  box.maxX = std::max(x0, x1);
  box.minY = std::min(y0, y1);
  box.maxY = std::max(y0, y1);
  return 1;
}

FTBool FTF_SetColorBuffer(const FTFontColorBuffer* buffer) {
  // Stays in force for later draws by either form until replaced; null goes back to the colours
  // argument.
  _ColorBuffer = buffer;
  return 1;
}

FTBool FTF_SetRenderMode(FTF_RENDER_MODE mode) {
  // Read at each line drawn: 0 lets immediate drawing open its own batches, and 1 also resets the
  // world matrix before an underline.
  _RenderMode = mode;
  return 1;
}

FTF_RENDER_MODE FTF_GetRenderMode() { return _RenderMode; }
