#include "GERender/Image.h"

#include "GEBase/Assert.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GERender/ByteReader.h"
#include "GERender/RenderHeader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <cstring>


// The decoders also run on the loading worker: their traces pass the
// category with the message instead of setting the process-wide one.
#define IMAGE_TRACE(...)                                                                    \
  do {                                                                                      \
    if (ImageRefusalsTraced())                                                              \
      traceInCategory(0xFFFFFFFFu, __FILE__, __LINE__, false, false, false, __VA_ARGS__);   \
  } while (0)

namespace {

thread_local bool tQuietRefusals = false;

// The file being decoded on this thread, as " path" for the refusals'
// traces; empty for bytes handed over in memory.
thread_local std::string tImageFile;

const char* imageFile() { return tImageFile.c_str(); }

// Names the file for the refusals traced while it is decoded.
class DecodingFile {
public:
  explicit DecodingFile(const char* path) : m_saved(std::move(tImageFile)) { tImageFile = std::string(" ") + path; }
  ~DecodingFile() { tImageFile = std::move(m_saved); }
  DecodingFile(const DecodingFile&) = delete;
  DecodingFile& operator=(const DecodingFile&) = delete;

private:
  std::string m_saved;
};

void put16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

unsigned char* allocPixels(std::uint64_t bytes) {
  if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
  return (unsigned char*)RH_ALLOC((unsigned)bytes);
}

// Replaces the record's pixels with new ones of `bytes` bytes, freeing the old.
void takePixels(BMPData* out, unsigned char* pixels, std::uint64_t bytes) {
  if (out->pixels && out->pixels != pixels) RH_MemFree(out->pixels);
  out->pixels = pixels;
  out->pixelBytes = (std::uint32_t)bytes;
}

// Reads a whole file: 0, -3 when it cannot be opened, -2 when it cannot be read.
int readWhole(const char* path, File::FBuffer* buffer) {
  File file;
  if (!file.open(path, "rb")) return IMG_ERR_OPEN;
  if (!file.readFile2Buf(buffer)) return IMG_ERR_DECODE;
  return IMG_OK;
}

// readWhole, naming a file that opens but gives no bytes (an empty file):
// the readers never see it, so they cannot name it.
int readWholeNamed(const char* kind, const char* path, File::FBuffer* buffer) {
  const int rc = readWhole(path, buffer);
  if (rc == IMG_ERR_DECODE) IMAGE_TRACE("%s image %s refused: it is empty or cannot be read", kind, path);
  return rc;
}

using MemoryReader = int (*)(const void*, unsigned, BMPData*);
int loadVia(const char* kind, const char* path, BMPData* out, MemoryReader reader) {
  DecodingFile naming(path);
  File::FBuffer buffer;
  int rc = readWholeNamed(kind, path, &buffer);
  if (rc == IMG_OK) rc = reader(buffer.data, buffer.size, out);
  File::releaseFileBuf(&buffer);
  return rc;
}

// Reads a BMP file and converts its 24- or 32-bit pixels into `out`, freeing
// the file's rows whatever happens: `unreadable` when the file does not load,
// `otherDepth` for another depth, IMG_ERR_DECODE when the conversion fails.
int loadBmpData(const char* path, BMPData* out, int unreadable, int otherDepth) {
  BMPFile file;
  std::memset(&file, 0, sizeof(file));
  if (LoadBMPFile(path, &file) != IMG_OK) {
    UnloadBMPFile(&file);
    return unreadable;
  }
  const unsigned bits = file.infoHeader.bitsPerPixel;
  int rc = otherDepth;
  if (bits == 24 || bits == 32)
    rc = (bits == 24 ? LoadBMPDataBit24 : LoadBMPDataBit32)(&file, out) == IMG_OK ? IMG_OK : IMG_ERR_DECODE;
  UnloadBMPFile(&file);
  return rc;
}

// Writes one pixel of `bytes` bytes in the order consumers expect: three
// bytes blue, green, red become red, green, blue; four bytes blue, green, red,
// alpha become alpha, red, green, blue.
inline void storeSwapped(unsigned char* dst, const unsigned char* src, unsigned bytes) {
  if (bytes == 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  } else {
    dst[0] = src[3];
    dst[1] = src[2];
    dst[2] = src[1];
    dst[3] = src[0];
  }
}

// Reverses the row order of a buffer into a new one; null on allocation failure.
unsigned char* reversedRows(const unsigned char* pixels, unsigned rowBytes, unsigned rows) {
  unsigned char* flipped = allocPixels((std::uint64_t)rowBytes * rows);
  if (!flipped) return nullptr;
  for (unsigned r = 0; r < rows; ++r)
    std::memcpy(flipped + (std::size_t)r * rowBytes, pixels + (std::size_t)(rows - 1 - r) * rowBytes, rowBytes);
  return flipped;
}

}  // namespace

QuietImageRefusals::QuietImageRefusals() : m_saved(tQuietRefusals) { tQuietRefusals = true; }
QuietImageRefusals::~QuietImageRefusals() { tQuietRefusals = m_saved; }
bool ImageRefusalsTraced() { return !tQuietRefusals; }

bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height, const char* what) {
  if (width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide) return true;
  IMAGE_TRACE("%s image%s of %llu x %llu refused: images may be at most %u x %u", what, imageFile(),
           (unsigned long long)width, (unsigned long long)height, kMaxImageSide, kMaxImageSide);
  return false;
}

void BMPData::Clear() {
  width = height = bitsPerPixel = paletteKind = formatCode = pixelBytes = 0;
  if (pixels) RH_MemFree(pixels);
  pixels = nullptr;
}

void UnloadBMPData(BMPData* data) {
  if (!data) return;
  if (data->pixels) RH_MemFree(data->pixels);
  data->pixels = nullptr;
  data->pixelBytes = 0;
}

// ---------------------------------------------------------------- dispatch

int LoadImageFromFile(const char* path, BMPData* out) {
  if (!out || !path || !*path) return IMG_ERR_ARGUMENT;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return IMG_ERR_NODOT_OR_ALLOC;
  const char* ext = dot + 1;
  if (std::strlen(ext) < 3) return IMG_ERR_EXTENSION;
  // Only the first three characters count: "pngx" reads as PNG, "jpeg" as nothing.
  char lower[4];
  for (int i = 0; i < 3; ++i) {
    char c = ext[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  lower[3] = 0;
  DecodingFile naming(path);
  if (!std::strcmp(lower, "bmp")) return loadBmpData(path, out, IMG_ERR_FORMAT, IMG_ERR_DECODE);
  if (!std::strcmp(lower, "tga")) return LoadTGAFile(path, out);
  if (!std::strcmp(lower, "udi")) return LoadUDIFile(path, out);
  if (!std::strcmp(lower, "png")) return LoadPNGFile(path, out);
  if (!std::strcmp(lower, "jpg")) return LoadJPGFile(path, out);
  return IMG_ERR_FORMAT;
}

int LoadPNGFile(const char* path, BMPData* out) { return loadVia("PNG", path, out, LoadPNGFromMemory); }
int LoadJPGFile(const char* path, BMPData* out) { return loadVia("JPEG", path, out, LoadJPGFromMemory); }
int LoadTGAFile(const char* path, BMPData* out) { return loadVia("TGA", path, out, LoadTGAFromMemory); }

// ---------------------------------------------------------------- PNG

namespace {

struct PngSource {
  const unsigned char* data;
  unsigned size;
  unsigned offset;
};

void pngRead(png_structp png, png_bytep dst, png_size_t length) {
  PngSource* src = (PngSource*)png_get_io_ptr(png);
  if (length > (png_size_t)(src->size - src->offset)) {
    // A short read is an error libpng must hear about, or it decodes garbage.
    png_error(png, "read past the end of the image data");
  }
  std::memcpy(dst, src->data + src->offset, length);
  src->offset += (unsigned)length;
}

void pngWarning(png_structp, png_const_charp) {}

// A damaged file is named in the trace, then libpng's jump fails the load.
void pngError(png_structp png, png_const_charp message) {
  IMAGE_TRACE("PNG image%s refused: %s", imageFile(), message);
  png_longjmp(png, 1);
}

// Text, colour-profile, palette-suggestion and Exif chunks are never used;
// libpng skips them in small pieces instead of allocating what their length
// fields declare.
const png_byte kIgnoredChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                   'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};
// Ancillary chunks kept at most, and the largest block libpng may allocate
// for one (decompressed) ancillary chunk.
constexpr png_uint_32 kPngChunkCacheMax = 64;
constexpr png_alloc_size_t kPngChunkMallocMax = 1u << 20;

// Runs inside libpng's error jump: no object with a destructor may live here.
int decodePng(png_structp png, png_infop info, PngSource* src, BMPData* out) {
  unsigned char* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    if (pixels) RH_MemFree(pixels);
    if (rows) RH_MemFree(rows);
    return IMG_ERR_DECODE;
  }
  png_set_sig_bytes(png, 0);
  png_set_read_fn(png, src, pngRead);
  // A header beyond the image limit fails inside libpng, before any row is allocated.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_cache_max(png, kPngChunkCacheMax);
  png_set_chunk_malloc_max(png, kPngChunkMallocMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, (int)(sizeof(kIgnoredChunks) / 5));
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  unsigned code, channels;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: code = 7; channels = 1; break;
    case PNG_COLOR_TYPE_RGB: code = 6; channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: code = 5; channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: code = 1; channels = 4; break;
    default: return IMG_ERR_FORMAT;
  }
  if (bitDepth != 8) return IMG_ERR_FORMAT;
  if (!ImageSizeAllowed(width, height, "PNG")) return IMG_ERR_DECODE;
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const unsigned rowBytes = width * channels;
  if (png_get_rowbytes(png, info) != rowBytes) return IMG_ERR_DECODE;
  pixels = allocPixels((std::uint64_t)rowBytes * height);
  rows = (png_bytep*)RH_ALLOC((unsigned)(sizeof(png_bytep) * height));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + (std::size_t)y * rowBytes;
  png_read_image(png, rows);
  png_read_end(png, info);
  RH_MemFree(rows);

  takePixels(out, pixels, (std::uint64_t)rowBytes * height);
  out->width = width;
  out->height = height;
  out->bitsPerPixel = channels * 8;
  out->formatCode = code;
  out->paletteKind = 0;
  return IMG_OK;
}

}  // namespace

int LoadPNGFromMemory(const void* data, unsigned size, BMPData* out) {
  if (!data || !out) return IMG_ERR_ARGUMENT;
  if (size < 8 || png_sig_cmp((png_const_bytep)data, 0, 8) != 0) return IMG_ERR_FORMAT;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return IMG_ERR_DECODE;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  if (!info || !endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return IMG_ERR_DECODE;
  }
  PngSource src = {(const unsigned char*)data, size, 0};
  int rc = decodePng(png, info, &src, out);
  png_destroy_read_struct(&png, &info, &endInfo);
  return rc;
}

// ---------------------------------------------------------------- JPEG

namespace {

// libjpeg's standard handler ends the process on a fatal error; this one
// jumps back so a damaged file is a failed load.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool truncated;
  unsigned warnings;
  jpeg_progress_mgr progress;
};

// A sound file gives at most a few warnings; a damaged one gives one per
// restart interval or scan, and decoding it all can take many seconds.
constexpr unsigned kMaxJpegWarnings = 20;
// Progressive files are decoded once per scan; no sound file needs this many.
constexpr int kMaxJpegScans = 256;

void jpegFail(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, message);
  IMAGE_TRACE("JPEG image%s refused: %s", imageFile(), message);
  std::longjmp(((JpegError*)cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  JpegError* err = (JpegError*)cinfo->err;
  // A file that ends early decodes with filler rows: treat it as damaged.
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
  if (++err->warnings > kMaxJpegWarnings) {
    IMAGE_TRACE("JPEG image%s refused: more than %u warnings", imageFile(), kMaxJpegWarnings);
    std::longjmp(err->jump, 1);
  }
}

void jpegProgress(j_common_ptr cinfo) {
  j_decompress_ptr d = (j_decompress_ptr)cinfo;
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) {
    IMAGE_TRACE("JPEG image%s refused: more than %d scans", imageFile(), kMaxJpegScans);
    std::longjmp(((JpegError*)cinfo->err)->jump, 1);
  }
}

// Runs inside the error jump: no object with a destructor may live here.
int decodeJpeg(jpeg_decompress_struct* cinfo, JpegError* err, const void* data, unsigned size, BMPData* out) {
  unsigned char* volatile pixels = nullptr;
  if (setjmp(err->jump)) {
    if (pixels) RH_MemFree(pixels);
    return IMG_ERR_DECODE;
  }
  jpeg_create_decompress(cinfo);
  err->progress.progress_monitor = jpegProgress;
  cinfo->progress = &err->progress;
  jpeg_mem_src(cinfo, (unsigned char*)data, size);
  jpeg_read_header(cinfo, TRUE);
  if (!ImageSizeAllowed(cinfo->image_width, cinfo->image_height, "JPEG")) return IMG_ERR_DECODE;
  // Grey images are expanded to red, green, blue so the result always holds
  // what its tag says; four-component images have no RGB conversion and fail.
  cinfo->out_color_space = JCS_RGB;
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  jpeg_start_decompress(cinfo);

  unsigned components = (unsigned)cinfo->output_components;
  unsigned rowBytes = cinfo->output_width * components;
  pixels = allocPixels((std::uint64_t)rowBytes * cinfo->output_height);
  if (!pixels) return IMG_ERR_DECODE;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels + (std::size_t)cinfo->output_scanline * rowBytes;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1 || err->truncated) {
      RH_MemFree(pixels);
      return IMG_ERR_DECODE;
    }
  }
  jpeg_finish_decompress(cinfo);
  if (err->truncated) {
    RH_MemFree(pixels);
    return IMG_ERR_DECODE;
  }
  takePixels(out, pixels, (std::uint64_t)rowBytes * cinfo->output_height);
  out->formatCode = 6;
  out->paletteKind = 0;
  out->bitsPerPixel = components * 8;
  out->width = cinfo->output_width;
  out->height = cinfo->output_height;
  return IMG_OK;
}

}  // namespace

int LoadJPGFromMemory(const void* data, unsigned size, BMPData* out) {
  if (!data || !out) return IMG_ERR_ARGUMENT;
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpegFail;
  err.base.emit_message = jpegMessage;
  err.truncated = false;
  err.warnings = 0;
  std::memset(&err.progress, 0, sizeof(err.progress));
  int rc = decodeJpeg(&cinfo, &err, data, size, out);
  jpeg_destroy_decompress(&cinfo);
  return rc;
}

// ---------------------------------------------------------------- BMP

namespace {

constexpr std::uint32_t kBmpPlain = 0;      // BI_RGB
constexpr std::uint32_t kBmpBitFields = 3;  // BI_BITFIELDS

// Reads the colour masks of a masked file: red, green and blue follow the
// 40-byte information header (or are its next fields in the longer
// headers); alpha follows them when the header is 56 bytes or longer. False
// when a mask is missing, empty or wider than a pixel.
bool readBmpMasks(const unsigned char* p, unsigned size, std::uint32_t headerSize, unsigned bits,
                  std::uint32_t masks[4]) {
  const unsigned count = headerSize >= 56 ? 4 : 3;
  if (size < 54 + 4 * count) return false;
  for (unsigned i = 0; i < count; ++i) masks[i] = loadLE32(p + 54 + 4 * i);
  const std::uint64_t pixelRange = (std::uint64_t)1 << bits;
  for (unsigned i = 0; i < 4; ++i)
    if (masks[i] >= pixelRange || (i < 3 && masks[i] == 0)) return false;
  return true;
}

// One channel of a masked pixel scaled to 0..255; `fallback` when the mask is empty.
unsigned char maskedChannel(std::uint32_t pixel, std::uint32_t mask, unsigned char fallback) {
  if (mask == 0) return fallback;
  unsigned shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint64_t range = mask >> shift;
  const std::uint64_t value = (pixel & mask) >> shift;
  return (unsigned char)((value * 255 + range / 2) / range);
}

}  // namespace

int LoadBMPFromMemory(const void* data, unsigned size, BMPFile* file) {
  if (!data || !file) return IMG_ERR_ARGUMENT;
  const unsigned char* p = (const unsigned char*)data;
  if (size < 14) return IMG_ERR_DECODE;
  BMPFileHeader& fh = file->fileHeader;
  fh.magic = loadLE16(p);
  fh.fileSize = loadLE32(p + 2);
  fh.reserved1 = loadLE16(p + 6);
  fh.reserved2 = loadLE16(p + 8);
  fh.dataOffset = loadLE32(p + 10);
  if (fh.magic != 0x4D42) return IMG_ERR_EXTENSION;
  if (size < 54) return IMG_ERR_DECODE;
  BMPInfoHeader& ih = file->infoHeader;
  const unsigned char* q = p + 14;
  ih.headerSize = loadLE32(q);
  ih.width = (std::int32_t)loadLE32(q + 4);
  ih.height = (std::int32_t)loadLE32(q + 8);
  ih.planes = loadLE16(q + 12);
  ih.bitsPerPixel = loadLE16(q + 14);
  ih.compression = loadLE32(q + 16);
  ih.imageSize = loadLE32(q + 20);
  ih.xResolution = (std::int32_t)loadLE32(q + 24);
  ih.yResolution = (std::int32_t)loadLE32(q + 28);
  ih.coloursUsed = loadLE32(q + 32);
  ih.coloursImportant = loadLE32(q + 36);

  // Depth, compression and size are checked before any arithmetic on them:
  // with at most 32 bits per pixel and kMaxImageSide pixels a side, no
  // product below can exceed 64 bits (nor even 32).
  const unsigned bits = ih.bitsPerPixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    IMAGE_TRACE("BMP image%s refused: %u bits per pixel", imageFile(), bits);
    return IMG_ERR_DECODE;
  }
  const bool masked = ih.compression == kBmpBitFields && (bits == 16 || bits == 32);
  if (ih.compression != kBmpPlain && !masked) {
    IMAGE_TRACE("BMP image%s refused: compression %u at %u bits per pixel", imageFile(), (unsigned)ih.compression,
                bits);
    return IMG_ERR_DECODE;
  }
  const std::int64_t signedRows = ih.height;
  const std::uint64_t rows = signedRows < 0 ? (std::uint64_t)-signedRows : (std::uint64_t)signedRows;
  if (ih.width <= 0 || !ImageSizeAllowed((std::uint64_t)ih.width, rows, "BMP")) return IMG_ERR_DECODE;
  std::memset(file->colourMasks, 0, sizeof(file->colourMasks));
  if (masked && !readBmpMasks(p, size, ih.headerSize, bits, file->colourMasks)) {
    IMAGE_TRACE("BMP image%s refused: missing or empty colour masks", imageFile());
    return IMG_ERR_DECODE;
  }

  std::uint64_t start = 54;
  if (ih.bitsPerPixel == 8) {
    unsigned have = size - 54 < 1024 ? size - 54 : 1024;
    std::memset(file->palette, 0, sizeof(file->palette));
    std::memcpy(file->palette, p + 54, have);
    for (int i = 0; i < 256; ++i) {
      unsigned char b = file->palette[i][0];
      file->palette[i][0] = file->palette[i][2];
      file->palette[i][2] = b;
      file->palette[i][3] = 4;
    }
    start = 1078;
  }
  // The pixels start where the header says when it says something sensible
  // (larger information headers and colour masks come before them).
  if (fh.dataOffset >= 54 && fh.dataOffset < size) start = fh.dataOffset;

  std::uint64_t rowBytes = ((std::uint64_t)ih.width * bits + 7) / 8;
  // Rows in the file are padded to a multiple of four bytes.
  std::uint64_t stride = (rowBytes + 3) & ~(std::uint64_t)3;
  if (start + stride * (rows - 1) + rowBytes > size) return IMG_ERR_DECODE;

  unsigned char* block = allocPixels(rowBytes * rows);
  if (!block) return IMG_ERR_NODOT_OR_ALLOC;
  if (file->rows) RH_MemFree(file->rows);
  file->rows = block;
  // A positive height is a bottom-up file: store the top row first.
  for (std::uint64_t r = 0; r < rows; ++r) {
    std::uint64_t src = ih.height > 0 ? rows - 1 - r : r;
    std::memcpy(block + r * rowBytes, p + start + src * stride, (std::size_t)rowBytes);
  }
  return IMG_OK;
}

int LoadBMPFile(const char* path, BMPFile* out) {
  if (!path || !out) return IMG_ERR_ARGUMENT;
  File::FBuffer buffer;
  int rc = readWholeNamed("BMP", path, &buffer);
  if (rc == IMG_OK) rc = LoadBMPFromMemory(buffer.data, buffer.size, out);
  File::releaseFileBuf(&buffer);
  return rc;
}

int LoadBMPFile(const char* path, BMPData* out) { return loadBmpData(path, out, IMG_ERR_DECODE, IMG_ERR_FORMAT); }

void UnloadBMPFile(BMPFile* file) {
  if (!file) return;
  if (file->rows) RH_MemFree(file->rows);
  file->rows = nullptr;
}

namespace {

unsigned bmpRows(const BMPFile* file) {
  std::int32_t h = file->infoHeader.height;
  return h < 0 ? (unsigned)(-(std::int64_t)h) : (unsigned)h;
}

// Converts every pixel of the file with `convert`, which reads `inBytes` and
// writes `outBytes` bytes.
template <class Convert>
int convertBmp(BMPFile* file, BMPData* out, unsigned inBits, unsigned outBits, Convert convert) {
  if (!file || !out || file->infoHeader.bitsPerPixel != inBits || !file->rows) return IMG_ERR_ARGUMENT;
  unsigned width = (unsigned)file->infoHeader.width;
  unsigned height = bmpRows(file);
  std::uint64_t count = (std::uint64_t)width * height;
  unsigned char* pixels = allocPixels(count * (outBits / 8));
  if (!pixels) return IMG_ERR_NODOT_OR_ALLOC;
  unsigned inRow = (unsigned)(((std::uint64_t)width * inBits + 7) / 8);
  for (unsigned y = 0; y < height; ++y) {
    const unsigned char* src = file->rows + (std::size_t)y * inRow;
    unsigned char* dst = pixels + (std::size_t)y * width * (outBits / 8);
    for (unsigned x = 0; x < width; ++x) convert(dst + (std::size_t)x * (outBits / 8), src, x);
  }
  takePixels(out, pixels, count * (outBits / 8));
  out->width = width;
  out->height = height;
  out->bitsPerPixel = outBits;
  return IMG_OK;
}

}  // namespace

int LoadBMPDataBit24(BMPFile* file, BMPData* out) {
  return convertBmp(file, out, 24, 24,
                    [](unsigned char* d, const unsigned char* row, unsigned x) { storeSwapped(d, row + x * 3, 3); });
}

int LoadBMPDataBit32(BMPFile* file, BMPData* out) {
  if (file && file->colourMasks[0]) {
    // Colour masks place each channel; without an alpha mask the pixel is opaque.
    const std::uint32_t* m = file->colourMasks;
    return convertBmp(file, out, 32, 32, [m](unsigned char* d, const unsigned char* row, unsigned x) {
      const std::uint32_t v = loadLE32(row + x * 4);
      d[0] = maskedChannel(v, m[3], 255);
      d[1] = maskedChannel(v, m[0], 0);
      d[2] = maskedChannel(v, m[1], 0);
      d[3] = maskedChannel(v, m[2], 0);
    });
  }
  return convertBmp(file, out, 32, 32,
                    [](unsigned char* d, const unsigned char* row, unsigned x) { storeSwapped(d, row + x * 4, 4); });
}

int LoadBMPDataBit8_To_24(BMPFile* file, BMPData* out) {
  return convertBmp(file, out, 8, 24, [file](unsigned char* d, const unsigned char* row, unsigned x) {
    std::memcpy(d, file->palette[row[x]], 3);
  });
}

int LoadBMPDataBit16_To_24(BMPFile* file, BMPData* out) {
  if (file && file->colourMasks[0]) {
    const std::uint32_t* m = file->colourMasks;
    return convertBmp(file, out, 16, 24, [m](unsigned char* d, const unsigned char* row, unsigned x) {
      const std::uint32_t v = loadLE16(row + x * 2);
      for (int c = 0; c < 3; ++c) d[c] = maskedChannel(v, m[c], 0);
    });
  }
  // Plain 16-bit BMP pixels are X1R5G5B5, little-endian; each channel is widened
  // by repeating its top bits.
  return convertBmp(file, out, 16, 24, [](unsigned char* d, const unsigned char* row, unsigned x) {
    unsigned v = loadLE16(row + x * 2);
    unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    d[0] = (unsigned char)((r << 3) | (r >> 2));
    d[1] = (unsigned char)((g << 3) | (g >> 2));
    d[2] = (unsigned char)((b << 3) | (b >> 2));
  });
}

// ---------------------------------------------------------------- TGA

// Header prefixes: no identifier, no colour map, true colour (2 raw, 10 RLE), origin 0, 0.
const unsigned char g_ucUTGAcompare[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char g_ucCTGAcompare[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

int LoadTGAFromMemory(const void* data, unsigned size, BMPData* out) {
  if (!data || !out) return IMG_ERR_ARGUMENT;
  const unsigned char* p = (const unsigned char*)data;
  if (size < 18) return IMG_ERR_DECODE;
  unsigned width = loadLE16(p + 12), height = loadLE16(p + 14), bits = p[16], descriptor = p[17];
  bool raw = std::memcmp(p, g_ucUTGAcompare, 12) == 0;
  bool rle = !raw && std::memcmp(p, g_ucCTGAcompare, 12) == 0;
  if ((!raw && !rle) || (bits != 24 && bits != 32)) return IMG_ERR_DECODE;
  if (!ImageSizeAllowed(width, height, "TGA")) return IMG_ERR_DECODE;
  unsigned bpp = bits / 8;
  std::uint64_t count = (std::uint64_t)width * height;
  const unsigned char* src = p + 18;
  const unsigned char* end = p + size;
  if (raw && (std::uint64_t)(end - src) < count * bpp) return IMG_ERR_DECODE;

  unsigned char* pixels = allocPixels(count * bpp);
  if (!pixels) return IMG_ERR_NODOT_OR_ALLOC;
  takePixels(out, pixels, count * bpp);
  out->width = width;
  out->height = height;
  out->bitsPerPixel = bits;

  if (raw) {
    for (std::uint64_t i = 0; i < count; ++i) storeSwapped(pixels + i * bpp, src + i * bpp, bpp);
  } else {
    std::uint64_t written = 0;
    bool ok = true;
    while (written < count) {
      if (src >= end) { ok = false; break; }
      unsigned header = *src++;
      unsigned n = (header & 0x7F) + 1;
      bool run = (header & 0x80) != 0;
      std::uint64_t need = run ? bpp : (std::uint64_t)n * bpp;
      if (written + n > count || (std::uint64_t)(end - src) < need) { ok = false; break; }
      for (unsigned k = 0; k < n; ++k, ++written)
        storeSwapped(pixels + written * bpp, run ? src : src + (std::size_t)k * bpp, bpp);
      src += need;
    }
    if (!ok) {
      UnloadBMPData(out);
      return IMG_ERR_DECODE;
    }
  }
  // Descriptor bit 5 clear: the origin is at the bottom, store the top row first.
  if (!(descriptor & 0x20)) {
    unsigned char* flipped = reversedRows(pixels, width * bpp, height);
    if (!flipped) {
      UnloadBMPData(out);
      return IMG_ERR_NODOT_OR_ALLOC;
    }
    RH_MemFree(pixels);
    out->pixels = flipped;
  }
  return IMG_OK;
}

// ---------------------------------------------------------------- writers

int SaveTGA32Data(const char* path, BMPData* data) {
  if (!data || data->bitsPerPixel != 32) return 0;
  File file;
  if (!file.open(path, "wb")) return IMG_ERR_OPEN;
  unsigned char header[18] = {0};
  header[2] = 2;
  put16(header + 12, data->width);
  put16(header + 14, data->height);
  header[16] = 32;
  header[17] = 0x28;
  file.write(header, 1, 18);
  file.write(data->pixels, 1, data->width * data->height * 4);
  file.close();
  return 0;
}

int SaveBMPData(const char* path, BMPData* data) {
  if (!data || (data->bitsPerPixel != 24 && data->bitsPerPixel != 32)) return IMG_ERR_ARGUMENT;
  File file;
  if (!file.open(path, "wb")) return IMG_ERR_OPEN;
  unsigned bpp = data->bitsPerPixel / 8;
  unsigned rowBytes = data->width * bpp;
  unsigned stride = (rowBytes + 3) & ~3u;
  unsigned char header[54] = {0};
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, 54 + stride * data->height);
  put32(header + 10, 54);
  put32(header + 14, 40);
  put32(header + 18, data->width);
  // A negative height: rows are written top row first, as they are in memory.
  put32(header + 22, (std::uint32_t)(-(std::int32_t)data->height));
  put16(header + 26, 1);
  put16(header + 28, data->bitsPerPixel);
  put32(header + 34, stride * data->height);
  file.write(header, 1, 54);
  // Pixels go back to the file's blue, green, red (, alpha) order.
  unsigned char* row = (unsigned char*)RH_ALLOC(stride);
  if (!row) return IMG_ERR_NODOT_OR_ALLOC;
  std::memset(row, 0, stride);
  for (unsigned y = 0; y < data->height; ++y) {
    const unsigned char* src = data->pixels + (std::size_t)y * rowBytes;
    for (unsigned x = 0; x < data->width; ++x) {
      const unsigned char* s = src + x * bpp;
      unsigned char* d = row + x * bpp;
      if (bpp == 3) { d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; }
      else { d[0] = s[3]; d[1] = s[2]; d[2] = s[1]; d[3] = s[0]; }
    }
    file.write(row, 1, stride);
  }
  RH_MemFree(row);
  file.close();
  return 0;
}

int FlipBMPData(BMPData* data) {
  if (!data || !data->pixels) return IMG_ERR_ARGUMENT;
  unsigned rowBytes = data->width * data->bitsPerPixel / 8;
  unsigned char* flipped = reversedRows(data->pixels, rowBytes, data->height);
  if (!flipped) return IMG_ERR_DECODE;
  std::memcpy(data->pixels, flipped, (std::size_t)rowBytes * data->height);
  RH_MemFree(flipped);
  return 0;
}

// ---------------------------------------------------------------- DXT

namespace {

void expand565(unsigned c, unsigned char* rgb) {
  unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = (unsigned char)((r << 3) | (r >> 2));
  rgb[1] = (unsigned char)((g << 2) | (g >> 4));
  rgb[2] = (unsigned char)((b << 3) | (b >> 2));
}

// Decodes the 8-byte colour part of a block into 16 RGBA pixels.
void colourBlock(const unsigned char* b, bool allowTransparent, unsigned char px[16][4]) {
  unsigned c0 = loadLE16(b), c1 = loadLE16(b + 2);
  unsigned char colours[4][4];
  expand565(c0, colours[0]);
  expand565(c1, colours[1]);
  colours[0][3] = colours[1][3] = colours[2][3] = colours[3][3] = 255;
  if (c0 > c1 || !allowTransparent) {
    for (int k = 0; k < 3; ++k) {
      colours[2][k] = (unsigned char)((2 * colours[0][k] + colours[1][k]) / 3);
      colours[3][k] = (unsigned char)((colours[0][k] + 2 * colours[1][k]) / 3);
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      colours[2][k] = (unsigned char)((colours[0][k] + colours[1][k]) / 2);
      colours[3][k] = 0;
    }
    colours[3][3] = 0;
  }
  std::uint32_t indices = loadLE32(b + 4);
  for (int i = 0; i < 16; ++i) std::memcpy(px[i], colours[(indices >> (2 * i)) & 3], 4);
}

}  // namespace

int DECODEDDSFormat(int format, unsigned char* data, int width, int height, char** out) {
  if (!data || !out || !*out || width <= 0 || height <= 0) return 1;
  unsigned char* dst = (unsigned char*)*out;
  std::size_t count = (std::size_t)width * height;
  if (format == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(dst + i * 4, data + i * 3, 3);
      dst[i * 4 + 3] = 255;
    }
    return 1;
  }
  if (format == 1) {
    std::memcpy(dst, data, count * 4);
    RH_MemFree(data);
    return 1;
  }
  unsigned blockBytes = (format == 4 || format == 6) ? 16 : 8;
  const unsigned char* block = data;
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4, block += blockBytes) {
      unsigned char px[16][4];
      const unsigned char* colour = blockBytes == 16 ? block + 8 : block;
      colourBlock(colour, format == 2, px);
      if (format == 4) {
        for (int i = 0; i < 16; ++i) {
          unsigned a = (block[i / 2] >> (4 * (i & 1))) & 15;
          px[i][3] = (unsigned char)(a * 17);
        }
      } else if (format == 6) {
        unsigned a[8];
        a[0] = block[0];
        a[1] = block[1];
        if (a[0] > a[1]) {
          for (int k = 1; k < 7; ++k) a[k + 1] = ((7 - k) * a[0] + k * a[1]) / 7;
        } else {
          for (int k = 1; k < 5; ++k) a[k + 1] = ((5 - k) * a[0] + k * a[1]) / 5;
          a[6] = 0;
          a[7] = 255;
        }
        std::uint64_t bitsAlpha = 0;
        for (int k = 0; k < 6; ++k) bitsAlpha |= (std::uint64_t)block[2 + k] << (8 * k);
        for (int i = 0; i < 16; ++i) px[i][3] = (unsigned char)a[(bitsAlpha >> (3 * i)) & 7];
      } else if (format != 2) {
        for (int i = 0; i < 16; ++i) px[i][3] = 255;
      }
      for (int y = 0; y < 4 && by + y < height; ++y)
        for (int x = 0; x < 4 && bx + x < width; ++x)
          std::memcpy(dst + ((std::size_t)(by + y) * width + bx + x) * 4, px[y * 4 + x], 4);
    }
  }
  return 1;
}

// ---------------------------------------------------------------- ImageData

ImageData::~ImageData() { Unload(); }

bool ImageData::Load(const char* path) {
  BMPData decoded;
  if (LoadImageFromFile(path, &decoded) != IMG_OK) {
    decoded.Clear();
    return false;
  }
  if (mPixels) RH_MemFree(mPixels);
  mPixels = decoded.pixels;
  mWidth = decoded.width;
  mHeight = decoded.height;
  mBitsPerPixel = decoded.bitsPerPixel;
  mPaletteKind = decoded.paletteKind;
  mFormatCode = decoded.formatCode;
  mDataBytes = decoded.pixelBytes;
  mRowBytes = mBitsPerPixel * mWidth / 8;
  mTotalBytes = mHeight * mRowBytes;
  mLoaded = 1;
  mName = path;
  return true;
}

bool ImageData::Create(unsigned width, unsigned height, unsigned bpp) {
  if (width == 0 || height == 0 || bpp == 0) return false;
  unsigned char* pixels = allocPixels((std::uint64_t)width * height * (bpp / 8));
  if (!pixels) return false;
  if (mPixels) RH_MemFree(mPixels);
  mPixels = pixels;
  mName = "noname";
  mWidth = width;
  mHeight = height;
  mBitsPerPixel = bpp;
  mLoaded = 1;
  mRowBytes = width * bpp / 8;
  mTotalBytes = height * mRowBytes;
  mDataBytes = mTotalBytes;
  return true;
}

void ImageData::SetData(unsigned char* bytes, int count) {
  if (!mPixels || !bytes || count <= 0) return;
  GE_ASSERT((unsigned)count <= mTotalBytes);
  std::memcpy(mPixels, bytes, (std::size_t)count);
}

std::unique_ptr<ImageData> ImageData::Clone() const {
  if (!mLoaded || !mPixels) return nullptr;
  // The pixels hold what was delivered: the decoder's bytes, or all of a
  // created image's.
  auto copy = std::make_unique<ImageData>();
  copy->mPixels = allocPixels(mDataBytes);
  if (!copy->mPixels) return nullptr;
  std::memcpy(copy->mPixels, mPixels, mDataBytes);
  copy->mName = mName;
  copy->mWidth = mWidth;
  copy->mHeight = mHeight;
  copy->mBitsPerPixel = mBitsPerPixel;
  copy->mLoaded = mLoaded;
  copy->mRowBytes = mRowBytes;
  copy->mTotalBytes = mTotalBytes;
  copy->mPaletteKind = mPaletteKind;
  copy->mFormatCode = mFormatCode;
  copy->mDataBytes = mDataBytes;
  return copy;
}

unsigned char* ImageData::ReleasePixels() {
  unsigned char* pixels = mPixels;
  mPixels = nullptr;
  return pixels;
}

void ImageData::Unload() {
  if (mPixels) RH_MemFree(mPixels);
  mPixels = nullptr;
  mName.clear();
  mWidth = mHeight = mBitsPerPixel = mRowBytes = mTotalBytes = mDataBytes = 0;
  mLoaded = 0;
}

bool ImageData::SaveBMP(const char* path) {
  BMPData data;
  data.width = mWidth;
  data.height = mHeight;
  data.bitsPerPixel = mBitsPerPixel;
  data.pixels = mPixels;
  return SaveBMPData(path, &data) == 0;
}
