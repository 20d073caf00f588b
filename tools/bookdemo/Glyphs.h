#pragma once
// Letters drawn at build time in the book's font, for pages that show a
// letter as a picture of their spread's sheet rather than as text: a picture
// draws in the batch of the sheet's other pictures, where a text node between
// two pictures splits that batch in two.
#include "BookDemo.h"

#include <cstdint>
#include <string>

namespace bookdemo {

// A letter's ink and its metrics in pixels, as the engine's text layout uses
// them: the picture's left edge `left` right of the pen, its top `top` above
// the baseline, and the pen's `advance` to the next letter.
struct Glyph {
  Picture picture;  // the ink in the letter's colour, clear around it
  int left = 0, top = 0, advance = 0;
};

// The letter at `size` pixels in colour `rgb` (0xRRGGBB); false, with the
// reason in `why`, when the font does not load or does not draw the letter.
bool DrawGlyph(char letter, int size, std::uint32_t rgb, Glyph& out, std::string& why);

// Words that never change drawn onto a picture (a button's caption), as a
// text node of `size` lays them out: the line's top left at (x, top), the
// baseline `size` pixels below its top, the ink blended over the picture in
// colour `rgb`. False, with the reason in `why`, when a letter does not draw.
bool DrawWords(Picture& onto, int x, int top, const std::string& words, int size, std::uint32_t rgb,
               std::string& why);
// Words that never change as a picture of their own, clear around the ink
// and just large enough for it: placed where a text node of `size` would
// have its line's top left, the words show where that node draws them.
bool WordsPicture(const std::string& words, int size, std::uint32_t rgb, Picture& out, std::string& why);
// The same with an edge of colour `edge` `edgeWidth` pixels wide around the
// ink, so the words read on any colour under them; the picture is
// `edgeWidth` larger on every side (placed that much up and left of where
// the plain words would be).
bool OutlinedWordsPicture(const std::string& words, int size, std::uint32_t rgb, std::uint32_t edge, int edgeWidth,
                          Picture& out, std::string& why);

}  // namespace bookdemo
