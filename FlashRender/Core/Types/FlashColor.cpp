/*
 * Converts packed or 0..255 colours to float channels, combines them channel by channel, and hands
 * the result to OpenGL.
 */
#include "FlashRender/Core/Types/FlashColor.h"

#include <GLES/gl.h>

namespace {
// With 0xFF8000FF and shift 16 the masked byte is 0x80, giving 128 / 255, about 0.502.
float byteChannel(unsigned packed, int shift) { return (float)((packed >> shift) & 0xFFu) / 255.0f; }
}  // namespace

FlashColor::FlashColor(int packed) {
  // Unsigned, so the shifts bring in zeros even when red is 0x80 or more and the int is negative.
  const unsigned bits = (unsigned)packed;
  r = byteChannel(bits, 24);
  g = byteChannel(bits, 16);
  b = byteChannel(bits, 8);
  a = byteChannel(bits, 0);
}

void FlashColor::SetFloatValues(float red, float green, float blue, float alpha) {
  r = red;
  g = green;
  b = blue;
  a = alpha;
}

void FlashColor::SetIntValues(int red, int green, int blue, int alpha) {
  SetFloatValues((float)red / 255.0f, (float)green / 255.0f, (float)blue / 255.0f, (float)alpha / 255.0f);
}

FlashColor& FlashColor::operator+=(const FlashColor& o) { return *this = *this + o; }
FlashColor& FlashColor::operator*=(const FlashColor& o) { return *this = *this * o; }
FlashColor FlashColor::operator+(const FlashColor& o) const { return FlashColor(r + o.r, g + o.g, b + o.b, a + o.a); }
FlashColor FlashColor::operator-(const FlashColor& o) const { return FlashColor(r - o.r, g - o.g, b - o.b, a - o.a); }
// Alpha multiplies like the other channels: two colours of alpha 0.5 combine to 0.25.
FlashColor FlashColor::operator*(const FlashColor& o) const { return FlashColor(r * o.r, g * o.g, b * o.b, a * o.a); }
FlashColor FlashColor::operator*(float s) const { return FlashColor(r * s, g * s, b * s, a * s); }
FlashColor FlashColor::operator/(float s) const { return FlashColor(r / s, g / s, b / s, a / s); }

void FlashColor::ApplyColor() const { glColor4f(r, g, b, a); }
