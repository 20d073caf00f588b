// Letters drawn at build time from the font the title ships (its source file,
// BOOKDEMO_FONT_FILE), as the engine's text engine draws them: the size in
// pixels, the grey ink as the letter's alpha.
#include "Glyphs.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace bookdemo {

namespace {

// The font, opened once for the whole run.
struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string why;

  // A failure leaves `face` null and its reason in `why`. The drawing functions test `face` first,
  // so each call reports that same reason and nothing tries to open the font again.
  Font() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      why = "the font engine does not start";
      return;
    }
    if (FT_New_Face(library, BOOKDEMO_FONT_FILE, 0, &face) != 0) {
      face = nullptr;
      why = std::string("the font ") + BOOKDEMO_FONT_FILE + " does not load";
    }
  }
  ~Font() {
    // The face goes before its library: FT_Done_FreeType also frees the library's faces, so the
    // other order would release this one twice.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

Font& bookFont() {
  // Opened on the first call and kept until the program exits. The face holds one current size and
  // one glyph slot, shared by all callers, so each sets its size before it loads letters.
  static Font font;
  return font;
}

}  // namespace

bool DrawGlyph(char letter, int size, std::uint32_t rgb, Glyph& out, std::string& why) {
  Font& font = bookFont();
  if (!font.face) {
    why = font.why;
    return false;
  }
  const std::string named = std::string("the letter '") + letter + "' at " + std::to_string(size);
  // A width of 0 means the same as the height. The cast keeps a char above 127 from turning into a
  // negative character code.
  if (FT_Set_Pixel_Sizes(font.face, 0, (FT_UInt)size) != 0 ||
      FT_Load_Char(font.face, (unsigned char)letter, FT_LOAD_RENDER) != 0) {
    why = named + " does not draw";
    return false;
  }
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& ink = slot->bitmap;
  // A letter without ink, such as a space, fails here, though eachLetter accepts it. The pitch
  // test also turns away negative pitches, so the row offsets below only run forward through the
  // buffer.
  if (ink.pixel_mode != FT_PIXEL_MODE_GRAY || !ink.buffer || ink.width == 0 || ink.rows == 0 ||
      ink.pitch < (int)ink.width) {
    why = named + " has no grey ink";
    return false;
  }
  // The whole picture takes the colour at alpha 0, so the loop only has to write the alpha.
  out.picture = Picture((int)ink.width, (int)ink.rows, rgb, 0);
  for (int y = 0; y < (int)ink.rows; ++y)
    for (int x = 0; x < (int)ink.width; ++x) out.picture.at(x, y)[3] = ink.buffer[y * ink.pitch + x];
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  // FreeType counts the advance in 64ths of a pixel: 640 becomes 10.
  out.advance = (int)(slot->advance.x >> 6);
  return true;
}

namespace {

// Renders each letter of `words` at `size` in turn, calling draw(slot, pen)
// with the pen's distance from the line's start; false with the reason when
// a letter does not draw.
template <class Draw>
bool eachLetter(const std::string& words, int size, std::string& why, Draw draw) {
  Font& font = bookFont();
  if (!font.face) {
    why = font.why;
    return false;
  }
  if (FT_Set_Pixel_Sizes(font.face, 0, (FT_UInt)size) != 0) {
    why = "the font does not draw at " + std::to_string(size);
    return false;
  }
  int pen = 0;
  for (char letter : words) {
    if (FT_Load_Char(font.face, (unsigned char)letter, FT_LOAD_RENDER) != 0) {
      why = std::string("the letter '") + letter + "' of \"" + words + "\" does not draw";
      return false;
    }
    // The slot is overwritten by the next load, so `draw` must finish with it before returning.
    draw(font.face->glyph, pen);
    pen += (int)(font.face->glyph->advance.x >> 6);
  }
  return true;
}

}  // namespace

bool DrawWords(Picture& onto, int x, int top, const std::string& words, int size, std::uint32_t rgb,
               std::string& why) {
  const int ink[3] = {(int)(rgb >> 16) & 0xFF, (int)(rgb >> 8) & 0xFF, (int)rgb & 0xFF};
  return eachLetter(words, size, why, [&](FT_GlyphSlot slot, int pen) {
    // `pen` is the lambda's own copy, so adding `x` does not build up from letter to letter.
    pen += x;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (int row = 0; bitmap.buffer && row < (int)bitmap.rows; ++row)
      for (int col = 0; col < (int)bitmap.width; ++col) {
        // The baseline lies at top + size. With top 10, size 20 and a bitmap_top of 15, the
        // letter's first row lands on 15.
        const int px = pen + slot->bitmap_left + col, py = top + size - slot->bitmap_top + row;
        const int a = bitmap.buffer[row * bitmap.pitch + col];
        if (a == 0 || px < 0 || py < 0 || px >= onto.width || py >= onto.height) continue;
        std::uint8_t* d = onto.at(px, py);
        // Adding 127 rounds to the nearest value: ink 200 over 100 at alpha 128 gives 150.
        for (int c = 0; c < 3; ++c) d[c] = (std::uint8_t)((ink[c] * a + d[c] * (255 - a) + 127) / 255);
        // Taking the larger alpha keeps an opaque picture opaque, and gives a clear one the ink's
        // own coverage.
        d[3] = (std::uint8_t)std::max<int>(d[3], a);
      }
  });
}

bool WordsPicture(const std::string& words, int size, std::uint32_t rgb, Picture& out, std::string& why) {
  // Starting from 1 gives empty words a clear 1 x 1 picture.
  int right = 1, bottom = 1;
  const bool measured = eachLetter(words, size, why, [&](FT_GlyphSlot slot, int pen) {
    right = std::max(right, pen + std::max(slot->bitmap_left, 0) + (int)slot->bitmap.width);
    bottom = std::max(bottom, size - slot->bitmap_top + (int)slot->bitmap.rows);
  });
  if (!measured) return false;
  // The clear ground already has the ink's colour, so blending leaves the colour as it is and only
  // the alpha varies.
  out = Picture(right, bottom, rgb, 0);
  return DrawWords(out, 0, 0, words, size, rgb, why);
}

bool OutlinedWordsPicture(const std::string& words, int size, std::uint32_t rgb, std::uint32_t edge, int edgeWidth,
                          Picture& out, std::string& why) {
  Picture ink;
  if (!WordsPicture(words, size, rgb, ink, why)) return false;
  const int e = std::max(edgeWidth, 0);
  out = Picture(ink.width + 2 * e, ink.height + 2 * e, edge, 0);
  // The edge: each point as opaque as the most opaque ink within `e` of it.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int most = 0;
      for (int dy = -e; dy <= e; ++dy)
        for (int dx = -e; dx <= e; ++dx) {
          const int ix = x - e + dx, iy = y - e + dy;
          // Only points inside a circle of radius `e` count: for an edge of 1 that is the point
          // and its four direct neighbours, not the diagonals.
          if (dx * dx + dy * dy > e * e || ix < 0 || iy < 0 || ix >= ink.width || iy >= ink.height) continue;
          most = std::max<int>(most, ink.at(ix, iy)[3]);
        }
      out.at(x, y)[3] = (std::uint8_t)most;
    }
  // The ink over it.
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) {
      const std::uint8_t* s = ink.at(x, y);
      std::uint8_t* d = out.at(x + e, y + e);
      // `under` is the share of the edge still showing through the ink: ink at 128 over an edge at
      // 255 leaves 127, and the two add up to 255.
      const int a = s[3], under = d[3] * (255 - a) / 255, alpha = a + under;
      // Skipping clear points also avoids dividing by zero below.
      if (alpha == 0) continue;
      for (int c = 0; c < 3; ++c) d[c] = (std::uint8_t)((s[c] * a + d[c] * under + alpha / 2) / alpha);
      d[3] = (std::uint8_t)alpha;
    }
  return true;
}

}  // namespace bookdemo
