#pragma once
// Bitmap fonts written by the tests (the text format FreeType reads as
// BDF): glyphs of at most 8 pixels a row, with any offsets, and glyphs that
// have a size but no bitmap at all.
#include <string>
#include <vector>

namespace sbtest {

struct BdfGlyph {
  unsigned code;
  int width, height;      // at most 8 wide
  int xOffset, yOffset;   // of the bitmap's lower-left corner from the origin
  int advance;
  std::vector<unsigned char> rows;  // one byte a row, top row first, high bit leftmost
  bool hasBitmap = true;            // false: the BITMAP section is left out
};

// A font of one strike, `pixelSize` pixels (at 72 dots per inch: point size
// = pixel size), ascent pixelSize - 4, descent 4.
std::string makeBdf(int pixelSize, const std::vector<BdfGlyph>& glyphs);

}  // namespace sbtest
