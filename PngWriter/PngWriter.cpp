#include "pngwriter/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>

// libpng reports errors through a handler that jumps back to encodeRows.
// Between its setjmp and the jump only plain C data is created, so the jump
// skips no destructor; the C++ buffers belong to the caller.

namespace pngwriter {
namespace {

struct Sink {
  std::vector<std::uint8_t>* out;
  std::string* error;
};

void onError(png_structp png, png_const_charp message) {
  *static_cast<Sink*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t n) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    sink->out->insert(sink->out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}
void flush(png_structp) {}

bool encodeRows(const Picture& p, int colorType, std::uint8_t* rowBuffer, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, onError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, append, flush);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, p.stored ? Z_NO_COMPRESSION : Z_BEST_SPEED);
  png_set_IHDR(png, info, (png_uint_32)p.width, (png_uint_32)p.height, 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = p.pixels + (std::size_t)y * p.rowBytes;
    if (p.convertRow) {
      p.convertRow(row, rowBuffer, p.width);
      row = rowBuffer;
    }
    png_write_row(png, const_cast<png_bytep>(row));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encode(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
  int colorType;
  switch (picture.channels) {
    case 1: colorType = PNG_COLOR_TYPE_GRAY; break;
    case 2: colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case 3: colorType = PNG_COLOR_TYPE_RGB; break;
    case 4: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default:
      error = "no PNG form for " + std::to_string(picture.channels) + " channels";
      return false;
  }
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxSide || picture.height > kMaxSide) {
    error = "bad picture size " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    return false;
  }
  const std::size_t rowSize = (std::size_t)picture.width * (std::size_t)picture.channels;
  if (!picture.pixels || (!picture.convertRow && picture.rowBytes < rowSize)) {
    error = "no picture rows";
    return false;
  }
  std::vector<std::uint8_t> rowBuffer;
  if (picture.convertRow) rowBuffer.resize(rowSize);
  // Encoded straight onto the end of out, which is cut back on a failure.
  // Stored rows are a file of known size (a filter byte a row, 12 bytes a
  // chunk of at most 8 KB, a few blocks' heads): room for it is made once,
  // not regrown as chunks come.
  const std::size_t start = out.size();
  if (picture.stored) {
    const std::size_t rows = (rowSize + 1) * (std::size_t)picture.height;
    try {
      out.reserve(start + rows + rows / 512 + 1024);
    } catch (const std::bad_alloc&) {
      error = "out of memory";
      return false;
    }
  }
  Sink sink{&out, &error};
  if (!encodeRows(picture, colorType, rowBuffer.data(), &sink)) {
    out.resize(start);
    if (error.empty()) error = "cannot set up the PNG encoder";
    return false;
  }
  return true;
}

}  // namespace pngwriter
