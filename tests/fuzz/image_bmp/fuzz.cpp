// BMP files: the file reader, then the conversion of the depth it read.
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/Image.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BMPFile file;
  // Zeroed because UnloadBMPFile below runs even after a refused load, and must not meet
  // indeterminate fields.
  std::memset(&file, 0, sizeof(file));
  if (LoadBMPFromMemory(data, (unsigned)size, &file) == IMG_OK) {
    BMPData out;
    int rc;
    switch (file.infoHeader.bitsPerPixel) {
      case 32: rc = LoadBMPDataBit32(&file, &out); break;
      case 24: rc = LoadBMPDataBit24(&file, &out); break;
      case 16: rc = LoadBMPDataBit16_To_24(&file, &out); break;
      // Takes 8 bits and any other depth the reader let through.
      default: rc = LoadBMPDataBit8_To_24(&file, &out); break;
    }
    // The cast comes first so the product is formed in size_t; 10 by 4 at 24 bits gives 120 bytes.
    if (rc == IMG_OK) sbfuzz::touch(out.pixels, (std::size_t)out.width * out.height * out.bitsPerPixel / 8);
    out.Clear();
  }
  UnloadBMPFile(&file);
  return 0;
}
