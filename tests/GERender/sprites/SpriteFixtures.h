#pragma once
// Test-side writers of the sprite formats: animation sets (".anim") and
// layer files (".tal"), and exact-size copies of their bytes.
#include "rendertest/FormatBytes.h"
#include "rendertest/ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sprites {

using sbtest::Bytes;

struct Key {
  float time;
  std::uint8_t eventCode = 0;
  std::uint8_t eventParam = 0;
  std::uint32_t sound = 0;  // 1-based number in the sound name list
  std::int32_t values[7] = {0, 0, 0, 0, 0, 0, 0};
};

struct Anim {
  std::string name;
  float length;
  std::vector<Key> keys;
};

struct AnimFile {
  std::vector<Anim> animations;
  std::vector<std::string> layers;  // up to 10, the rest empty
  std::vector<std::vector<std::int32_t>> boxes;
  std::string soundNames;
  std::uint32_t magic = 0x414E494D;
  std::uint32_t countOverride = 0xFFFFFFFF;  // written instead of the real count
};
Bytes makeAnim(const AnimFile& f);
// Bytes of an animation set up to the end of its boxes (where the sound
// name list starts).
std::size_t animFixedPart(const AnimFile& f);

struct TalTile {
  int page, cellColumn, cellRow, tileColumn, tileRow;
};
struct TalSprite {
  int width, height;
  std::vector<TalTile> tiles;  // form 0 uses page and cell only
  int further1 = 0, further2 = 0;
};
Bytes makeTal(int form, const std::vector<TalSprite>& sprites, std::uint32_t magic = 0x5354414C);

using sbtest::ExactBuffer;

}  // namespace sprites
