/*
 * Copies parts of the current scene into a pixel buffer by going back to the image files behind
 * the sprites. The overloads for names, nodes, sheets and regions add up positions on the way down
 * until a region or texture yields a file path and a source rectangle; DrawToBufferWithFileName
 * then decodes the file, clips the rectangle and copies it row by row. DrawToBufferWithData skips
 * the files and takes raw rows from the caller. A buffer whose constructor refused its size has no
 * pixels, and the copying and saving code tests for that first. Copies made before a later part
 * fails stay in the buffer.
 */
#include "MiniGames/Picture/SaveBuffer.h"

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GEBase/Assert.h"
#include "GEBase/CheckedNumber.h"
#include "GERender/GLTexture.h"
#include "GERender/Image.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "MiniGames/MiniGameHost.h"
#include "UserArchive/ArchivePicture.h"

#include <algorithm>
#include <initializer_list>
#include <cstring>

namespace {

// Node overloads ask this about the node they are given. The FlashAnimatedElement overload does
// not ask it about its children, so a child there is drawn whatever its own flags say.
bool bothVisible(const FlashNode* node) { return node->IsVisible() && node->IsAnimationVisible(); }

// Bytes a decoded image must hold for its rows to be read as plain pixels of
// its depth (paletted data is laid out otherwise and is not copied).
bool plainPixels(const ImageData& image) {
  // The product is formed in 64 bits so that a large height cannot wrap it and let a short block
  // of data pass.
  return image.PaletteKind() == 0 && image.Pixels() != nullptr && image.BitsPerPixel() % 8 == 0 &&
         image.DataBytes() >= (std::uint64_t)image.RowBytes() * image.Height();
}

// Positions and source corners come from scripts and scene files. Beyond
// this distance they lie far outside any picture (sides stop at 1024), so
// each is clamped to it before any arithmetic: what is copied stays the
// same, and no sum below leaves int's range.
constexpr int kFarOffset = 1 << 20;
// Takes a double so that a sum with a scene position or a scaled texture coordinate is brought
// into range before it becomes an int.
int nearby(double v) { return ge::ClampToInt(v, -kFarOffset, kFarOffset); }
void bringNear(std::initializer_list<int*> values) {
  for (int* v : values) *v = nearby(*v);
}

// A negative start moves to 0 and pushes its partner along by as much.
void shiftToZero(int& start, int& partner) {
  // With start -10 and partner 4, start becomes 0 and partner 14: the ten columns that would fall
  // outside are skipped on the other side too.
  if (start >= 0) return;
  partner -= start;
  start = 0;
}

}  // namespace

SaveBuffer::SaveBuffer(unsigned width, unsigned height, unsigned bitsPerPixel, bool convert16)
    : mConvert16(convert16) {
  // Returning here leaves the sides and the depth at 0 and the pixel vector empty, which is how a
  // refused buffer is recognised later.
  if ((bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) || width > kMaxSide || height > kMaxSide)
    return;
  mWidth = width;
  mHeight = height;
  mBitsPerPixel = bitsPerPixel;
  // At most 1024 * 1024 * 4 = 4,194,304 bytes, so ByteSize can return the size as an int.
  mPixels.assign((std::size_t)width * height * (bitsPerPixel / 8), 0);
}

bool SaveBuffer::DrawToBufferWithFileName(int x, int y, const char* file, int srcLeft, int srcTop, int srcRight,
                                          int srcBottom) {
  if (file == nullptr || mPixels.empty()) return false;
  bringNear({&x, &y, &srcLeft, &srcTop, &srcRight, &srcBottom});
  ImageData image;
  // The result is only kept here and tested after the charge, so a failed load is charged as well.
  const bool loaded = image.Load(file);
  // A script that draws (STDisk's "Draw") pays for each picture file read:
  // its system calls and its decoded bytes. Outside a call into a script
  // this charges nothing.
  if (ScriptManager::isCreated())
    scriptbox::charge(ScriptManager::instance().GetLuaState(),
                      4 * scriptbox::kSystemCallInstructions +
                          long((std::size_t)image.RowBytes() * image.Height() / scriptbox::kBytesPerInstruction));
  if (!loaded || !plainPixels(image)) return false;
  const int iw = (int)image.Width(), ih = (int)image.Height();
  // The limits come first and the zeros after them, each side on its own. For an image 64 wide, a
  // right side of 64 or of 0 becomes 63, and since the right side is exclusive, column 62 is the
  // last one copied.
  if (srcRight >= iw) srcRight = iw - 1;
  if (srcBottom >= ih) srcBottom = ih - 1;
  if (srcBottom == 0) srcBottom = ih - 1;
  if (srcRight == 0) srcRight = iw - 1;
  // The destination is moved first, then the source. With x = -10 and srcLeft = -30, the first
  // step gives x = 0 and srcLeft = -20, the second srcLeft = 0 and x = 20. The second step can
  // only raise x and y, so all four end at 0 or more.
  shiftToZero(x, srcLeft);
  shiftToZero(y, srcTop);
  shiftToZero(srcLeft, x);
  shiftToZero(srcTop, y);
  if (!(srcTop < srcBottom && srcLeft < srcRight)) return false;
  const long long w = srcRight - srcLeft, h = srcBottom - srcTop;
  // mWidth and mHeight are unsigned, so they are widened to a signed type before the subtraction.
  // A position past the edge then gives a negative count, which the next test refuses, instead of
  // a huge one.
  const long long cw = std::min(w, (long long)mWidth - x), ch = std::min(h, (long long)mHeight - y);
  if (cw <= 0 || ch <= 0) return false;

  const unsigned imageBytes = image.BitsPerPixel() / 8, bufferBytes = mBitsPerPixel / 8;
  const unsigned char* src = image.Pixels();
  // The two row lengths are kept apart: the image states its own, while the buffer's rows follow
  // each other without gaps.
  const std::size_t srcRow = image.RowBytes(), dstRow = (std::size_t)mWidth * bufferBytes;
  // Equal depths are copied byte for byte. A 16-bit image therefore keeps its own pixel format in
  // a 16-bit buffer, and its format code is not looked at.
  if (image.BitsPerPixel() == mBitsPerPixel) {
    for (long long row = 0; row < ch; ++row)
      std::memcpy(&mPixels[(std::size_t)(y + row) * dstRow + (std::size_t)x * bufferBytes],
                  src + (std::size_t)(srcTop + row) * srcRow + (std::size_t)srcLeft * imageBytes,
                  (std::size_t)cw * bufferBytes);
    return true;
  }
  // A 16-bit buffer has already been served above, so past this line the buffer has three or four
  // bytes a pixel and d[2] is always there to write.
  if (!mConvert16 || image.BitsPerPixel() != 16) return false;
  const unsigned code = image.FormatCode();
  if (code != 2 && code != 3 && code != 4) return false;
  // One pass per row, the pixel format chosen once: a photo copies a whole
  // screen of these within a frame.
  for (long long row = 0; row < ch; ++row) {
    const unsigned char* s = src + (std::size_t)(srcTop + row) * srcRow + (std::size_t)srcLeft * 2;
    unsigned char* d = &mPixels[(std::size_t)(y + row) * dstRow + (std::size_t)x * bufferBytes];
    const unsigned char* const end = s + (std::size_t)cw * 2;
    // Five, six and five bits without alpha. The cast to unsigned char drops the bits of the
    // higher fields, and the low bits stay zero: 0xFFFF becomes 248, 252, 248.
    if (code == 3) {
      for (; s != end; s += 2, d += bufferBytes) {
        // Put together from two bytes, low byte first, so neither the alignment of the row nor the
        // byte order of the machine matters.
        const unsigned p = (unsigned)s[0] | ((unsigned)s[1] << 8);
        d[0] = (unsigned char)((p >> 11) << 3);
        d[1] = (unsigned char)((p >> 5) << 2);
        d[2] = (unsigned char)(p << 3);
        if (bufferBytes == 4) d[3] = 255;
      }
    } else if (code == 4) {
      for (; s != end; s += 2, d += bufferBytes) {
        const unsigned p = (unsigned)s[0] | ((unsigned)s[1] << 8);
        if (bufferBytes == 4) d[3] = 255;
        // A nibble alpha of 15 weighs 0.9375: the source never fully covers.
        const double a = (double)(p & 0xF) / 16.0;
        // Four bits for each channel, alpha lowest. With alpha 8 the weight is 0.5, so a red
        // nibble of 15 (240) over an old value of 100 gives 170.
        d[0] = (unsigned char)(unsigned)(d[0] * (1.0 - a) + (double)((p >> 12) << 4) * a);
        d[1] = (unsigned char)(unsigned)(d[1] * (1.0 - a) + (double)((p >> 4) & 0xF0) * a);
        d[2] = (unsigned char)(unsigned)(d[2] * (1.0 - a) + (double)(p & 0xF0) * a);
      }
    } else {
      for (; s != end; s += 2, d += bufferBytes) {
        const unsigned p = (unsigned)s[0] | ((unsigned)s[1] << 8);
        if (bufferBytes == 4) d[3] = 255;
        // The lowest bit says whether the pixel is drawn. When it is clear the old colour stays,
        // though in a 32-bit buffer the alpha has already been set to 255.
        if (!(p & 1)) continue;
        d[0] = (unsigned char)((p >> 11) << 3);
        d[1] = (unsigned char)((p >> 6) << 3);
        d[2] = (unsigned char)((p >> 1) << 3);
      }
    }
  }
  return true;
}

// The texture supplies only its path and its size; the pixels are read from the file. With a width
// of 256, u0 = 0.25 and u1 = 0.5 select columns 64 up to 128. DeltaX and DeltaY shift the region
// from the given position.
bool SaveBuffer::DrawToBuffer(int x, int y, SpriteFrameRegion* region) {
  GE_ASSERT_MSG(region != nullptr, "pSpriteFrameRegion", "MiniGames/SaveBuffer", __LINE__);
  if (region == nullptr || region->GetTexturePage() == nullptr) return false;
  GLTexture* texture = region->GetTexturePage()->GetTexture();
  if (texture == nullptr) return false;
  if (!texture->InVRAM()) texture->Prefetch();
  const float W = (float)texture->width(), H = (float)texture->height();
  return DrawToBufferWithFileName(nearby((double)x + region->DeltaX), nearby((double)y + region->DeltaY),
                                  texture->path().c_str(), nearby(W * region->u0), nearby(H * region->v0),
                                  nearby(W * region->u1), nearby(H * region->v1));
}

// Puts the regions of every frame at the same position, later ones over earlier ones. The first
// failure ends the loop; a sheet without frames counts as success.
bool SaveBuffer::DrawToBuffer(int x, int y, SpriteSheet* sheet) {
  if (sheet == nullptr) return false;
  for (int i = 0; i < sheet->GetFrameCount(); ++i) {
    SpriteFrame* frame = sheet->GetFrame(i);
    if (frame == nullptr) return false;
    for (int r = 0; r < frame->GetRegionCount(); ++r)
      if (!DrawToBuffer(x, y, &frame->GetRegion(r))) return false;
  }
  return true;
}

// Draws one frame, picked by name. A missing sheet or an unknown name fails, while a frame without
// regions succeeds.
bool SaveBuffer::drawFrame(int x, int y, SpriteSheet* sheet, const char* frameName) {
  SpriteFrame* frame = sheet ? sheet->GetFrame(frameName) : nullptr;
  if (frame == nullptr) return false;
  for (int r = 0; r < frame->GetRegionCount(); ++r)
    if (!DrawToBuffer(x, y, &frame->GetRegion(r))) return false;
  return true;
}

bool SaveBuffer::DrawToBuffer(int x, int y, SpriteSheetNode* node) {
  if (node == nullptr || !bothVisible(node)) return false;
  const FlashNode::Vector& p = node->GetPosition();
  return drawFrame(nearby((float)x + p.x), nearby((float)y + p.y), node->GetSpriteSheet(),
                   node->GetCurrentFrameName().c_str());
}

// Child positions are relative to the element, so three offsets are added: the caller's, the
// element's and the child's. Children that are not sheet nodes are passed over; a sheet node that
// fails ends the drawing.
bool SaveBuffer::DrawToBuffer(int x, int y, FlashAnimatedElement* element) {
  if (element == nullptr || !bothVisible(element)) return false;
  const FlashNode::Vector& e = element->GetPosition();
  for (int i = 0; i < element->GetChildCount(); ++i) {
    auto* child = dynamic_cast<SpriteSheetNode*>(element->FindChildAt(i));
    if (child == nullptr) continue;
    const FlashNode::Vector& c = child->GetPosition();
    if (!drawFrame(nearby(c.x + e.x + (float)x), nearby(c.y + e.y + (float)y), child->GetSpriteSheet(),
                   child->GetCurrentFrameName().c_str()))
      return false;
  }
  return true;
}

// The children's results are ignored, because a hidden child reports false and must not keep its
// siblings from being drawn. True therefore says only that the node itself was visible.
bool SaveBuffer::DrawToBuffer(int x, int y, SpriteNode* node) {
  if (node == nullptr || !bothVisible(node)) return false;
  const FlashNode::Vector& p = node->GetPosition();
  const int cx = nearby((float)x + p.x), cy = nearby((float)y + p.y);
  for (int i = 0; i < node->GetChildCount(); ++i) {
    FlashNode* child = node->FindChildAt(i);
    if (auto* sheetNode = dynamic_cast<SpriteSheetNode*>(child))
      DrawToBuffer(cx, cy, sheetNode);
    else if (auto* element = dynamic_cast<FlashAnimatedElement*>(child))
      DrawToBuffer(cx, cy, element);
  }
  return true;
}

bool SaveBuffer::DrawToBuffer(int x, int y, const char* name) {
  FlashGroupNode* scene = MiniGameHost().GetFlashScene();
  if (name == nullptr || scene == nullptr) return false;
  // Read, not kept: a node drawn is still freed with its element.
  FlashNode* node = scene->FindChild(name, true);
  if (node == nullptr || !bothVisible(node)) return false;
  // The first type that fits decides which overload draws the node; a node of none of the three
  // types gives false.
  if (auto* sprite = dynamic_cast<SpriteNode*>(node)) return DrawToBuffer(x, y, sprite);
  if (auto* sheetNode = dynamic_cast<SpriteSheetNode*>(node)) return DrawToBuffer(x, y, sheetNode);
  if (auto* element = dynamic_cast<FlashAnimatedElement*>(node)) return DrawToBuffer(x, y, element);
  return false;
}

// If either far side is 0, both are replaced by the texture's full size, so a right side of 10
// with a bottom of 0 selects the whole texture.
bool SaveBuffer::DrawToBuffer(int x, int y, GLTexture* texture, int srcLeft, int srcTop, int srcRight,
                              int srcBottom) {
  GE_ASSERT_MSG(texture != nullptr, "pTexture", "MiniGames/SaveBuffer", __LINE__);
  if (texture == nullptr) return false;
  if (srcRight == 0 || srcBottom == 0) {
    srcRight = (int)texture->width();
    srcBottom = (int)texture->height();
  }
  return DrawToBufferWithFileName(x, y, texture->path().c_str(), srcLeft, srcTop, srcRight, srcBottom);
}

// The caller must supply srcWidth * srcHeight pixels of this buffer's depth. Missing input or an
// empty buffer copies nothing and still returns true.
bool SaveBuffer::DrawToBufferWithData(int x, int y, const char* src, int srcWidth, int srcHeight, int srcLeft,
                                      int srcTop, int srcRight, int srcBottom) {
  if (src == nullptr || mPixels.empty() || srcWidth <= 0 || srcHeight <= 0) return true;
  bringNear({&x, &y, &srcLeft, &srcTop, &srcRight, &srcBottom});
  // Keep the rectangle inside the source and the copy inside the buffer.
  srcLeft = std::max(srcLeft, 0);
  // Cutting a negative source corner to 0 does not move x or y here, unlike in the file version.
  // The far sides are exclusive but may equal the source size, so the last column and row can be
  // copied.
  srcTop = std::max(srcTop, 0);
  srcRight = std::min(srcRight, srcWidth);
  srcBottom = std::min(srcBottom, srcHeight);
  shiftToZero(x, srcLeft);
  shiftToZero(y, srcTop);
  const long long cw = std::min<long long>(srcRight - srcLeft, (long long)mWidth - x);
  const long long ch = std::min<long long>(srcBottom - srcTop, (long long)mHeight - y);
  const std::size_t bytes = mBitsPerPixel / 8;
  // The test of cw keeps a negative width, left when the rectangle lies outside one of the
  // pictures, from becoming a huge byte count in memcpy.
  for (long long row = 0; cw > 0 && row < ch; ++row)
    std::memcpy(&mPixels[((std::size_t)(y + row) * mWidth + (std::size_t)x) * bytes],
                src + ((std::size_t)(srcTop + row) * (std::size_t)srcWidth + (std::size_t)srcLeft) * bytes,
                (std::size_t)cw * bytes);
  return true;
}

bool SaveBuffer::SaveBufferToPNG(const char* path) {
  if (path == nullptr || mPixels.empty()) return false;
  const int w = (int)mWidth, h = (int)mHeight;
  switch (mBitsPerPixel / 8) {
    case 2: return ArchivePicture::SaveToPNG16(path, mPixels.data(), w, h);
    case 3: return ArchivePicture::SaveToPNG24(path, mPixels.data(), w, h);
    case 4: return ArchivePicture::SaveToPNG32(path, mPixels.data(), w, h);
    default: return false;
  }
}

// The constructor admits only 16, 24 and 32 bits, so these ranges stand for 24 and 32; a 16-bit
// buffer cannot be written as JPEG.
bool SaveBuffer::SaveBufferToJPG(const char* path) {
  if (path == nullptr || mPixels.empty()) return false;
  if (mBitsPerPixel >= 24 && mBitsPerPixel <= 31)
    return ArchivePicture::SaveToJPG(path, mPixels.data(), (int)mWidth, (int)mHeight);
  if (mBitsPerPixel >= 32 && mBitsPerPixel <= 39)
    return ArchivePicture::SaveToJPG32(path, mPixels.data(), (int)mWidth, (int)mHeight);
  return false;
}
