#pragma once
// A picture in memory (16, 24 or 32 bits a pixel; bytes R, G, B [, A]; rows
// top first, no gaps) into which parts of the current scene are copied from
// the image files their sprites were cut from, and which can be written out
// as PNG or JPEG.
#include <cstdint>
#include <vector>

class FlashAnimatedElement;
class GLTexture;
class SpriteFrameRegion;
class SpriteNode;
class SpriteSheet;
class SpriteSheetNode;

class SaveBuffer {
public:
  // Sides beyond this are refused (the buffer is then empty, 0 x 0).
  static constexpr unsigned kMaxSide = 1024;

  // All bytes zero. convert16: 16-bit images may be converted into a 24- or
  // 32-bit buffer.
  SaveBuffer(unsigned width, unsigned height, unsigned bitsPerPixel, bool convert16);

  // Copies the rectangle (srcLeft, srcTop)-(srcRight, srcBottom) of an image
  // file to (x, y); right and bottom at or past the image edge, or 0, mean
  // its last column and row (which are themselves never copied).
  bool DrawToBufferWithFileName(int x, int y, const char* file, int srcLeft, int srcTop, int srcRight,
                                int srcBottom);
  bool DrawToBuffer(int x, int y, SpriteFrameRegion* region);
  bool DrawToBuffer(int x, int y, SpriteSheet* sheet);
  bool DrawToBuffer(int x, int y, SpriteSheetNode* node);
  bool DrawToBuffer(int x, int y, FlashAnimatedElement* element);
  bool DrawToBuffer(int x, int y, SpriteNode* node);
  // The node of that name anywhere in the book's current scene.
  bool DrawToBuffer(int x, int y, const char* name);
  bool DrawToBuffer(int x, int y, GLTexture* texture, int srcLeft, int srcTop, int srcRight, int srcBottom);
  // Raw rows of this buffer's depth, srcWidth pixels a row; the rectangle is
  // clipped to both pictures.
  bool DrawToBufferWithData(int x, int y, const char* src, int srcWidth, int srcHeight, int srcLeft, int srcTop,
                            int srcRight, int srcBottom);

  bool SaveBufferToPNG(const char* path);
  bool SaveBufferToJPG(const char* path);

  unsigned char* Pixels() { return mPixels.data(); }
  const unsigned char* Pixels() const { return mPixels.data(); }
  int ByteSize() const { return (int)mPixels.size(); }
  unsigned Width() const { return mWidth; }
  unsigned Height() const { return mHeight; }
  unsigned BitsPerPixel() const { return mBitsPerPixel; }

private:
  bool drawFrame(int x, int y, SpriteSheet* sheet, const char* frameName);

  std::vector<unsigned char> mPixels;
  unsigned mWidth = 0;
  unsigned mHeight = 0;
  unsigned mBitsPerPixel = 0;
  bool mConvert16 = false;
};
