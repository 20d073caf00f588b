#pragma once
// A 32-bit software canvas with a paint mask. A pixel word holds R in bits
// 0-7, G 8-15, B 16-23 and A 24-31 (bytes R, G, B, A in memory).
//
// Paint rule of every blit, fill and stamp: a pixel is written only where
// its mask byte is at least the threshold and the source alpha is exactly
// 255; the source word replaces it, with no blending. Every rectangle is
// clipped to the canvas, and the part clipped away on the left or top is
// skipped in the source too.
#include <cstdint>
#include <string>
#include <vector>

class SpriteFrame;
class GLTexture;

class PixelBuffer {
public:
  static constexpr int kDefaultMaskThreshold = 120;
  // The largest side: a canvas becomes a texture, and textures stop at 1024.
  static constexpr int kMaxSide = 1024;

  // Transparent black, everywhere paintable. A side that is not positive or
  // is above kMaxSide gives an empty canvas.
  PixelBuffer(int width, int height);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBufferSize() const { return m_width * m_height; }
  std::uint32_t* GetBuffer() { return m_pixels.data(); }
  const std::uint32_t* GetBuffer() const { return m_pixels.data(); }
  const std::uint8_t* GetMask() const { return m_mask.data(); }
  int GetOffset(int x, int y) const { return x + y * m_width; }
  std::uint32_t GetPixel(int x, int y) const { return m_pixels[(size_t)GetOffset(x, y)]; }

  // One pixel, which must lie inside the canvas.
  void BlitPixel(int x, int y, int r, int g, int b, int a) { BlitPixel(x, y, pack(r, g, b, a)); }
  void BlitPixel(int x, int y, std::uint32_t rgba) { BlitPixel(GetOffset(x, y), rgba); }
  void BlitPixel(int index, std::uint32_t rgba);

  // Paints only with a = 255.
  void FillRect(int x, int y, int width, int height, int r, int g, int b, int a);
  void Draw(int x, int y, const std::uint32_t* source, int width, int height);
  void Draw(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height, int stride);
  // Scaled to width x height by nearest pixel. sourceCount bounds the reads
  // (the source's pixel count; 0 trusts the caller).
  void Draw(int x, int y, int width, int height, const std::uint32_t* source, int sourceX, int sourceY,
            int sourceWidth, int sourceHeight, int stride, int sourceCount = 0);

  // Everything protected, then the clipped rectangle paintable.
  void SetMask(int x, int y, int width, int height);
  // Everything protected, then paintable where the source alpha is above the threshold.
  void SetMask(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height, int stride);
  // The same from the first region of an atlas frame, read from its page's
  // image file; a page that cannot be read leaves everything protected.
  void SetMask(int x, int y, const SpriteFrame* frame);
  // Textures hold no readable pixels here: nothing happens.
  void SetMask(int, int, GLTexture*, int = 0, int = 0, int = 0, int = 0) {}
  void ClearMask();
  void Clear();
  // Some paintable pixel in the square of half-size radius around (x, y).
  bool IsInsideMask(int x, int y, int radius) const;
  int GetMaskThreshold() const { return m_maskThreshold; }
  void SetMaskThreshold(int t) { m_maskThreshold = t; }

  // Uploads the whole canvas into the GL texture of that name (id).
  void RenderToTexture(unsigned textureId) const;

  static std::uint32_t pack(int r, int g, int b, int a) {
    return (std::uint32_t)(r & 0xFF) | (std::uint32_t)(g & 0xFF) << 8 | (std::uint32_t)(b & 0xFF) << 16 |
           (std::uint32_t)(a & 0xFF) << 24;
  }

private:
  // The destination rectangle clipped; false when nothing is left. The
  // source offsets grow by what was cut on the left and top.
  bool clip(int& x, int& y, int& width, int& height, int& sourceX, int& sourceY) const;

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
  std::vector<std::uint8_t> m_mask;
  int m_maskThreshold = kDefaultMaskThreshold;
};

// A brush image in the canvas's pixel format, decoded from an image file.
class DrawingBrush {
public:
  // Decodes the file; a file that cannot be decoded, or a pixel format with
  // no conversion here (paletted), leaves the brush unchanged (with a trace).
  bool SetTexture(const char* path);
  void GetBufferFromImageR8G8B8A8(const std::uint8_t* bytes);
  // 4-bit channels widened to 8 bits (n x 17), so full alpha paints.
  void GetBufferFromImageR4G4B4A4(const std::uint16_t* pixels);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  const std::uint32_t* GetBuffer() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  // Sets the size and allocates transparent pixels (for callers that fill them).
  void Resize(int width, int height);

private:
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
};
