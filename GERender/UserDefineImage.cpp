#include "GERender/UserDefineImage.h"

#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GERender/ByteReader.h"
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace UDImage {

const char HEADER_TAG[4] = {'U', 'D', 'I', 0};

const PixelFormatEntry PreDefinePixelFormatTable[8] = {
    {"A8R8G8B8", "32-bit alpha, red, green, blue", 32},
    {"R8G8B8A8", "32-bit red, green, blue, alpha", 32},
    {"R5G5B5A1", "16-bit 5-5-5 colour, 1-bit alpha", 16},
    {"R5G6B5", "16-bit 5-6-5 colour", 16},
    {"R4G4B4A4", "16-bit 4-4-4-4 colour and alpha", 16},
    {"L8A8", "16-bit luminance and alpha", 16},
    {"R8G8B8", "24-bit red, green, blue", 24},
    {"L8", "8-bit luminance", 8},
};

namespace {

constexpr unsigned kHeaderBytes = 36;
// zlib cannot expand data by more than about 1032:1; a header claiming more
// is lying, and allocating what it claims could exhaust memory.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// What a file's header says, once checked against the file's length.
struct Header {
  unsigned width = 0, height = 0, compression = 0;
  std::uint32_t unpacked = 0;  // pixel data bytes once decompressed
  std::uint32_t stored = 0;    // pixel data bytes in the file
};

std::string bytesText(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Names a refused image and the reason; the file's name is empty for bytes
// given in memory. The loading worker reads images too: the category is
// passed along, not set.
void refuse(const char* path, const std::string& why) {
  if (why.empty() || !ImageRefusalsTraced()) return;  // empty: already said where it was found
  traceInCategory(0xFFFFFFFFu, __FILE__, __LINE__, false, false, false, "UDI image%s%s refused: %s", path ? " " : "",
                  path ? path : "", why.c_str());
}

// Checks the header (the first kHeaderBytes bytes) of a file of `length`
// bytes; false with the reason (empty when it was traced already).
bool readHeader(const unsigned char* bytes, std::uint64_t length, Header& h, std::string& why) {
  if (length < kHeaderBytes) {
    why = bytesText(length) + ", shorter than its header of " + std::to_string(kHeaderBytes);
    return false;
  }
  if (std::memcmp(bytes, HEADER_TAG, 4) != 0) {
    why = "no UDI header";
    return false;
  }
  std::uint32_t fullSize = loadLE32(bytes + 8);
  std::uint32_t fileSize = loadLE32(bytes + 12);
  if (fileSize != length) {
    why = "its header gives the file " + bytesText(fileSize) + ", it holds " + std::to_string(length);
    return false;
  }
  if (fullSize < kHeaderBytes) {
    why = "its header gives " + bytesText(fullSize) + " with the pixel data, fewer than the header's own " +
          std::to_string(kHeaderBytes);
    return false;
  }
  h.unpacked = fullSize - kHeaderBytes;
  h.stored = fileSize - kHeaderBytes;
  h.width = loadLE16(bytes + 16);
  h.height = loadLE16(bytes + 18);
  if (!ImageSizeAllowed(h.width, h.height, "UDI")) {
    why.clear();  // traced with the size
    return false;
  }
  // No pixel format needs more than 4 bytes a pixel and a 256-entry palette
  // of 4-byte entries: a larger claim is a damaged header.
  const std::uint64_t most = PixelDataBytes(h.width, h.height, 32, 0) + 1024;
  if (h.unpacked > most) {
    why = "its header gives " + bytesText(h.unpacked) + " of pixel data, more than a " + std::to_string(h.width) +
          " x " + std::to_string(h.height) + " image holds (" + std::to_string(most) + ")";
    return false;
  }
  h.compression = bytes[20];
  if (h.compression == 0 && h.stored != h.unpacked) {
    why = "its header gives " + bytesText(h.unpacked) + " of pixel data, the file stores " + std::to_string(h.stored);
    return false;
  }
  if (h.compression == 1 && h.unpacked > (std::uint64_t)h.stored * kMaxInflateRatio + 64) {
    why = "its header gives " + bytesText(h.unpacked) + " of pixel data, more than " + bytesText(h.stored) +
          " of compressed data can hold";
    return false;
  }
  if (h.compression > 1) {  // an unknown compression is a damaged file, not an empty image
    why = "compression " + std::to_string(h.compression) + " (0 stored, 1 zlib)";
    return false;
  }
  return true;
}

// Gives `image` the checked header's size and formats and the pixel data.
void take(UserDefineImage* image, const unsigned char* header, const Header& h, unsigned char* data) {
  image->Clear();
  image->width = (std::uint16_t)h.width;
  image->height = (std::uint16_t)h.height;
  std::memcpy(image->info, header + 24, sizeof(image->info));
  image->data = data;
  image->dataSize = h.unpacked;
  image->flag = 0;
}

// A new buffer for a checked header's pixel data; null with the reason.
unsigned char* allocData(const Header& h, std::string& why) {
  unsigned char* data = (unsigned char*)RH_ALLOC(h.unpacked ? h.unpacked : 1);
  if (!data) why = "no memory for its " + bytesText(h.unpacked) + " of pixel data";
  return data;
}

// Decompresses the stored pixel data of a checked header into a new buffer;
// null with the reason when the data does not inflate to the size the
// header gives.
unsigned char* inflateData(const Header& h, const unsigned char* stored, std::string& why) {
  unsigned char* data = allocData(h, why);
  if (!data) return nullptr;
  uLongf produced = h.unpacked;
  int rc = uncompress(data, &produced, stored, h.stored);
  if (rc != Z_OK || produced != h.unpacked) {
    RH_MemFree(data);
    why = "its compressed data does not inflate to the " + bytesText(h.unpacked) + " its header gives";
    return nullptr;
  }
  return data;
}

// Checks a whole file image and decompresses its pixel data into `image`;
// false with the reason.
bool decode(const unsigned char* bytes, std::uint64_t length, UserDefineImage* image, std::string& why) {
  Header h;
  if (!readHeader(bytes, length, h, why)) return false;
  unsigned char* data = nullptr;
  if (h.compression == 0) {
    data = allocData(h, why);
    if (data) std::memcpy(data, bytes + kHeaderBytes, h.unpacked);
  } else {
    data = inflateData(h, bytes + kHeaderBytes, why);
  }
  if (!data) return false;
  take(image, bytes, h, data);
  return true;
}

// Why a loaded image's data cannot give the `bytes` its shape and format
// need; empty when it can.
std::string shortOfData(const UserDefineImage& image, std::uint64_t bytes) {
  if (bytes == 0)
    return "no pixel data (" + std::to_string(image.dataSize) + " bytes held, " + std::to_string(image.bitsPerPixel()) +
           " bits a pixel)";
  if (bytes <= image.dataSize) return std::string();
  return "its pixel data holds " + bytesText(image.dataSize) + ", a " + std::to_string(image.width) + " x " +
         std::to_string(image.height) + " image of " + std::to_string(image.bitsPerPixel()) + " bits (palette kind " +
         std::to_string(image.paletteKind()) + ") needs " + std::to_string(bytes);
}

// Fills `out` from a loaded image with the first `bytes` bytes of its data:
// all of it is handed over, a part copied.
int fill(UserDefineImage& image, std::uint64_t bytes, BMPData* out) {
  if (bytes == 0 || bytes > image.dataSize) return IMG_ERR_DECODE;
  unsigned char* pixels = nullptr;
  if (bytes == image.dataSize) {
    pixels = image.data;
    image.data = nullptr;
    image.dataSize = 0;
  } else {
    pixels = (unsigned char*)RH_ALLOC((unsigned)bytes);
    if (!pixels) return IMG_ERR_DECODE;
    std::memcpy(pixels, image.data, (std::size_t)bytes);
  }
  if (out->pixels) RH_MemFree(out->pixels);
  out->pixels = pixels;
  out->pixelBytes = (std::uint32_t)bytes;
  out->width = image.width;
  out->height = image.height;
  out->bitsPerPixel = image.bitsPerPixel();
  out->formatCode = image.formatCode();
  out->paletteKind = image.paletteKind();
  return IMG_OK;
}

}  // namespace

std::uint64_t PixelDataBytes(unsigned width, unsigned height, unsigned bits, unsigned paletteKind) {
  std::uint64_t pixels = (std::uint64_t)width * height;
  // Two 4-bit indices a byte; an odd count leaves half of the last byte unused.
  if (paletteKind == 1) return (bits / 8) * 16ull + (pixels + 1) / 2;
  if (paletteKind == 2) return (bits / 8) * 256ull + pixels;
  return bits * pixels / 8;
}

UserDefineImage::~UserDefineImage() { Clear(); }

void UserDefineImage::Clear() {
  if (data) RH_MemFree(data);
  data = nullptr;
  dataSize = 0;
}

bool UserDefineImage::Load(const char* path) {
  if (!path || std::strlen(path) > 511) return false;
  File file;
  if (!file.open(path, "rb")) return false;
  long length = file.getFileSize();
  if (length <= 3) {
    refuse(path, bytesText(length < 0 ? 0 : (std::uint64_t)length) + ", shorter than its header of " +
                     std::to_string(kHeaderBytes));
    return false;
  }
  Clear();
  // The header first, checked before any memory is taken for the rest; then
  // the header and the rest with one read: raw pixel data straight into the
  // buffer the image keeps, compressed data into one it is inflated from.
  // The rest is what the checked header says the file stores (its sizes
  // agree with the file's length, which the door found).
  unsigned char header[kHeaderBytes];
  Header h;
  // A file shorter than a header is named as such by the header's check.
  const std::size_t headerBytes = std::min<std::size_t>((std::size_t)length, kHeaderBytes);
  std::string why = "it cannot be read";
  if (!file.readHead(header, headerBytes) || !readHeader(header, (std::uint64_t)length, h, why)) {
    refuse(path, why);
    return false;
  }
  const std::size_t restBytes = h.stored;
  unsigned char* rest = restBytes ? (unsigned char*)RH_ALLOC((unsigned)restBytes) : nullptr;
  if (restBytes && !rest) why = "no memory for its " + bytesText(restBytes);
  if ((restBytes && !rest) || !file.read(header, headerBytes, rest, restBytes)) {
    if (rest) RH_MemFree(rest);
    refuse(path, why);
    return false;
  }
  // The header's check has matched its sizes with the file's: raw data is
  // the rest whole, compressed data the rest to inflate.
  unsigned char* data = nullptr;
  if (h.compression == 0) {
    data = rest ? rest : allocData(h, why);
  } else {
    data = inflateData(h, rest ? rest : header, why);
    if (rest) RH_MemFree(rest);
  }
  if (!data) {
    refuse(path, why);
    return false;
  }
  take(this, header, h, data);
  return true;
}

}  // namespace UDImage

int LoadUDIFile(const char* path, BMPData* out) {
  if (!out) return IMG_ERR_ARGUMENT;
  UDImage::UserDefineImage image;
  if (!image.Load(path)) return IMG_ERR_DECODE;
  const std::uint64_t bytes =
      UDImage::PixelDataBytes(image.width, image.height, image.bitsPerPixel(), image.paletteKind());
  UDImage::refuse(path, UDImage::shortOfData(image, bytes));
  return UDImage::fill(image, bytes, out);
}

int LoadUDIFromMemory(const void* data, unsigned size, BMPData* out) {
  if (!data || !out) return IMG_ERR_ARGUMENT;
  const unsigned char* bytes = (const unsigned char*)data;
  // The block may hold more than the file: take the length its header gives.
  if (size < 16) {
    UDImage::refuse(nullptr, UDImage::bytesText(size) + ", shorter than its header");
    return IMG_ERR_DECODE;
  }
  std::uint32_t fileSize = loadLE32(bytes + 12);
  if (fileSize > size) {
    UDImage::refuse(nullptr, "its header gives the file " + UDImage::bytesText(fileSize) + ", the block holds " +
                                 std::to_string(size));
    return IMG_ERR_DECODE;
  }
  UDImage::UserDefineImage image;
  std::string damaged;
  if (!UDImage::decode(bytes, fileSize, &image, damaged)) {
    UDImage::refuse(nullptr, damaged);
    return IMG_ERR_DECODE;
  }
  const std::uint64_t needed =
      UDImage::PixelDataBytes(image.width, image.height, image.bitsPerPixel(), image.paletteKind());
  // All the data is handed over: at least what the shape and format need.
  const std::string why = UDImage::shortOfData(image, std::max<std::uint64_t>(needed, image.dataSize ? 1 : 0));
  if (!why.empty()) {
    UDImage::refuse(nullptr, why);
    return IMG_ERR_DECODE;
  }
  return UDImage::fill(image, image.dataSize, out);
}
