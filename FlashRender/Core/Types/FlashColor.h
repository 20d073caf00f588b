#pragma once
// A four-channel colour multiplier: 1.0 in a channel leaves that channel of
// what is drawn unchanged. Channels are plain floats and are never clamped
// here; the renderer clamps when it packs them into vertex bytes.

class FlashColor {
public:
  // Opaque white: changes nothing.
  FlashColor() = default;
  FlashColor(float r, float g, float b, float a) : a(a), r(r), g(g), b(b) {}
  // 0xRRGGBBAA, each byte read as 0..255 and divided by 255.
  explicit FlashColor(int packed);

  void SetFloatValues(float red, float green, float blue, float alpha);
  // Each channel is value / 255.
  void SetIntValues(int red, int green, int blue, int alpha);
  void SetAlpha(float alpha) { a = alpha; }
  bool IsZero() const { return a == 0.0f && r == 0.0f && g == 0.0f && b == 0.0f; }

  FlashColor& operator+=(const FlashColor& o);
  FlashColor& operator*=(const FlashColor& o);
  FlashColor operator+(const FlashColor& o) const;
  FlashColor operator-(const FlashColor& o) const;
  FlashColor operator*(const FlashColor& o) const;
  FlashColor operator*(float s) const;
  FlashColor operator/(float s) const;
  bool operator==(const FlashColor& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
  bool operator!=(const FlashColor& o) const { return !(*this == o); }

  // Makes this the fixed-function current colour (glColor4f).
  void ApplyColor() const;

  // Stored alpha first, as the scene files and timelines lay colours out.
  float a = 1.0f;
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
};
