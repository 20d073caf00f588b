#include "GERender/UserDefineImage.h"

#include "GEBase/File.h"
#include "GERender/ByteReader.h"
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"

#include <zlib.h>

#include <cstring>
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

// Checks the header (the first kHeaderBytes bytes) of a file of `length` bytes.
bool readHeader(const unsigned char* bytes, std::uint64_t length, Header& h) {
  if (length < kHeaderBytes) return false;
  if (std::memcmp(bytes, HEADER_TAG, 4) != 0) return false;
  std::uint32_t fullSize = loadLE32(bytes + 8);
  std::uint32_t fileSize = loadLE32(bytes + 12);
  if (fileSize != length || fullSize < kHeaderBytes) return false;
  h.unpacked = fullSize - kHeaderBytes;
  h.stored = fileSize - kHeaderBytes;
  h.width = loadLE16(bytes + 16);
  h.height = loadLE16(bytes + 18);
  if (!ImageSizeAllowed(h.width, h.height, "UDI")) return false;
  // No pixel format needs more than 4 bytes a pixel and a 256-entry palette
  // of 4-byte entries: a larger claim is a damaged header.
  if (h.unpacked > PixelDataBytes(h.width, h.height, 32, 0) + 1024) return false;
  h.compression = bytes[20];
  if (h.compression == 0) return h.stored == h.unpacked;
  if (h.compression == 1) return h.unpacked <= (std::uint64_t)h.stored * kMaxInflateRatio + 64;
  return false;  // an unknown compression is a damaged file, not an empty image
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

// Decompresses the stored pixel data of a checked header into a new buffer;
// null when the data does not inflate to the size the header gives.
unsigned char* inflateData(const Header& h, const unsigned char* stored) {
  unsigned char* data = (unsigned char*)RH_ALLOC(h.unpacked ? h.unpacked : 1);
  if (!data) return nullptr;
  uLongf produced = h.unpacked;
  int rc = uncompress(data, &produced, stored, h.stored);
  if (rc != Z_OK || produced != h.unpacked) {
    RH_MemFree(data);
    return nullptr;
  }
  return data;
}

// Checks a whole file image and decompresses its pixel data into `image`.
bool decode(const unsigned char* bytes, std::uint64_t length, UserDefineImage* image) {
  Header h;
  if (!readHeader(bytes, length, h)) return false;
  unsigned char* data = nullptr;
  if (h.compression == 0) {
    data = (unsigned char*)RH_ALLOC(h.unpacked ? h.unpacked : 1);
    if (data) std::memcpy(data, bytes + kHeaderBytes, h.unpacked);
  } else {
    data = inflateData(h, bytes + kHeaderBytes);
  }
  if (!data) return false;
  take(image, bytes, h, data);
  return true;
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
  if (length <= 3) return false;
  Clear();
  // The header first: raw pixel data is then read straight into the image's
  // buffer, compressed data into a buffer of the size the header gives.
  unsigned char header[kHeaderBytes];
  Header h;
  if (file.read(header, 1, kHeaderBytes) != kHeaderBytes || !readHeader(header, (std::uint64_t)length, h))
    return false;
  unsigned char* data = nullptr;
  if (h.compression == 0) {
    data = (unsigned char*)RH_ALLOC(h.unpacked ? h.unpacked : 1);
    if (data && file.read(data, 1, h.unpacked) != h.unpacked) {
      RH_MemFree(data);
      data = nullptr;
    }
  } else {
    std::vector<unsigned char> stored(h.stored);
    if (file.read(stored.data(), 1, h.stored) == h.stored) data = inflateData(h, stored.data());
  }
  if (!data) return false;
  take(this, header, h, data);
  return true;
}

}  // namespace UDImage

int LoadUDIFile(const char* path, BMPData* out) {
  if (!out) return IMG_ERR_ARGUMENT;
  UDImage::UserDefineImage image;
  if (!image.Load(path)) return IMG_ERR_DECODE;
  return UDImage::fill(image, UDImage::PixelDataBytes(image.width, image.height, image.bitsPerPixel(), image.paletteKind()),
                       out);
}

int LoadUDIFromMemory(const void* data, unsigned size, BMPData* out) {
  if (!data || !out) return IMG_ERR_ARGUMENT;
  const unsigned char* bytes = (const unsigned char*)data;
  // The block may hold more than the file: take the length its header gives.
  if (size < 16) return IMG_ERR_DECODE;
  std::uint32_t fileSize = loadLE32(bytes + 12);
  if (fileSize > size) return IMG_ERR_DECODE;
  UDImage::UserDefineImage image;
  if (!UDImage::decode(bytes, fileSize, &image)) return IMG_ERR_DECODE;
  if (UDImage::PixelDataBytes(image.width, image.height, image.bitsPerPixel(), image.paletteKind()) > image.dataSize)
    return IMG_ERR_DECODE;
  return UDImage::fill(image, image.dataSize, out);
}
