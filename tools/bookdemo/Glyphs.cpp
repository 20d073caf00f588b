// Letters drawn at build time from the font the title ships (its source file,
// BOOKDEMO_FONT_FILE), as the engine's text engine draws them: the size in
// pixels, the grey ink as the letter's alpha.
#include "Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace bookdemo {

namespace {

// The font, opened once for the whole run.
struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string why;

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
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

Font& bookFont() {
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
  if (FT_Set_Pixel_Sizes(font.face, 0, (FT_UInt)size) != 0 ||
      FT_Load_Char(font.face, (unsigned char)letter, FT_LOAD_RENDER) != 0) {
    why = named + " does not draw";
    return false;
  }
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& ink = slot->bitmap;
  if (ink.pixel_mode != FT_PIXEL_MODE_GRAY || !ink.buffer || ink.width == 0 || ink.rows == 0 ||
      ink.pitch < (int)ink.width) {
    why = named + " has no grey ink";
    return false;
  }
  out.picture = Picture((int)ink.width, (int)ink.rows, rgb, 0);
  for (int y = 0; y < (int)ink.rows; ++y)
    for (int x = 0; x < (int)ink.width; ++x) out.picture.at(x, y)[3] = ink.buffer[y * ink.pitch + x];
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = (int)(slot->advance.x >> 6);
  return true;
}

}  // namespace bookdemo
