/*
 * Creates, fills, evicts and rebuilds OpenGL ES textures, together with an optional hit-test mask.
 * A load by path first tries the decoded-image cache, then decodes the file, and either way the
 * bytes reach GL through upload. A fresh upload is then offered to the cache, which may take over
 * the buffer. A zero GL name means there is no content, and the load functions do nothing while it
 * is nonzero. Eviction keeps the path, size and mask, so GetID can rebuild the content on demand.
 * GL calls need a current context on the calling thread.
 */
#include "GERender/GLTexture.h"

#include "GEBase/GFHeap.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GERender/ByteReader.h"
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>
#include <new>
#include <utility>

#include "GERender/ImageDataCache.h"

// A file texture must be decodable to be refused by its own size check.
static_assert(kMaxFileTextureSize <= kMaxImageSide, "file textures beyond the image limit");

std::int32_t TextureIDGen = 1;
// Counts live objects, whether or not they hold GL content: init adds one and the destructor takes
// it off.
std::int32_t GLTexture::s_TotalTextureCount = 0;

// ---------------------------------------------------------------- formats

namespace {

// How one uncompressed format is passed to glTexImage2D; bytes is the size of one pixel, used for
// buffer sizes and for stepping through pixels when the mask is filled.
struct RawFormat {
  GLenum format;
  GLenum type;
  unsigned bytes;
};

// Indexed by the pixel-format code; code 0 (A8R8G8B8) has no GL form.
const RawFormat kRawFormats[8] = {
    {0, 0, 0},
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
};

// Paletted GL formats by code (1 to 4) and kind (1 sixteen, 2 256 entries).
const GLenum kPaletteFormats[5][2] = {
    {0, 0},
    {GL_PALETTE4_RGBA8_OES, GL_PALETTE8_RGBA8_OES},
    {GL_PALETTE4_RGB5_A1_OES, GL_PALETTE8_RGB5_A1_OES},
    {GL_PALETTE4_R5_G6_B5_OES, GL_PALETTE8_R5_G6_B5_OES},
    {GL_PALETTE4_RGBA4_OES, GL_PALETTE8_RGBA4_OES},
};

// Code 1 palettes hold four 8-bit channels; the other paletted formats pack an entry into 16 bits.
unsigned paletteEntryBytes(unsigned code) { return code == 1 ? 4 : 2; }

// A pixel or palette entry of 2 or 4 bytes, as one little-endian value.
std::uint32_t readLE(const unsigned char* p, unsigned bytes) { return bytes == 4 ? loadLE32(p) : loadLE16(p); }

}  // namespace

std::uint64_t GLTexture::UploadBytes(unsigned formatCode, unsigned paletteKind, unsigned width,
                                     unsigned height) {
  // Widened before multiplying, so large sizes from a file header can't wrap and pass the
  // data-length check in LoadImageContent.
  const std::uint64_t pixels = (std::uint64_t)width * height;
  if (paletteKind == 0) return formatCode >= 1 && formatCode <= 7 ? pixels * kRawFormats[formatCode].bytes : 0;
  if (formatCode < 1 || formatCode > 4 || paletteKind > 2) return 0;
  // Two 4-bit indices a byte; an odd count still takes the whole last byte.
  const std::uint64_t indices = paletteKind == 1 ? (pixels + 1) / 2 : pixels;
  // The palette comes first, then the indices. A 5 x 3 image of code 1 and kind 1 needs 16 * 4 =
  // 64 palette bytes plus (15 + 1) / 2 = 8 index bytes, 72 in all.
  return (paletteKind == 1 ? 16u : 256u) * paletteEntryBytes(formatCode) + indices;
}

// ---------------------------------------------------------------- life

GLTexture::GLTexture() { init(false, 0); }

GLTexture::GLTexture(bool alphaMask, unsigned threshold) { init(alphaMask, threshold); }

// Shared by both constructors. It reads the default filter and wrap from the texture manager, so
// the manager must exist before any texture is made.
void GLTexture::init(bool alphaMask, unsigned threshold) {
  mThreshold = threshold;
  if (alphaMask) {
    mMask = new Bitset();
    mState |= kMaskWanted;
  }
  mSerial = TextureIDGen++;
  mLastUse = sys::getTimeMS();
  mCreationFrame = sys::getFrameCount();
  mParam = gxGetTextureManager2()->mDefaultParam;
  ++s_TotalTextureCount;
}

GLTexture::~GLTexture() {
  deleteGL();
  freeMask();
  --s_TotalTextureCount;
}

// Drops the GL content only. Size, format, path and mask stay, which is what lets a later load
// restore the texture without filling the mask again.
void GLTexture::deleteGL() {
  if (mGLName != 0) {
    GLuint name = mGLName;
    glDeleteTextures(1, &name);
  }
  mGLName = 0;
  mResident = false;
  mContentBytes = 0;
}

void GLTexture::freeMask() {
  delete mMask;
  mMask = nullptr;
}

// The format code takes the high four bits of mState, above the flags, and the palette kind the
// low four bits of mPalette. With flags 0x03, code 4 gives 0x43; the masking keeps the flags
// intact.
void GLTexture::setFormat(unsigned code, unsigned paletteKind) {
  mState = (std::uint8_t)((mState & 0x0F) | ((code & 0x0F) << 4));
  mPalette = (std::uint8_t)((mPalette & 0xF0) | (paletteKind & 0x0F));
}

// Both sides must be nonzero because of the divisions; the Load overloads reject zero before
// calling.
void GLTexture::setSize(unsigned width, unsigned height) {
  mWidth = width;
  mHeight = height;
  mTexelWidth = 1.0f / (float)width;
  mTexelHeight = 1.0f / (float)height;
}

// With resizeFilled false, a mask that is already filled is left alone, so reloading evicted
// content keeps its bits. Pass true only when the caller rewrites every bit, as the 24- and 32-bit
// Load does.
void GLTexture::prepareMask(bool resizeFilled) {
  if ((mState & kMaskWanted) && !mMask) mMask = new Bitset();
  if (mMask && (resizeFilled || !(mState & kMaskFilled))) mMask->setBitFlagNum(mWidth * mHeight);
}

// Acts on the texture currently bound, so it must follow glBindTexture. GL's default minification
// filter expects mipmaps, and only level 0 is uploaded, so the filter has to be set explicitly.
void GLTexture::applyParams() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)mParam.filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)mParam.filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)mParam.wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)mParam.wrap);
}

int GLTexture::upload(const PixelUpload& u) {
  // Asked before a GL name exists, so a refusal leaves mGLName at 0 and the load can be tried
  // again later.
  if (!gxGetTextureManager2()->Require((std::int32_t)u.bytes)) return TEX_E_OUTOFMEMORY;
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  mGLName = name;
  mState |= kNameGenerated;
  glBindTexture(GL_TEXTURE_2D, name);
  // Every buffer this class uploads (and every cached copy of one) has its
  // rows packed without padding, so GL must read them with alignment 1,
  // whatever the row length and whichever path the bytes come through.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (u.compressed)
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, u.internalFormat, (GLsizei)mWidth, (GLsizei)mHeight, 0,
                           (GLsizei)u.bytes, u.data);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)u.internalFormat, (GLsizei)mWidth, (GLsizei)mHeight, 0, u.format,
                 u.type, u.data);
  // Pixel-store state belongs to the context, not the texture, so the previous value is put back
  // for other GL users.
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  applyParams();
  mContentBytes = (std::int32_t)u.bytes;
  return TEX_OK;
}

// The comparison is strict: with threshold 0, alpha 0 clears the bit and alpha 1 sets it. mMask
// must exist.
bool GLTexture::setMaskBit(unsigned bit, unsigned alpha) {
  bool on = alpha > mThreshold;
  mMask->set(bit, on);
  return on;
}

// Takes the alpha out of a pixel or palette entry read as a little-endian value. For code 1 alpha
// is the last byte in memory and so the top one here: 0x80FF0000 gives 0x80. In the packed 16-bit
// formats it sits in the lowest bits. Formats without a case return 1 and leave the mask bit
// untouched.
int GLTexture::SetAlphaFlag(unsigned pixel, unsigned formatCode, unsigned bit) {
  unsigned alpha;
  switch (formatCode) {
    case 1: alpha = pixel >> 24; break;
    case 2: alpha = pixel & 0x1; break;
    case 4: alpha = pixel & 0xF; break;
    case 5: alpha = (pixel >> 8) & 0xFF; break;
    case 7: alpha = 255; break;
    default: return 1;
  }
  if (mMask) setMaskBit(bit, alpha);
  return 0;
}

// ---------------------------------------------------------------- uploads

int GLTexture::Load(const void* pixels, unsigned width, unsigned height, unsigned bpp,
                    const char* name) {
  if (mGLName != 0) return TEX_OK;
  if (width == 0 || height == 0 || (bpp != 24 && bpp != 32) || !pixels) return TEX_E_INVALIDARG;
  setSize(width, height);
  if (mName.empty() && name) mName = name;
  prepareMask(true);
  if (mMask) mState |= kMaskFilled;

  const std::size_t count = (std::size_t)width * height;
  const std::int32_t bytes = (std::int32_t)(count * 4);
  unsigned char* rgba = (unsigned char*)RH_ALLOC((unsigned)bytes);
  if (!rgba) return TEX_E_OUTOFMEMORY;
  const unsigned char* src = (const unsigned char*)pixels;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* d = rgba + i * 4;
    // Pixels without alpha become opaque, and their mask bits are set whatever the threshold.
    if (bpp == 24) {
      d[0] = src[i * 3];
      d[1] = src[i * 3 + 1];
      d[2] = src[i * 3 + 2];
      d[3] = 255;
      if (mMask) mMask->set((unsigned)i, true);
    } else {
      const unsigned char* s = src + i * 4;  // alpha first
      d[0] = s[1];
      d[1] = s[2];
      d[2] = s[3];
      d[3] = s[0];
      if (mMask) setMaskBit((unsigned)i, s[0]);
    }
  }

  // Describes the converted buffer, not the caller's pixels. It must come before handOver, which
  // copies the format code into the cache item.
  setFormat(1, 0);
  const PixelUpload u = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false, rgba, (std::uint32_t)bytes};
  int rc = upload(u);
  if (rc != TEX_OK) {
    RH_MemFree(rgba);
    return rc;
  }
  // True means the cache item now owns rgba; freeing it then would leave the cache with a dangling
  // pointer.
  if (!handOver(u, rgba)) RH_MemFree(rgba);
  return TEX_OK;
}

int GLTexture::Load(const void* pixels, unsigned width, unsigned height, unsigned /*bpp*/,
                    const char* name, unsigned formatCode, unsigned paletteKind) {
  if (mGLName != 0) return TEX_OK;
  if (width == 0 || height == 0) return TEX_E_INVALIDARG;
  setSize(width, height);
  // A filled mask is kept here, since the functions below fill it only while kMaskFilled is clear.
  prepareMask(false);
  mName = name ? name : "";
  if (paletteKind != 0) return LoadPallettePixelData(pixels, formatCode, paletteKind);
  return LoadRawPixelData(pixels, formatCode);
}

int GLTexture::LoadRawPixelData(const void* pixels, unsigned formatCode) {
  if (mGLName != 0) return TEX_OK;
  if (formatCode < 1 || formatCode > 7) return TEX_E_INVALIDARG;
  if (!pixels || mWidth == 0 || mHeight == 0) return TEX_E_INVALIDARG;
  setFormat(formatCode, 0);
  const RawFormat& f = kRawFormats[formatCode];
  const unsigned count = mWidth * mHeight;
  const std::uint32_t bytes = (std::uint32_t)UploadBytes(formatCode, 0, mWidth, mHeight);
  // The per-pixel pass runs once. The flag survives eviction, so a reload of the same image skips
  // it.
  if (mMask && !(mState & kMaskFilled)) {
    mState |= kMaskFilled;
    if (formatCode == 1 || formatCode == 2 || formatCode == 4 || formatCode == 5) {
      const unsigned char* p = (const unsigned char*)pixels;
      for (unsigned i = 0; i < count; ++i) SetAlphaFlag(readLE(p + (size_t)i * f.bytes, f.bytes), formatCode, i);
    }
  }
  const PixelUpload u = {f.format, f.format, f.type, false, pixels, bytes};
  int rc = upload(u);
  if (rc != TEX_OK) return rc;
  mResident = true;
  // Only the buffer donated by LoadImageContent may change hands; a caller's own pixels are
  // copied. Clearing the member tells LoadImageContent that the cache kept it.
  if (handOver(u, pixels == mDonatedPixels ? mDonatedPixels : nullptr)) mDonatedPixels = nullptr;
  return TEX_OK;
}

int GLTexture::LoadPallettePixelData(const void* data, unsigned formatCode, unsigned paletteKind) {
  if (mGLName != 0) return TEX_OK;
  if (formatCode < 1 || formatCode > 5) return -1;
  GLenum glFormat = 0;
  const unsigned pixels = mWidth * mHeight;
  const unsigned entries = paletteKind == 1 ? 16 : 256;
  const std::uint32_t size = (std::uint32_t)UploadBytes(formatCode, paletteKind, mWidth, mHeight);
  if (size != 0) glFormat = kPaletteFormats[formatCode][paletteKind - 1];
  setFormat(formatCode, paletteKind);
  if (!data) return TEX_E_INVALIDARG;
  if (mMask && (mState & kMaskWanted) && !(mState & kMaskFilled) && glFormat != 0) {
    mState |= kMaskFilled;
    const unsigned char* palette = (const unsigned char*)data;
    const unsigned eb = paletteEntryBytes(formatCode);
    // Indices follow the palette directly: 16 entries of 2 bytes put them at offset 32, 256
    // entries of 4 bytes at 1024.
    const unsigned char* indices = palette + entries * eb;
    for (unsigned i = 0; i < pixels; ++i) {
      unsigned index;
      if (paletteKind == 1) {
        // The high four bits hold the earlier pixel: byte 0x3A gives index 3 for the even pixel
        // and 10 for the odd one.
        unsigned char b = indices[i / 2];
        index = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
      } else {
        index = indices[i];
      }
      SetAlphaFlag(readLE(palette + (size_t)index * eb, eb), formatCode, i);
    }
  }
  const PixelUpload u = {glFormat, 0, 0, true, data, size};
  int rc = upload(u);
  if (rc != TEX_OK) return rc;
  if (handOver(u, data == mDonatedPixels ? mDonatedPixels : nullptr)) mDonatedPixels = nullptr;
  return TEX_OK;
}

// Only a new cache item receives pixels; an existing one already has its own. The format members
// must be set by now, as they are stored for LoadFromCache to restore.
bool GLTexture::handOver(const PixelUpload& u, void* owned) {
  bool kept = false;
  bool isNew = false;
  ImgCacheItem* item = Imgc_GetCurrent(&isNew);
  if (item && isNew) {
    item->level = 0;
    item->internalFormat = u.internalFormat;
    item->width = mWidth;
    item->height = mHeight;
    item->border = 0;
    item->format = u.format;
    item->type = u.type;
    item->compressed = u.compressed;
    item->formatCode = (std::int32_t)formatCode();
    item->paletteKind = (std::int32_t)paletteKind();
    if (owned == u.data) {
      item->AdoptData(owned, u.bytes);
      kept = true;
    } else {
      item->SetData(u.data, u.bytes);
    }
  }
  // An item first cached by a texture without a mask gets one here. A texture that wants a mask
  // misses such an item in LoadFromCache, decodes the file, and adds its mask so the next one
  // hits.
  if (item && !item->mask && mMask) item->SetMask(*mMask);
  return kept;
}

int GLTexture::LoadFromfile(const char* path) {
  if (!path || !*path) return TEX_E_FAIL;
  // Stored before loading, so even after a failed load GetID can try the path again.
  mPath = path;
  mFromFile = true;
  return LoadImageContent();
}

int GLTexture::LoadFromDecoded(const char* path, ImageData& decoded) {
  if (!path || !*path) return TEX_E_FAIL;
  mPath = path;
  mFromFile = true;
  return LoadImageContent(&decoded);
}

int GLTexture::LoadImageContent(ImageData* decoded) {
  ImgCacheGuard caching;
  // Selects the item that LoadFromCache and, further down, handOver get from Imgc_GetCurrent, so
  // it must come before both.
  Imgc_Cache(mPath);
  int rc = LoadFromCache();
  if (rc == TEX_OK) {
    mResident = true;
    return TEX_OK;
  }
  ImageData own;
  ImageData& image = decoded && decoded->IsLoaded() ? *decoded : own;
  // A supplied image that isn't loaded falls back to the file. If decoding fails too, the cache
  // attempt's code is returned.
  if (&image == &own && !image.Load(mPath.c_str())) return rc;
  // A side of exactly 512 is accepted; 513 is refused.
  if (image.Width() > kMaxFileTextureSize || image.Height() > kMaxFileTextureSize) {
    {
      TraceCategoryGuard guard(2);
      trace(__FILE__, __LINE__, false, true, false,
            "texture %s is too large! the texture size must not bigger than %d", mPath.c_str(),
            (int)kMaxFileTextureSize);
    }
    image.Unload();
    return TEX_E_FAIL;
  }
  // The decoder sized its buffer by the file's header; the upload reads by
  // the format: a file whose data is shorter than its format needs is refused.
  const bool typed = image.FormatCode() != 0 || image.PaletteKind() != 0;
  const std::uint64_t needed =
      typed ? UploadBytes(image.FormatCode(), image.PaletteKind(), image.Width(), image.Height())
            : (std::uint64_t)image.Width() * image.Height() * (image.BitsPerPixel() / 8);
  if (needed > image.DataBytes()) {
    GE_TRACE(__FILE__, "texture %s refused: its data holds %u bytes, its format needs %llu", mPath.c_str(),
             image.DataBytes(), (unsigned long long)needed);
    image.Unload();
    return TEX_E_FAIL;
  }
  if (typed) {
    // Must be set before Load, which compares its pixel pointer with this member to decide whether
    // the cache may take the buffer.
    mDonatedPixels = image.Pixels();
    rc = Load(image.Pixels(), image.Width(), image.Height(), image.BitsPerPixel(), mPath.c_str(),
              image.FormatCode(), image.PaletteKind());
    // Detaches the buffer so that the Unload below doesn't free memory the cache now owns.
    if (!mDonatedPixels) image.ReleasePixels();  // the cache keeps them
    mDonatedPixels = nullptr;
  } else if (image.BitsPerPixel() >= 24) {
    rc = Load(image.Pixels(), image.Width(), image.Height(), image.BitsPerPixel(), mPath.c_str());
  } else {
    image.Unload();
    return TEX_E_FAIL;
  }
  image.Unload();
  if (rc == TEX_OK) mResident = true;
  return rc;
}

int GLTexture::LoadFromCache() {
  if (mGLName != 0) return TEX_OK;
  bool isNew = false;
  ImgCacheItem* item = Imgc_GetCurrent(&isNew);
  if (!item || isNew) return TEX_E_FAIL;
  const bool wantMask = (mState & kMaskWanted) != 0;
  // The cached mask is copied, not computed from the cached pixels, so an item without one counts
  // as a miss and the caller decodes the file.
  if (wantMask && !item->mask) return TEX_E_FAIL;
  if (!item->data) return TEX_E_FAIL;
  setSize(item->width, item->height);
  if (wantMask) {
    if (!mMask)
      mMask = new Bitset(*item->mask);
    else
      *mMask = *item->mask;
    mState |= kMaskFilled;
  }
  // The cached copy goes up exactly as the first upload went.
  const PixelUpload u = {item->internalFormat, item->format, item->type, item->compressed, item->data,
                         item->dataBytes};
  int rc = upload(u);
  if (rc != TEX_OK) return rc;
  setFormat((unsigned)item->formatCode, (unsigned)item->paletteKind);
  return TEX_OK;
}

// ---------------------------------------------------------------- use

std::uint32_t GLTexture::GetID() {
  // Only a texture with a path can be rebuilt; without one, or when loading fails, the returned
  // name is 0.
  if (mGLName == 0 && !mPath.empty()) {
    std::string oldName = mName;
    int rc = LoadImageContent();
    if (rc != TEX_OK) {
      TraceCategoryGuard guard(0xFFFFFFFFu);
      if (rc == TEX_E_OUTOFMEMORY)
        trace(nullptr, 0, false, false, false, "%s %s Not Enough Memory to Load the Resource. %s\n",
              "GLTexture.cpp", "GetID", mPath.c_str());
      else
        trace(nullptr, 0, false, false, false, "%s %s Revert texture resource failed. %s\n",
              "GLTexture.cpp", "GetID", mPath.c_str());
    }
    // A reload can pass the path as the name and overwrite a name set with setName, so the earlier
    // one is restored.
    if (mName != oldName) {
      {
        TraceCategoryGuard guard(0xFFFFFFFFu);
        trace(__FILE__, __LINE__, false, true, false, "m_sName != oldTexName");
      }
      mName = oldName;
    }
  }
  mLastUse = sys::getTimeMS();
  return mGLName;
}

std::uint32_t GLTexture::Prefetch() const { return const_cast<GLTexture*>(this)->GetID(); }

int GLTexture::MarkUsed() {
  mLastUse = sys::getTimeMS();
  if (!mResident) return LoadImageContent();
  return TEX_OK;
}

bool GLTexture::GetAlphaMaskValue(unsigned x, unsigned y) const {
  // Brings back missing content first, since that load also rebuilds a mask dropped by Clear.
  Prefetch();
  if (!mMask || x >= mWidth || y >= mHeight) return false;
  return mMask->test(x + y * mWidth);
}

// Worked out from size and format rather than from GL, so it still answers after eviction, when
// mContentBytes is 0. A 64 x 64 image of code 1 and kind 1 gives 2048 + 64 = 2112.
int GLTexture::EvaluateTargetVRam() const {
  const int wh = (int)(mWidth * mHeight);
  const unsigned code = formatCode();
  switch (paletteKind()) {
    case 0:
      if (code == 1) return wh * 4;
      if (code >= 2 && code <= 5) return wh * 2;
      if (code == 7) return wh;
      return 0;
    case 1: return wh / 2 + (code == 1 ? 64 : code >= 2 && code <= 4 ? 32 : 16);
    case 2: return wh + (code == 1 ? 1024 : code >= 2 && code <= 4 ? 512 : 256);
    default: return 0;
  }
}

// ---------------------------------------------------------------- release

int GLTexture::Release() {
  // The count starts at 1 for the creator. Reaching 0 frees the GL content and the mask but not
  // the object, which its owner must still delete.
  --mRefCount;
  if (mRefCount == 0) {
    deleteGL();
    freeMask();
    mState &= (std::uint8_t)~(kNameGenerated | kMaskFilled);
  }
  return mRefCount;
}

void GLTexture::UnloadContent() {
  if (mGLName != 0) deleteGL();
}

void GLTexture::Clear() {
  UnloadContent();
  freeMask();
  // kMaskWanted stays set, so the next load makes and fills a new mask.
  mState &= (std::uint8_t)~(kNameGenerated | kMaskFilled);
}

// Sets the source without loading; the first GetID then does the load.
void GLTexture::Prepare(const char* path) {
  if (path) mPath = path;
}

// Exchanges content and source between two objects. Serial, name and reference count stay put, so
// existing holders of either pointer keep their counts.
void GLTexture::Swap(GLTexture* other) {
  if (!other || other == this) return;
  std::swap(mGLName, other->mGLName);
  std::swap(mWidth, other->mWidth);
  std::swap(mHeight, other->mHeight);
  std::swap(mTexelWidth, other->mTexelWidth);
  std::swap(mTexelHeight, other->mTexelHeight);
  std::swap(mPath, other->mPath);
  std::swap(mLastUse, other->mLastUse);
  std::swap(mCreationFrame, other->mCreationFrame);
  std::swap(mState, other->mState);
  std::swap(mPalette, other->mPalette);
  std::swap(mMask, other->mMask);
  std::swap(mContentBytes, other->mContentBytes);
  std::swap(mParam, other->mParam);
  std::swap(mThreshold, other->mThreshold);
}
