// Writes the seed corpora of the render-layer fuzz targets, every file made
// by the tests' own writers. Usage: gerender_fuzz_seeds <repo>/tests/fuzz
#include "rendertest/FontFiles.h"
#include "rendertest/ImageFiles.h"
#include "sprites/SpriteFixtures.h"
#include "tiles/TileFixtures.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

using sbtest::Bytes;

namespace {

std::string g_root;
int g_failures = 0;

// Writes one file to <root>/<target>/corpus/<name>. A failed write is reported and counted rather
// than ending the run, so the remaining seeds are still attempted and main turns the count into
// its exit code. g_root must be set before the first call.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  if (!sbtest::writeBytes(g_root + "/" + target + "/corpus/" + name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    ++g_failures;
  }
}

// Repeatable filler: byte i is i * step + 11 modulo 256. With step 37 it runs 11, 48, 85 and so
// on, and byte 7 wraps from 270 to 14. Nothing random enters, so each run produces the same
// pixels.
Bytes ramp(size_t n, unsigned step = 37) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = (unsigned char)(i * step + 11);
  return b;
}

Bytes withByte(unsigned char first, const Bytes& rest) {
  Bytes b{first};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <repo>/tests/fuzz\n", argv[0]);
    return 2;
  }
  g_root = argv[1];

  // The length given to ramp has to be width * height * bytes per pixel, here 3 * 2 * 3 = 18,
  // because makeBmp reads that much without checking.
  const Bytes bmp24 = sbtest::makeBmp(3, 2, 24, ramp(18));
  const Bytes bmp32 = sbtest::makeBmp(2, 2, 32, ramp(16), false);
  seed("image_bmp", "rgb24.bmp", bmp24);
  seed("image_bmp", "argb32_topdown.bmp", bmp32);
  // makeBmp writes no colour table, so even at 8 bits the pixels start directly after the headers,
  // at offset 54.
  seed("image_bmp", "grey8.bmp", sbtest::makeBmp(4, 2, 8, ramp(8)));
  seed("image_bmp", "x1r5g5b5.bmp", sbtest::makeBmp(2, 2, 16, ramp(8)));
  // Four masks select the 56-byte header. Red is in the lowest byte here, the reverse of the usual
  // blue-first order, so a reader has to apply the masks to get the channels right.
  seed("image_bmp", "masked32.bmp",
       sbtest::makeMaskedBmp(2, 2, 32, ramp(16), {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}));
  seed("image_bmp", "masked565.bmp", sbtest::makeMaskedBmp(3, 1, 16, ramp(6), {0xF800u, 0x07E0u, 0x001Fu}));

  const Bytes tga = sbtest::makeTga(2, 2, 24, 0x00, ramp(12));
  seed("image_tga", "raw24_bottomup.tga", tga);
  // In the descriptor 0x28, bit 5 puts the first row at the top and the low four bits declare 8
  // alpha bits.
  seed("image_tga", "raw32_topdown.tga", sbtest::makeTga(2, 1, 32, 0x28, ramp(8)));
  // Packet 0x82 repeats the pixel (1, 2, 3) three times, and 0x01 announces two literal pixels,
  // which together fill the width of 5.
  seed("image_tga", "rle24.tga", sbtest::makeTga(5, 1, 24, 0x20, Bytes{0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}, true));
  // One packet covers the whole image: 0x87 repeats a four-byte pixel 8 times, so the run crosses
  // from the first row of 4 into the second.
  seed("image_tga", "rle32.tga", sbtest::makeTga(4, 2, 32, 0x00, Bytes{0x87, 9, 8, 7, 6}, true));

  const Bytes png = sbtest::encodePng(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, ramp(24));
  seed("image_png", "rgba.png", png);
  seed("image_png", "rgb.png", sbtest::encodePng(4, 3, PNG_COLOR_TYPE_RGB, 8, ramp(36)));
  seed("image_png", "grey.png", sbtest::encodePng(5, 2, PNG_COLOR_TYPE_GRAY, 8, ramp(10)));
  seed("image_png", "grey_alpha.png", sbtest::encodePng(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, ramp(8)));
  // Six palette bytes make two entries, and all four pixels use index 1, the last valid one.
  seed("image_png", "paletted.png", sbtest::encodePng(2, 2, PNG_COLOR_TYPE_PALETTE, 8, Bytes(4, 1), ramp(6)));

  const Bytes jpg = sbtest::encodeJpeg(16, 8, 3, ramp(16 * 8 * 3), 80);
  seed("image_jpeg", "colour.jpg", jpg);
  // Neither 9 nor 7 is a multiple of the 8-pixel JPEG block, so the image ends in partly filled
  // blocks.
  seed("image_jpeg", "grey.jpg", sbtest::encodeJpeg(9, 7, 1, ramp(63), 90));
  // 32 grey rows are four rows of blocks, and a restart interval of one row puts markers between
  // them.
  seed("image_jpeg", "restarts.jpg", sbtest::encodeJpeg(16, 32, 1, ramp(16 * 32), 75, 1));

  const Bytes udi = sbtest::makeUdi(3, 2, 6, 24, 0, ramp(18), true);
  seed("image_udi", "rgb_zlib.udi", udi);
  seed("image_udi", "rgba_stored.udi", sbtest::makeUdi(2, 2, 1, 32, 0, ramp(16), false));
  seed("image_udi", "l8.udi", sbtest::makeUdi(5, 1, 7, 8, 0, ramp(5), true));
  seed("image_udi", "p4_odd.udi", sbtest::makeUdi(3, 1, 3, 16, 1, ramp(34), false));
  seed("image_udi", "p8.udi", sbtest::makeUdi(2, 2, 1, 32, 2, ramp(1028), true));
  // Refused by its header alone, before its data is read.
  seed("image_udi", "side_2048.udi", sbtest::makeUdi(2048, 2, 7, 8, 0, ramp(16), false));

  // texture_load: the first byte picks .udi, .tga, .bmp, .png or .jpg; its top bit asks for a hit mask.
  seed("texture_load", "udi", withByte(0x80, udi));
  seed("texture_load", "udi_p4", withByte(0x80, sbtest::makeUdi(3, 1, 3, 16, 1, ramp(34), false)));
  seed("texture_load", "udi_r565", withByte(0, sbtest::makeUdi(3, 3, 3, 16, 0, ramp(18), false)));
  seed("texture_load", "tga", withByte(1, tga));
  // The low bits count from 0 in the order listed above, so 0x82 is .bmp with the hit mask
  // requested.
  seed("texture_load", "bmp", withByte(0x82, bmp32));
  seed("texture_load", "png", withByte(0x83, png));
  seed("texture_load", "jpg", withByte(4, jpg));

  // Besides ordinary letters, the set has a glyph reaching one pixel below the baseline (y offset
  // -1), a space of zero size that only advances, and a code above ASCII.
  const std::vector<sbtest::BdfGlyph> glyphs = {
      {'A', 5, 7, 0, 0, 6, {0x20, 0x50, 0x88, 0xF8, 0x88, 0x88, 0x88}},
      {'b', 4, 8, 1, -1, 6, {0x80, 0x80, 0xE0, 0x90, 0x90, 0x90, 0xE0, 0x00}},
      {' ', 0, 0, 0, 0, 4, {}},
      {0xE9, 4, 6, 0, 0, 5, {0x20, 0x00, 0x60, 0x90, 0xF0, 0x60}},
      {'!', 1, 7, 2, 0, 4, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x80}},
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  seed("font", "small.bdf", text(sbtest::makeBdf(16, glyphs)));
  // Offsets at the extremes: 'A' ends at 32765 + 4 = 32769, above the signed 16-bit maximum of
  // 32767, and 'C' lies wholly left of the origin. 'B' states a size of 4 by 4 but has no bitmap
  // section.
  seed("font", "odd_glyphs.bdf", text(sbtest::makeBdf(16, {{'A', 4, 4, 32765, 0, 8, {0xF0, 0x90, 0x90, 0xF0}},
                                                            {'B', 4, 4, 0, 0, 8, {}, false},
                                                            {'C', 4, 4, -40, 30, 8, {0xF0, 0xF0, 0xF0, 0xF0}}})));

  using tiles::Image;
  const Image oak{48, 32, 40, 20, {{1, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 2, 0, 2, 0}}};
  const Image pine{16, 16, 16, 16, {{0, 0, 2, 0, 0}}};
  const Image empty{32, 32, 32, 32, {}};
  seed("tix_bank", "three_images.lats", tiles::makeBank({oak, pine, empty}));
  seed("tix_bank", "one_image.lats", tiles::makeBank({pine}));
  seed("tix_map", "map.bin", tiles::makeMap("art", {{"bank1.lats", "trees/oak", 0}, {"bank1.lats", "trees/pine", 1},
                                                     {"none.lats", "blank/empty", 0}}));
  seed("tix_map", "empty_map.bin", tiles::makeMap("a", {}));

  sprites::AnimFile walk;
  // 70000 is wider than 16 bits, so this key exercises the narrowing of a stored value.
  sprites::Key k0{0.0f, 5, 241, 1, {-3, 70000, 2, 4, 5, 6, -8}};
  sprites::Key k1{0.5f, 0, 0, 2};
  walk.animations = {{"walk", 1.0f, {k0, k1}}, {"idle", 0.0f, {}}};
  walk.layers = {"body", "", "hat"};
  walk.boxes = {{10, 40, 2, 8}, {-5, 3, 7, -9}};
  walk.soundNames = "run;jump;";
  seed("anim", "walk.anim", sprites::makeAnim(walk));
  // Only the name list is cleared; the keys keep their sound numbers 1 and 2, which then have no
  // names to refer to.
  sprites::AnimFile quiet = walk;
  quiet.soundNames.clear();
  seed("anim", "no_sounds.anim", sprites::makeAnim(quiet));

  std::vector<sprites::TalTile> grid;
  for (int i = 0; i < 8; ++i) grid.push_back({i % 2, 3, 4, 0, 0});
  seed("tal", "form0.tal", sprites::makeTal(0, {sprites::TalSprite{32, 64, grid}, sprites::TalSprite{16, 16, {}}}));
  seed("tal", "form1.tal", sprites::makeTal(1, {sprites::TalSprite{16, 16, {{0x0B, 1, 2, 5, 6}}}}));
  sprites::TalSprite placed{48, 32, {{0x4B, 1, 2, 2, 1}}};
  placed.further1 = 7;
  placed.further2 = 9;
  seed("tal", "form2.tal", sprites::makeTal(2, {placed}));
  return g_failures == 0 ? 0 : 1;
}
