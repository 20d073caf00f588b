#include "UserArchive/ArchivePicture.h"

#include "GEBase/BinaryAccess.h"
#include "GEBase/Trace.h"
#include "deviceplatform/SaveFiles.h"

#include "pngwriter/PngWriter.h"

#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The JPEG library reports errors through a handler that jumps back to the
// encoder here. Between the setjmp and its longjmp only plain C data is
// created, so the jump skips no destructor; the C++ buffers belong to the
// callers.

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kDeflateAtMost = 192 * 1024;

// The largest side the writers accept, the PNG encoder's; a drawing is at
// most a screen.
using pngwriter::kMaxSide;

bool pictureSizeOk(int width, int height) {
  if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) return true;
  GE_TRACE("ArchivePicture", "bad picture size %d x %d\n", width, height);
  return false;
}

bool writeFile(const char* path, const Bytes& bytes) {
  if (path && BinaryAccess::SaveDiskFile::Save(path, bytes.data(), (unsigned)bytes.size())) return true;
  const int error = errno;
  std::perror("Problem :");
  GE_TRACE("ArchivePicture", "picture %s not written: %s\n", path ? path : "(no name)",
           host::whyNotWritten(path, error).c_str());
  return false;
}

// ---- PNG -----------------------------------------------------------------

// ---- JPEG ----------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
void jpegExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void jpegMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  GE_TRACE("ArchivePicture", "JPEG: %s\n", text);
}

struct JpegSink {
  jpeg_destination_mgr pub;
  Bytes* out;
  JOCTET chunk[16384];
};
bool jpegKeep(JpegSink* sink, std::size_t n) {
  try {
    sink->out->insert(sink->out->end(), sink->chunk, sink->chunk + n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
void jpegSinkInit(j_compress_ptr cinfo) {
  JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  sink->pub.next_output_byte = sink->chunk;
  sink->pub.free_in_buffer = sizeof(sink->chunk);
}
boolean jpegSinkEmpty(j_compress_ptr cinfo) {
  JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  if (!jpegKeep(sink, sizeof(sink->chunk))) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  jpegSinkInit(cinfo);
  return TRUE;
}
void jpegSinkTerm(j_compress_ptr cinfo) {
  JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  if (!jpegKeep(sink, sizeof(sink->chunk) - sink->pub.free_in_buffer))
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

struct JpegJob {
  const unsigned char* pixels;
  int width, height;
  int bytesPerPixel;         // in the picture
  int components;            // in the file: 3 RGB or 4 CMYK
  unsigned char* rowBuffer;  // for 4-byte RGB pixels: the row as 3-byte pixels
  Bytes* out;
};

// The library's structures live with the caller, outside the frame that
// jumps, so they are not automatic objects changed between setjmp and longjmp.
struct JpegState {
  jpeg_compress_struct cinfo;
  JpegError err;
  JpegSink sink;
};

bool encodeJpeg(const JpegJob& job, JpegState* s) {
  jpeg_compress_struct* cinfo = &s->cinfo;
  cinfo->err = jpeg_std_error(&s->err.pub);
  s->err.pub.error_exit = jpegExit;
  s->err.pub.output_message = jpegMessage;
  if (setjmp(s->err.jump)) {
    jpeg_destroy_compress(cinfo);
    return false;
  }
  jpeg_create_compress(cinfo);
  s->sink.out = job.out;
  s->sink.pub.init_destination = jpegSinkInit;
  s->sink.pub.empty_output_buffer = jpegSinkEmpty;
  s->sink.pub.term_destination = jpegSinkTerm;
  cinfo->dest = &s->sink.pub;

  cinfo->image_width = (JDIMENSION)job.width;
  cinfo->image_height = (JDIMENSION)job.height;
  cinfo->input_components = job.components;
  cinfo->in_color_space = job.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 100, TRUE);
#if JPEG_LIB_VERSION >= 70
  cinfo->scale_num = 1;  // older interfaces have no compression scaling: 1/1 always
  cinfo->scale_denom = 1;
#endif
  jpeg_start_compress(cinfo, TRUE);
  std::size_t stride = (std::size_t)job.width * (std::size_t)job.bytesPerPixel;
  while (cinfo->next_scanline < cinfo->image_height) {
    const unsigned char* src = job.pixels + (std::size_t)cinfo->next_scanline * stride;
    JSAMPROW row = const_cast<JSAMPROW>(src);
    if (job.rowBuffer) {
      for (int x = 0; x < job.width; ++x) std::memcpy(job.rowBuffer + 3 * x, src + 4 * x, 3);
      row = job.rowBuffer;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return true;
}

bool saveJpeg(const char* path, const unsigned char* pixels, int width, int height,
              int bytesPerPixel, int components) {
  if (!pictureSizeOk(width, height) || !pixels) return false;
  Bytes out, row;
  if (bytesPerPixel == 4 && components == 3) row.resize((std::size_t)width * 3);
  JpegJob job{pixels, width, height, bytesPerPixel, components, row.empty() ? nullptr : row.data(), &out};
  JpegState* state = new (std::nothrow) JpegState();
  if (!state) return false;
  bool encoded = encodeJpeg(job, state);
  delete state;
  return encoded && writeFile(path, out);
}

}  // namespace

// A child's drawing is mostly flat colour: the one PNG encoder stores rows
// unfiltered with the fastest deflate, which keeps a board to a few kB at a
// sixth of libpng's defaults' cost, paid within one frame of a save. Even
// that deflate costs about 21 instructions a byte of rows (most of it zlib
// sliding its window; bench/png/PngEncodeBench --instructions under
// callgrind), so a picture of more rows than kDeflateAtMost bytes (a photo of
// the whole screen is 391,680) keeps its rows as they are: its file is that
// large, and its save still fits the frame it is made in.
bool ArchivePicture::SaveToPNG(const char* path, const unsigned char* pixels, int width, int height,
                               int bitsPerPixel) {
  pngwriter::Picture picture;
  switch (bitsPerPixel) {
    case 32: picture.channels = 4; break;
    case 24: picture.channels = 3; break;
    case 16: picture.channels = 2; break;  // each pixel's two bytes as grey and alpha, as they are
    default:
      // Grey, a byte a pixel: the first `width` bytes of each row, the rows
      // still a whole pixel's bytes apart. A pixel of less than a byte would
      // make rows shorter than the grey rows read from them.
      if (bitsPerPixel < 8) {
        GE_TRACE("ArchivePicture", "no PNG form for %d bits per pixel\n", bitsPerPixel);
        return false;
      }
      picture.channels = 1;
      break;
  }
  if (!pictureSizeOk(width, height) || !pixels) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels = pixels;
  picture.rowBytes = (std::size_t)width * (std::size_t)(bitsPerPixel / 8);
  picture.stored = (std::size_t)width * (std::size_t)picture.channels * (std::size_t)height > kDeflateAtMost;
  Bytes out;
  std::string error;
  if (!pngwriter::encode(picture, out, error)) {
    GE_TRACE("ArchivePicture", "PNG error: %s\n", error.c_str());
    return false;
  }
  return writeFile(path, out);
}

bool ArchivePicture::SaveToPNG32(const char* path, const unsigned char* pixels, int width, int height) {
  return SaveToPNG(path, pixels, width, height, 32);
}
bool ArchivePicture::SaveToPNG24(const char* path, const unsigned char* pixels, int width, int height) {
  return SaveToPNG(path, pixels, width, height, 24);
}
bool ArchivePicture::SaveToPNG16(const char* path, const unsigned char* pixels, int width, int height) {
  return SaveToPNG(path, pixels, width, height, 16);
}

bool ArchivePicture::SaveToJPG(const char* path, const unsigned char* pixels, int width, int height) {
  return saveJpeg(path, pixels, width, height, 3, 3);
}
bool ArchivePicture::SaveToJPG32(const char* path, const unsigned char* pixels, int width, int height) {
  return saveJpeg(path, pixels, width, height, 4, 3);
}
bool ArchivePicture::SaveToJPG32_CMYK(const char* path, const unsigned char* pixels, int width,
                                      int height) {
  return saveJpeg(path, pixels, width, height, 4, 4);
}
