#pragma once
// Decoding image files into plain pixel buffers: PNG (libpng), JPEG
// (libjpeg), BMP and TGA by hand, and the engine's own .udi files. Rows of
// every decoded image follow each other from the top row down, each exactly
// width x bits per pixel / 8 bytes long. All pixel memory comes from the
// render layer's allocation functions.
#include <cstdint>
#include <memory>
#include <string>

// Result codes of the readers and of LoadImageFromFile.
enum : int {
  IMG_OK = 0,
  IMG_ERR_NODOT_OR_ALLOC = -1,  // no dot in the path; an allocation failed
  IMG_ERR_DECODE = -2,          // reading or decoding failed; unsupported depth
  IMG_ERR_OPEN = -3,            // the file could not be opened
  IMG_ERR_EXTENSION = -4,       // extension too short; BMP without "BM"
  IMG_ERR_FORMAT = -5,          // unknown extension; format not accepted
  IMG_ERR_ARGUMENT = -6,        // null or empty argument; wrong conversion depth
};

// Largest width or height of an image the readers decode. The largest
// texture the engine makes is a 1024-texel-wide glyph page, and textures
// loaded from files stop at 512 (kMaxFileTextureSize); a picture beyond 1024
// could never be shown, so a header declaring more is refused before any
// pixel memory is taken or any pixel decoded (at most 1024 x 1024 x 4 bytes,
// 4 MiB, per image). Images between 513 and 1024 still decode, so the texture
// loader can say which file is too large.
constexpr unsigned kMaxImageSide = 1024;

// True when width and height are both 1 to kMaxImageSide; otherwise traces
// the refusal (naming `what`) and returns false.
bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height, const char* what);

// While one lives, the image readers on its thread trace no refusal: for a
// reader that tries files ahead of their load, which names what it refuses.
class QuietImageRefusals {
public:
  QuietImageRefusals();
  ~QuietImageRefusals();
  QuietImageRefusals(const QuietImageRefusals&) = delete;
  QuietImageRefusals& operator=(const QuietImageRefusals&) = delete;

private:
  bool m_saved;
};

// Whether the image readers trace their refusals on this thread.
bool ImageRefusalsTraced();

// One decoded image.
struct BMPData {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Bits of one pixel; for paletted .udi data, the bits of one palette entry.
  std::uint32_t bitsPerPixel = 0;
  // 0 none, 1 sixteen entries, 2 256 entries (only .udi images have one).
  std::uint32_t paletteKind = 0;
  // A .udi pixel-format code, or 0: consumers then go by the bits per pixel
  // (24: red, green, blue; 32: alpha, red, green, blue).
  std::uint32_t formatCode = 0;
  unsigned char* pixels = nullptr;  // owned by whoever holds the record
  // Bytes held at `pixels` (a .udi image's data may be laid out by its
  // format code rather than by bitsPerPixel).
  std::uint32_t pixelBytes = 0;

  // Zeroes every number and frees the pixels.
  void Clear();
};

// A BMP file as read: headers, palette and pixel rows (top row first).
struct BMPFileHeader {
  std::uint16_t magic;
  std::uint32_t fileSize;
  std::uint16_t reserved1, reserved2;
  std::uint32_t dataOffset;
};
struct BMPInfoHeader {
  std::uint32_t headerSize;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bitsPerPixel;
  std::uint32_t compression;
  std::uint32_t imageSize;
  std::int32_t xResolution, yResolution;
  std::uint32_t coloursUsed, coloursImportant;
};
struct BMPFile {
  BMPFileHeader fileHeader;
  BMPInfoHeader infoHeader;
  unsigned char palette[256][4];
  unsigned char* rows;  // |height| rows of width x bits / 8 bytes, top row first
  // Red, green, blue and alpha masks of a 16- or 32-bit file stored with
  // colour masks (compression 3); all zero for plain files.
  std::uint32_t colourMasks[4];
};

int LoadImageFromFile(const char* path, BMPData* out);

int LoadPNGFile(const char* path, BMPData* out);
int LoadJPGFile(const char* path, BMPData* out);
int LoadTGAFile(const char* path, BMPData* out);
int LoadUDIFile(const char* path, BMPData* out);
int LoadBMPFile(const char* path, BMPFile* out);
int LoadBMPFile(const char* path, BMPData* out);

int LoadPNGFromMemory(const void* data, unsigned size, BMPData* out);
int LoadJPGFromMemory(const void* data, unsigned size, BMPData* out);
// The BMP and TGA readers take the buffer's length and refuse a header that
// promises more bytes than the buffer holds. The BMP reader takes 8, 16, 24
// and 32 bits per pixel, uncompressed or (16 and 32 bits) with colour masks.
int LoadTGAFromMemory(const void* data, unsigned size, BMPData* out);
int LoadBMPFromMemory(const void* data, unsigned size, BMPFile* out);
int LoadUDIFromMemory(const void* data, unsigned size, BMPData* out);

int LoadBMPDataBit24(BMPFile* file, BMPData* out);
int LoadBMPDataBit32(BMPFile* file, BMPData* out);
int LoadBMPDataBit8_To_24(BMPFile* file, BMPData* out);
int LoadBMPDataBit16_To_24(BMPFile* file, BMPData* out);
void UnloadBMPFile(BMPFile* file);
void UnloadBMPData(BMPData* data);

int SaveBMPData(const char* path, BMPData* data);
int SaveTGA32Data(const char* path, BMPData* data);
// Reverses the row order in place; -2 (image unchanged) when no copy can be made.
int FlipBMPData(BMPData* data);
// Expands an image into width x height 32-bit pixels (red, green, blue,
// alpha) in the caller's buffer *out: format 0 three-byte pixels, 1 four-byte
// pixels (then frees data), 2 DXT1, 4 DXT3, 6 DXT5 blocks. Returns 1.
int DECODEDDSFormat(int format, unsigned char* data, int width, int height, char** out);

// The decoded image other code holds.
class ImageData {
public:
  ImageData() = default;
  virtual ~ImageData();
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  // Decodes the file; on failure the object is left as it was.
  bool Load(const char* path);
  // Makes an uninitialised width x height image of bpp bits; name "noname".
  bool Create(unsigned width, unsigned height, unsigned bpp);
  // Copies count bytes into the pixels; count must not exceed TotalBytes().
  void SetData(unsigned char* bytes, int count);
  // A loaded image's copy with pixels of its own; null when this image is not
  // loaded or the copy's pixels cannot be had.
  std::unique_ptr<ImageData> Clone() const;
  void Unload();
  // Gives up the pixels (allocated with RH_ALLOC) to the caller; the image
  // keeps its size and formats until it is unloaded.
  unsigned char* ReleasePixels();
  bool SaveBMP(const char* path);

  const std::string& Name() const { return mName; }
  unsigned char* Pixels() const { return mPixels; }
  unsigned Width() const { return mWidth; }
  unsigned Height() const { return mHeight; }
  unsigned BitsPerPixel() const { return mBitsPerPixel; }
  bool IsLoaded() const { return mLoaded != 0; }
  unsigned RowBytes() const { return mRowBytes; }
  unsigned TotalBytes() const { return mTotalBytes; }
  unsigned PaletteKind() const { return mPaletteKind; }
  unsigned FormatCode() const { return mFormatCode; }
  // Bytes the decoder delivered at Pixels().
  unsigned DataBytes() const { return mDataBytes; }

private:
  std::string mName;
  unsigned char* mPixels = nullptr;
  unsigned mWidth = 0;
  unsigned mHeight = 0;
  unsigned mBitsPerPixel = 0;
  int mLoaded = 0;
  unsigned mRowBytes = 0;
  unsigned mTotalBytes = 0;
  unsigned mPaletteKind = 0;
  unsigned mFormatCode = 0;
  unsigned mDataBytes = 0;
};
