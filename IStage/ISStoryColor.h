#pragma once
// Colour conversions of the story text: 8-bit channels to 20.12 fixed point,
// as the authored colours (keyframe 0xRRGGBB, configured highlight with red
// in the lowest byte) are turned into the words' colours.
#include "GERender/FTFont.h"

#include <cstdint>

namespace ISStoryColor {

// b / 255 in 20.12 fixed point, rounded half up; 0 stays 0.
inline Fixed ChannelToFixed(std::uint32_t b) {
  b &= 0xFFu;
  return Fixed::fromRaw(b == 0 ? 0 : (std::int32_t)((float)b / 255.0f * 4096.0f + 0.5f));
}

// An authored 0xRRGGBB colour, opaque; bits 24-31 are ignored.
inline FTVector4 FromRgb(std::uint32_t rgb) {
  return FTVector4{ChannelToFixed(rgb >> 16), ChannelToFixed(rgb >> 8), ChannelToFixed(rgb), Fixed::fromRaw(4096)};
}

// A value with red in the lowest byte, then green, blue and alpha.
inline FTVector4 FromRgbaLowFirst(std::uint32_t v) {
  return FTVector4{ChannelToFixed(v), ChannelToFixed(v >> 8), ChannelToFixed(v >> 16), ChannelToFixed(v >> 24)};
}

}  // namespace ISStoryColor
