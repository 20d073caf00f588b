/*
 * Keeps a canvas in memory as 32-bit pixels beside a mask of one byte per pixel, and uploads it
 * whole to a GL texture. Fills and image draws are cut to the canvas, then each pixel passes
 * through BlitPixel, where the mask and opacity tests sit. The mask setters zero the whole mask
 * before marking their own part. DrawingBrush decodes image files of several formats into the same
 * pixel words, which serve as stamps or as the source of a mask.
 */
#include "FlashRender/DataTypes/Drawing/PixelBuffer.h"

#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "GERender/Image.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

namespace {

const char* const kSource = "FlashRender/DataTypes/Drawing";
// Alpha is the top byte, so a word is at least this value exactly when its alpha is 255.
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint8_t kPaintable = 255;

std::uint32_t alphaOf(std::uint32_t word) { return word >> 24; }

}  // namespace

// --- PixelBuffer

static_assert(PixelBuffer::kMaxSide <= (int)kMaxImageSide, "canvases beyond the texture limit");

namespace {
bool usableSize(int width, int height) {
  return width > 0 && height > 0 && width <= PixelBuffer::kMaxSide && height <= PixelBuffer::kMaxSide;
}
}  // namespace

// If either side is unusable both become 0, so 0 x 50 gives an empty canvas on which clip leaves
// nothing to paint.
PixelBuffer::PixelBuffer(int width, int height)
    : m_width(usableSize(width, height) ? width : 0), m_height(usableSize(width, height) ? height : 0) {
  m_pixels.assign((size_t)m_width * (size_t)m_height, 0u);
  m_mask.assign((size_t)m_width * (size_t)m_height, kPaintable);
}

// Pixels are replaced, never blended: 0xFF000000 is written, while 0x80FFFFFF is skipped. The
// index is not checked, so callers must keep it inside the canvas.
void PixelBuffer::BlitPixel(int index, std::uint32_t rgba) {
  if (m_mask[(size_t)index] >= m_maskThreshold && rgba >= kOpaque) m_pixels[(size_t)index] = rgba;
}

// Cuts the target rectangle to the canvas and moves the source start by the same amount: x -3,
// width 10, sourceX 0 become 0, 7 and 3. The source's own extent is unknown here and remains the
// caller's duty. The arguments may be changed even when the result is false.
bool PixelBuffer::clip(int& x, int& y, int& width, int& height, int& sourceX, int& sourceY) const {
  if (x < 0) {
    sourceX -= x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    sourceY -= y;
    height += y;
    y = 0;
  }
  // On a canvas 100 wide, x 95 with width 10 leaves 5; an x past the right edge gives a negative
  // width and so false.
  width = std::min(width, m_width - x);
  height = std::min(height, m_height - y);
  return width > 0 && height > 0;
}

void PixelBuffer::FillRect(int x, int y, int width, int height, int r, int g, int b, int a) {
  const std::uint32_t colour = pack(r, g, b, a);
  // BlitPixel would refuse each of these pixels anyway; leaving here spares the loop.
  if (alphaOf(colour) != 255) return;
  int sx = 0, sy = 0;
  if (!clip(x, y, width, height, sx, sy)) return;
  for (int row = y; row < y + height; ++row)
    for (int col = x; col < x + width; ++col) BlitPixel(GetOffset(col, row), colour);
}

void PixelBuffer::Draw(int x, int y, const std::uint32_t* source, int width, int height) {
  // The rows are packed, so the stride is the width before clipping; it is passed separately
  // because clip may shrink the width.
  Draw(x, y, source, 0, 0, width, height, width);
}

void PixelBuffer::Draw(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height,
                       int stride) {
  if (!source || !clip(x, y, width, height, sourceX, sourceY)) return;
  for (int row = 0; row < height; ++row) {
    // The stride counts pixels, not bytes.
    const std::uint32_t* src = source + (size_t)(sourceY + row) * (size_t)stride + (size_t)sourceX;
    for (int col = 0; col < width; ++col) BlitPixel(GetOffset(x + col, y + row), src[col]);
  }
}

// Draws with scaling by taking one source pixel for each target pixel, without filtering. A source
// 8 wide drawn 4 wide steps by 2 and reads columns 0, 2, 4 and 6. The helper clip is not used
// because it shifts the source one pixel per target pixel, which is wrong once the step is scaled.
void PixelBuffer::Draw(int x, int y, int width, int height, const std::uint32_t* source, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, int stride, int sourceCount) {
  if (!source || width <= 0 || height <= 0) return;
  const float sx = (float)sourceWidth / (float)width;
  const float sy = (float)sourceHeight / (float)height;
  for (int i = 0; i < height; ++i) {
    const int row = y + i;
    if (row < 0 || row >= m_height) continue;
    const int sourceRow = (int)((float)i * sy + 0.5f) + sourceY;
    float position = (float)sourceX + (float)stride * (float)sourceRow;
    for (int j = 0; j < width; ++j, position += sx) {
      const int col = x + j;
      // The position advances in the loop header, so columns skipped at the left edge still move
      // the source along.
      if (col < 0 || col >= m_width) continue;
      const int index = (int)(position + 0.5f);
      // A sourceCount of 0 or less turns the upper test off, and the source must then cover every
      // index computed.
      if (index < 0 || (sourceCount > 0 && index >= sourceCount)) continue;
      BlitPixel(GetOffset(col, row), source[index]);
    }
  }
}

void PixelBuffer::SetMask(int x, int y, int width, int height) {
  // Zeroed before clipping, so a rectangle wholly off the canvas leaves no marked pixel and
  // IsInsideMask is false everywhere.
  std::fill(m_mask.begin(), m_mask.end(), 0);
  int sx = 0, sy = 0;
  if (!clip(x, y, width, height, sx, sy)) return;
  for (int row = y; row < y + height; ++row)
    std::fill_n(m_mask.begin() + GetOffset(x, row), width, kPaintable);
}

void PixelBuffer::SetMask(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height,
                          int stride) {
  std::fill(m_mask.begin(), m_mask.end(), 0);
  if (!source || !clip(x, y, width, height, sourceX, sourceY)) return;
  // The mask takes no intermediate values: alpha above the threshold becomes 255 and the rest
  // stays 0, which is what the equality test in IsInsideMask relies on.
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* src = source + (size_t)(sourceY + row) * (size_t)stride + (size_t)sourceX;
    for (int col = 0; col < width; ++col)
      if ((int)alphaOf(src[col]) > m_maskThreshold) m_mask[(size_t)GetOffset(x + col, y + row)] = kPaintable;
  }
}

void PixelBuffer::SetMask(int x, int y, const SpriteFrame* frame) {
  // Zeroed here as well because the early returns below never reach the other SetMask. Only the
  // frame's first region is used.
  std::fill(m_mask.begin(), m_mask.end(), 0);
  if (!frame || frame->regions.empty()) return;
  const SpriteFrameRegion& region = frame->regions[0];
  if (!region.page) return;
  DrawingBrush image;
  if (!image.SetTexture(region.page->GetFullPath().c_str())) return;
  // Only the part of the rectangle that lies inside the page image is read;
  // the sums are wide, as the atlas's numbers may be anything.
  std::int64_t rx = region.X, ry = region.Y, w = region.Width, h = region.Height;
  std::int64_t dx = (std::int64_t)x + region.DeltaX, dy = (std::int64_t)y + region.DeltaY;
  // Cutting the source on the left moves the target right by as much: X -4 and width 20 become 0
  // and 16, with dx raised by 4.
  if (rx < 0) { dx -= rx; w += rx; rx = 0; }
  if (ry < 0) { dy -= ry; h += ry; ry = 0; }
  w = std::min<std::int64_t>(w, image.GetWidth() - rx);
  h = std::min<std::int64_t>(h, image.GetHeight() - ry);
  // This bound keeps the casts to int exact and leaves clip room for its own sums.
  constexpr std::int64_t kFar = 1 << 30;
  if (w <= 0 || h <= 0 || dx <= -kFar || dx >= kFar || dy <= -kFar || dy >= kFar) return;
  // The brush holds the whole page image, so the stride is the image width, not the region's.
  SetMask((int)dx, (int)dy, image.GetBuffer(), (int)rx, (int)ry, (int)w, (int)h, image.GetWidth());
}

void PixelBuffer::ClearMask() { std::fill(m_mask.begin(), m_mask.end(), kPaintable); }

// Ignores the mask and writes transparent words, which BlitPixel would refuse.
void PixelBuffer::Clear() { std::fill(m_pixels.begin(), m_pixels.end(), 0u); }

// Tests a square, not a circle: x 10 with radius 2 covers columns 8 to 12, cut to the canvas. One
// marked pixel is enough, and a negative radius gives false.
bool PixelBuffer::IsInsideMask(int x, int y, int radius) const {
  const int x0 = std::max(0, x - radius), x1 = std::min(m_width - 1, x + radius);
  const int y0 = std::max(0, y - radius), y1 = std::min(m_height - 1, y + radius);
  for (int row = y0; row <= y1; ++row)
    for (int col = x0; col <= x1; ++col)
      if (m_mask[(size_t)GetOffset(col, row)] == kPaintable) return true;
  return false;
}

void PixelBuffer::RenderToTexture(unsigned textureId) const {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureId);
  // The alignment is global GL state, so it is set here; rows of 4-byte pixels then need no
  // padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
}

// --- DrawingBrush

void DrawingBrush::Resize(int width, int height) {
  m_width = width > 0 && height > 0 ? width : 0;
  m_height = width > 0 && height > 0 ? height : 0;
  m_pixels.assign((size_t)m_width * (size_t)m_height, 0u);
}

// Resize must come first, as the pixel count sets how much is read: 4 bytes for each pixel.
void DrawingBrush::GetBufferFromImageR8G8B8A8(const std::uint8_t* bytes) {
  for (size_t i = 0; i < m_pixels.size(); ++i, bytes += 4)
    m_pixels[i] = PixelBuffer::pack(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void DrawingBrush::GetBufferFromImageR4G4B4A4(const std::uint16_t* pixels) {
  for (size_t i = 0; i < m_pixels.size(); ++i) {
    const unsigned p = pixels[i];
    // Multiplying by 17 spreads 0 to 15 over 0 to 255: 0xF80F gives 255, 136, 0 and 255. A full
    // alpha of 15 thus reaches the 255 that painting demands.
    m_pixels[i] = PixelBuffer::pack((p >> 12 & 0xF) * 17, (p >> 8 & 0xF) * 17, (p >> 4 & 0xF) * 17, (p & 0xF) * 17);
  }
}

bool DrawingBrush::SetTexture(const char* path) {
  ImageData image;
  if (!path || !image.Load(path)) return false;
  const unsigned code = image.FormatCode(), bpp = image.BitsPerPixel();
  const std::uint8_t* bytes = image.Pixels();
  // Each format the decoders give, by its code (or, without one, its depth).
  enum { kNone, kRgba, kRgba4, kGreyAlpha, kRgb, kGrey, kArgb } kind = kNone;
  if (image.PaletteKind() != 0) kind = kNone;
  else if (code == 1) kind = kRgba;
  else if (code == 4) kind = kRgba4;
  else if (code == 5) kind = kGreyAlpha;
  else if (code == 6 || (code == 0 && bpp == 24)) kind = kRgb;
  else if (code == 7) kind = kGrey;
  else if (code == 0 && bpp == 32) kind = kArgb;
  // Refused before Resize, so the brush keeps its earlier size and pixels.
  if (kind == kNone || !bytes) {
    FLASH_TRACE(kSource, "DrawingBrush: %s has a pixel format brushes cannot use (code %u, %u bits)", path, code, bpp);
    return false;
  }
  Resize((int)image.Width(), (int)image.Height());
  if (kind == kRgba4) {
    // Copied into words first because a byte pointer need not be aligned for 16-bit reads.
    std::vector<std::uint16_t> words(m_pixels.size());
    std::memcpy(words.data(), bytes, words.size() * 2);
    GetBufferFromImageR4G4B4A4(words.data());
    return true;
  }
  if (kind == kRgba) {
    GetBufferFromImageR8G8B8A8(bytes);
    return true;
  }
  // Grey is repeated in all three colour channels, and formats without alpha get 255, since
  // anything less would never be painted.
  for (size_t i = 0; i < m_pixels.size(); ++i) {
    const std::uint8_t* p = nullptr;
    switch (kind) {
      case kGreyAlpha: p = bytes + i * 2; m_pixels[i] = PixelBuffer::pack(p[0], p[0], p[0], p[1]); break;
      case kRgb: p = bytes + i * 3; m_pixels[i] = PixelBuffer::pack(p[0], p[1], p[2], 255); break;
      case kGrey: p = bytes + i; m_pixels[i] = PixelBuffer::pack(p[0], p[0], p[0], 255); break;
      // Alpha is the first byte here, so it moves to the last argument.
      case kArgb: p = bytes + i * 4; m_pixels[i] = PixelBuffer::pack(p[1], p[2], p[3], p[0]); break;
      default: break;
    }
  }
  return true;
}
