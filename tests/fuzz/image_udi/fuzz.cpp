// The engine's .udi files: the memory reader and the file reader (which
// sizes the data it keeps differently).
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BMPData out;
  if (LoadUDIFromMemory(data, (unsigned)size, &out) == IMG_OK) sbfuzz::touch(out.pixels, out.pixelBytes);
  out.Clear();
  std::string path = sbfuzz::writeFile(data, size, "image.udi");
  if (LoadUDIFile(path.c_str(), &out) == IMG_OK) sbfuzz::touch(out.pixels, out.pixelBytes);
  out.Clear();
  return 0;
}
