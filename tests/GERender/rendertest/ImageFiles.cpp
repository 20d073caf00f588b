/*
 * Builds small BMP, TGA, PNG, JPEG and UDI images in memory. The BMP, TGA and UDI writers start
 * from a zeroed header and patch fields at fixed offsets, so a field that is not set stays zero;
 * PNG and JPEG go through their libraries. The masked BMP is the plain one with the masks spliced
 * in and its offsets written again. Pixel buffers must cover the stated dimensions, because the
 * row copies do not check their length.
 */
#include "rendertest/ImageFiles.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace sbtest {

namespace {
// Overwrites n bytes from `at`, low byte first, and never grows the vector, so the range must
// exist already. The value 54 over four bytes becomes 36 00 00 00.
void le(Bytes& b, size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}
}  // namespace

Bytes makeBmp(int width, int height, int bits, const Bytes& pixels, bool bottomUp) {
  int rowBytes = width * bits / 8;
  // Rounds up to a multiple of four: 3 pixels of 24 bits take 9 bytes and get a stride of 12. The
  // padding keeps the zeros the vector was filled with.
  int stride = (rowBytes + 3) & ~3;
  Bytes b(54 + (size_t)stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  le(b, 2, (std::uint32_t)b.size(), 4);
  le(b, 10, 54, 4);
  le(b, 14, 40, 4);
  le(b, 18, (std::uint32_t)width, 4);
  // A negative height marks top-down rows and is stored in two's complement, so -2 becomes FE FF
  // FF FF.
  le(b, 22, (std::uint32_t)(bottomUp ? height : -height), 4);
  le(b, 26, 1, 2);
  le(b, 28, (std::uint32_t)bits, 2);
  for (int y = 0; y < height; ++y) {
    int fileRow = bottomUp ? height - 1 - y : y;
    std::copy_n(&pixels[(size_t)y * rowBytes], rowBytes, &b[54 + (size_t)fileRow * stride]);
  }
  return b;
}

Bytes makeMaskedBmp(int width, int height, int bits, const Bytes& pixels, const std::vector<std::uint32_t>& masks) {
  Bytes b = makeBmp(width, height, bits, pixels);
  le(b, 30, 3, 4);  // colour masks
  if (masks.size() >= 4) le(b, 14, 56, 4);
  Bytes m(4 * masks.size(), 0);
  for (size_t i = 0; i < masks.size(); ++i) le(m, 4 * i, masks[i], 4);
  // The masks push the pixels back by 4 bytes each, so the pixel offset and the file size written
  // by makeBmp must be set again afterwards: three masks give offset 66, four give 70.
  b.insert(b.begin() + 54, m.begin(), m.end());
  le(b, 10, (std::uint32_t)(54 + m.size()), 4);
  le(b, 2, (std::uint32_t)b.size(), 4);
  return b;
}

Bytes makeTga(int width, int height, int bits, int descriptor, const Bytes& body, bool rle) {
  Bytes b;
  b.reserve(18 + body.size());  // room for the body: GCC 12 misreads an insert that grows the header
  b.resize(18, 0);
  b[2] = rle ? 10 : 2;
  le(b, 12, (std::uint32_t)width, 2);
  le(b, 14, (std::uint32_t)height, 2);
  b[16] = (unsigned char)bits;
  b[17] = (unsigned char)descriptor;
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

namespace {
void pngWrite(png_structp png, png_bytep data, png_size_t n) {
  Bytes* out = (Bytes*)png_get_io_ptr(png);
  out->insert(out->end(), data, data + n);
}
void pngFlush(png_structp) {}
}  // namespace

Bytes encodePng(int width, int height, int colourType, int bitDepth, const Bytes& rows, const Bytes& palette) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, and the caller then gets an empty vector instead
  // of a partial file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, (png_const_colorp)palette.data(), (int)(palette.size() / 3));
  png_write_info(png, info);
  // The row length is derived, not passed: 24 bytes over 2 rows make 12 a row. The height must not
  // be 0, and `rows` must hold equal rows without padding.
  size_t rowBytes = rows.size() / height;
  for (int y = 0; y < height; ++y) png_write_row(png, &rows[y * rowBytes]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality, int restartRows) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.restart_in_rows = restartRows;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&pixels[(size_t)c.next_scanline * width * components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // With `mem` null at the start, libjpeg allocates the buffer itself and leaves it to the caller
  // even after the compressor is destroyed, hence the copy followed by free.
  Bytes out(mem, mem + size);
  free(mem);
  return out;
}

Bytes makeUdi(int width, int height, int formatCode, int bits, int paletteKind, const Bytes& data, bool compress) {
  Bytes stored = data;
  if (compress) {
    // compress2 takes the capacity in `n` and puts the real length there, so the vector is sized
    // for the worst case first and cut afterwards.
    uLongf n = compressBound(data.size());
    stored.resize(n);
    compress2(stored.data(), &n, data.data(), data.size(), 9);
    stored.resize(n);
  }
  Bytes b(36, 0);
  b[0] = 'U';
  b[1] = 'D';
  b[2] = 'I';
  // Both sizes include the 36-byte header: this one counts the data before compression, the next
  // one as stored. For 18 raw bytes this is 54, and the two agree when nothing is compressed.
  le(b, 8, (std::uint32_t)(36 + data.size()), 4);
  le(b, 12, (std::uint32_t)(36 + stored.size()), 4);
  le(b, 16, (std::uint32_t)width, 2);
  le(b, 18, (std::uint32_t)height, 2);
  b[20] = compress ? 1 : 0;
  b[24] = (unsigned char)formatCode;
  b[25] = (unsigned char)bits;
  b[27] = (unsigned char)paletteKind;
  b.insert(b.end(), stored.begin(), stored.end());
  return b;
}

std::string bytesToString(const Bytes& b) { return std::string(b.begin(), b.end()); }
bool writeBytes(const std::string& path, const Bytes& b) { return writeFile(path, bytesToString(b)); }

}  // namespace sbtest
