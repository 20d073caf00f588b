#pragma once
// One OpenGL ES texture together with everything needed to make it again:
// its source file, size, pixel format, filtering and wrapping, an optional
// one-bit-per-pixel alpha mask for hit tests, a reference count and the time
// of its last use. A texture loaded from a file may lose its GL content when
// the texture manager runs short of budget; GetID, Prefetch and MarkUsed
// bring it back transparently.
#include "GERender/Bitset.h"

#include <cstdint>
#include <string>

// Result codes of the texture operations.
enum : int {
  TEX_OK = 0,
  TEX_E_INVALIDARG = (int)0x80070057,
  TEX_E_OUTOFMEMORY = (int)0x8007000E,
  TEX_E_FAIL = (int)0x80004005,
};

// Largest width or height of a texture loaded from a file.
constexpr unsigned kMaxFileTextureSize = 512;

class ImageData;

class GLTexture {
public:
  struct TextureParam {
    std::uint32_t filter;  // minification and magnification
    std::uint32_t wrap;    // S and T
  };

  GLTexture();
  GLTexture(bool alphaMask, unsigned threshold);
  ~GLTexture();
  GLTexture(const GLTexture&) = delete;
  GLTexture& operator=(const GLTexture&) = delete;

  // --- uploads: 0 or a failure code; 0 without change when already uploaded
  // 24-bit (R, G, B) or 32-bit (A, R, G, B) pixels, uploaded as RGBA.
  int Load(const void* pixels, unsigned width, unsigned height, unsigned bpp, const char* name);
  // Raw or paletted pixels of a pixel-format code (bpp is not used).
  int Load(const void* pixels, unsigned width, unsigned height, unsigned bpp, const char* name,
           unsigned formatCode, unsigned paletteKind);
  int LoadRawPixelData(const void* pixels, unsigned formatCode);
  // Bytes an upload of this pixel-format code and palette kind reads for a
  // width x height image; 0 for a combination with no upload.
  static std::uint64_t UploadBytes(unsigned formatCode, unsigned paletteKind, unsigned width, unsigned height);
  int LoadPallettePixelData(const void* data, unsigned formatCode, unsigned paletteKind);
  int LoadFromfile(const char* path);
  // The same with the file's image already decoded (on the loading worker,
  // say): only the upload is left. The image is used up.
  int LoadFromDecoded(const char* path, ImageData& decoded);
  // Makes the content again from the decoded-image cache, the image given
  // or the file.
  int LoadImageContent(ImageData* decoded = nullptr);
  int LoadFromCache();

  // --- use
  // The GL name, reloading evicted content first; stamps the last use.
  std::uint32_t GetID();
  std::uint32_t Prefetch() const;
  int MarkUsed();
  void MarkUnUsed() { mLastUse = 0; }
  void MarkDiscard() { mState |= kDiscard; }
  bool GetAlphaMaskValue(unsigned x, unsigned y) const;
  int SetAlphaFlag(unsigned pixel, unsigned formatCode, unsigned bit);
  int EvaluateTargetVRam() const;

  // --- release and content
  int Release();
  void UnloadContent();
  void Clear();
  void Prepare(const char* path);
  void Swap(GLTexture* other);

  // --- state
  bool InVRAM() const { return mResident; }
  bool IsFromFile() const { return mFromFile; }
  std::uint32_t glName() const { return mGLName; }
  unsigned width() const { return mWidth; }
  unsigned height() const { return mHeight; }
  float texelWidth() const { return mTexelWidth; }
  float texelHeight() const { return mTexelHeight; }
  const std::string& path() const { return mPath; }
  const std::string& name() const { return mName; }
  void setName(const std::string& name) { mName = name; }
  std::int32_t serial() const { return mSerial; }
  std::uint32_t lastUse() const { return mLastUse; }
  std::uint32_t creationFrame() const { return mCreationFrame; }
  std::int32_t refCount() const { return mRefCount; }
  void addRef() { ++mRefCount; }
  unsigned formatCode() const { return (mState >> 4) & 0x0F; }
  unsigned paletteKind() const { return mPalette & 0x0F; }
  std::int32_t contentBytes() const { return mContentBytes; }
  const Bitset* alphaMask() const { return mMask; }
  bool maskFilled() const { return (mState & kMaskFilled) != 0; }
  const TextureParam& param() const { return mParam; }
  void setParam(const TextureParam& param) { mParam = param; }

  static std::int32_t s_TotalTextureCount;

private:
  enum : std::uint8_t {
    kMaskWanted = 0x01,
    kNameGenerated = 0x02,
    kMaskFilled = 0x04,
    kDiscard = 0x08,
  };

  void init(bool alphaMask, unsigned threshold);
  void setFormat(unsigned code, unsigned paletteKind);
  // The size and the texture-coordinate step of one texel.
  void setSize(unsigned width, unsigned height);
  // Mask object made when wanted and missing, sized to the image.
  void prepareMask(bool resizeFilled);
  void deleteGL();
  void freeMask();
  // What one upload sends to GL (level 0, no border, mWidth x mHeight).
  struct PixelUpload {
    std::uint32_t internalFormat;
    std::uint32_t format;  // uncompressed uploads only
    std::uint32_t type;    // uncompressed uploads only
    bool compressed;
    const void* data;
    std::uint32_t bytes;
  };
  // Asks the budget, then generates, binds and fills the GL texture: the one
  // upload path of the class. 0x8007000E when the budget refuses.
  int upload(const PixelUpload& u);
  void applyParams();
  bool setMaskBit(unsigned bit, unsigned alpha);
  // Gives a new decoded-image cache item what was just uploaded: `owned`,
  // when given, is the uploaded buffer itself (allocated with RH_ALLOC),
  // which the item keeps in place of a copy. True when it was kept.
  bool handOver(const PixelUpload& u, void* owned);

  std::uint32_t mGLName = 0;
  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  float mTexelWidth = 0.0f;
  float mTexelHeight = 0.0f;
  std::string mPath;
  std::int32_t mSerial = 0;
  mutable std::uint32_t mLastUse = 0;
  std::uint32_t mCreationFrame = 0;
  std::int32_t mRefCount = 1;
  std::uint8_t mState = 0;
  std::uint8_t mPalette = 0;
  Bitset* mMask = nullptr;
  std::int32_t mContentBytes = 0;
  TextureParam mParam{};
  std::string mName;
  std::uint32_t mThreshold = 0;
  bool mResident = false;
  // The decoded image's pixels while LoadImageContent uploads them: the
  // cache may keep them, as the image is dropped afterwards; null once kept.
  unsigned char* mDonatedPixels = nullptr;
  bool mFromFile = false;
};

// The process-wide serial counter of textures; the first texture gets 1.
extern std::int32_t TextureIDGen;
