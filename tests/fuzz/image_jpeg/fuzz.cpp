// JPEG files through libjpeg.
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BMPData out;
  // Size and pixels are used only after IMG_OK, while Clear runs either way, so it also meets what
  // a refused load left in out.
  if (LoadJPGFromMemory(data, (unsigned)size, &out) == IMG_OK)
    sbfuzz::touch(out.pixels, (std::size_t)out.width * out.height * out.bitsPerPixel / 8);
  out.Clear();
  return 0;
}
