#pragma once
// A picture painted in CPU memory and shown through a GL texture of the same
// size. Painting writes RGBA bytes into Pixels() and sets `dirty`; the next
// bindTexture uploads the whole buffer once. The texture is made directly
// with GL, outside the texture manager and its budget.
#include <cstdint>

class KWRenderTarget {
public:
  KWRenderTarget() = default;
  ~KWRenderTarget();
  KWRenderTarget(const KWRenderTarget&) = delete;
  KWRenderTarget& operator=(const KWRenderTarget&) = delete;

  // Allocates a zeroed width x height buffer and makes the texture storage.
  // False, with nothing held, when the buffer cannot be allocated or GL
  // reports an error. The two flags are accepted and unused.
  bool create(unsigned width, unsigned height, bool, bool);
  // Frees the buffer and deletes the texture.
  void destroy();
  // Zeroes the buffer; does not set `dirty`.
  void Clear();
  bool bind();
  bool unbind();
  // The whole buffer is always uploaded: the rectangle is not used.
  void SetupDirtyRect(int x, int y, int width, int height);
  // Binds the texture, uploading the buffer first when it is dirty.
  unsigned bindTexture();

  unsigned width() const { return mWidth; }
  unsigned height() const { return mHeight; }
  unsigned byteSize() const { return mByteSize; }
  unsigned texture() const { return mTexture; }
  bool isBound() const { return mBound; }
  unsigned char* Pixels() const { return mPixels; }

  bool dirty = false;  // set by the painting code when the buffer changed

private:
  unsigned mWidth = 0;
  unsigned mHeight = 0;
  unsigned mByteSize = 0;
  unsigned mTexture = 0;
  bool mBound = false;
  unsigned char* mPixels = nullptr;  // red, green, blue, alpha; first row at t = 0
};
