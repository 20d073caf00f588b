/*
 * Builds animation sets and layer files in memory, field by field in little-endian order, for the
 * sprite tests. makeAnim writes a header, the animations with their keys, ten layer names, the
 * boxes and last the sound names; makeTal writes a 16-byte header and then records shaped by the
 * form. Neither checks its input, so tests can also ask for files that a reader must refuse.
 */
#include "SpriteFixtures.h"

#include <cstring>

namespace sprites {

namespace {

using sbtest::putLE16;
using sbtest::putLE32;

// Copies the float's bit pattern; a cast to an integer would turn 2.5 into 2.
void putFloat(Bytes& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  putLE32(b, v);
}

// Takes exactly 16 bytes: short names are padded with zeros, longer ones are cut and then have no
// terminator.
void putName(Bytes& b, const std::string& s) {
  for (std::size_t i = 0; i < 16; ++i) b.push_back(i < s.size() ? (unsigned char)s[i] : 0);
}

}  // namespace

Bytes makeAnim(const AnimFile& f) {
  Bytes b;
  putLE32(b, f.magic);
  b.push_back(0x77);  // ignored
  // An override changes only the number written, not the animations that follow, so the count can
  // disagree with the data.
  putLE32(b, f.countOverride != 0xFFFFFFFF ? f.countOverride : (std::uint32_t)f.animations.size());
  putName(b, "header-one");
  putName(b, "header-two");
  for (const Anim& a : f.animations) {
    putLE32(b, (std::uint32_t)a.keys.size());
    putLE32(b, 0xABCD);
    putFloat(b, a.length);
    putFloat(b, 2.5f);
    putName(b, a.name);
    for (const Key& k : a.keys) {
      // A key takes 32 bytes: three 32-bit values, the time, four 16-bit values, four single bytes
      // and the sound number.
      for (int i = 0; i < 3; ++i) putLE32(b, (std::uint32_t)k.values[i]);
      putFloat(b, k.time);
      for (int i = 3; i < 7; ++i) putLE16(b, k.values[i]);
      b.insert(b.end(), {k.eventCode, k.eventParam, 0x11, 0x22});
      putLE32(b, k.sound);
    }
  }
  for (std::size_t d = 0; d < 10; ++d) putName(b, d < f.layers.size() ? f.layers[d] : "");
  putLE32(b, (std::uint32_t)f.boxes.size());
  for (const auto& box : f.boxes)
    for (std::int32_t v : box) putLE32(b, (std::uint32_t)v);
  b.insert(b.end(), f.soundNames.begin(), f.soundNames.end());
  return b;
}

// The sound names are written last, so taking off their length leaves the offset where they begin.
std::size_t animFixedPart(const AnimFile& f) { return makeAnim(f).size() - f.soundNames.size(); }

Bytes makeTal(int form, const std::vector<TalSprite>& sprites, std::uint32_t magic) {
  Bytes b;
  putLE32(b, magic);
  putLE32(b, (std::uint32_t)sprites.size());
  putLE32(b, (std::uint32_t)form);
  putLE32(b, 0x1234);
  for (const TalSprite& s : sprites) {
    // Form 0 uses 32-bit fields and leaves out the tile's place, which its reader must work out
    // from the width.
    if (form == 0) {
      putLE32(b, (std::uint32_t)s.width);
      putLE32(b, (std::uint32_t)s.height);
      putLE32(b, 0);
      putLE32(b, (std::uint32_t)s.tiles.size());
      for (const TalTile& t : s.tiles) {
        putLE32(b, (std::uint32_t)t.page);
        putLE32(b, (std::uint32_t)t.cellColumn);
        putLE32(b, (std::uint32_t)t.cellRow);
      }
      continue;
    }
    putLE16(b, s.width);
    putLE16(b, s.height);
    if (form == 2) {
      putLE16(b, s.further1);
      putLE16(b, s.further2);
    }
    putLE16(b, (int)s.tiles.size());
    for (const TalTile& t : s.tiles)
      sbtest::putTile5(b, t.page, t.cellColumn, t.cellRow, t.tileColumn, t.tileRow);
  }
  return b;
}

}  // namespace sprites
