/*
 * Builds a BDF font as one string: font header, property block, glyph count, then a record for
 * each glyph in the order given. Every formatted line passes through the same 160-byte buffer and
 * is appended before the next one overwrites it.
 */
#include "rendertest/FontFiles.h"

#include <cstdio>

namespace sbtest {

std::string makeBdf(int pixelSize, const std::vector<BdfGlyph>& glyphs) {
  char line[160];
  std::string out = "STARTFONT 2.1\n";
  std::snprintf(line, sizeof line, "FONT -sbtest-plain-medium-r-normal--%d-%d-72-72-c-80-iso10646-1\n", pixelSize,
                pixelSize * 10);
  out += line;
  std::snprintf(line, sizeof line, "SIZE %d 72 72\nFONTBOUNDINGBOX 8 %d 0 -4\n", pixelSize, pixelSize);
  out += line;
  std::snprintf(line, sizeof line, "STARTPROPERTIES 3\nPIXEL_SIZE %d\nFONT_ASCENT %d\nFONT_DESCENT 4\nENDPROPERTIES\n",
                pixelSize, pixelSize - 4);
  out += line;
  std::snprintf(line, sizeof line, "CHARS %zu\n", glyphs.size());
  out += line;
  for (const BdfGlyph& g : glyphs) {
    std::snprintf(line, sizeof line, "STARTCHAR U%04X\nENCODING %u\nSWIDTH 500 0\nDWIDTH %d 0\nBBX %d %d %d %d\n",
                  g.code, g.code, g.advance, g.width, g.height, g.xOffset, g.yOffset);
    out += line;
    if (g.hasBitmap) {
      out += "BITMAP\n";
      for (int r = 0; r < g.height; ++r) {
        // A glyph with fewer row bytes than its height gets 00 rows for the rest, so the number of
        // bitmap lines still matches BBX.
        std::snprintf(line, sizeof line, "%02X\n", r < (int)g.rows.size() ? g.rows[(size_t)r] : 0);
        out += line;
      }
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  return out;
}

}  // namespace sbtest
