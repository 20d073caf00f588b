// Font files through the text engine: FreeType opens the bytes as a face,
// the engine pre-renders its page and draws a line whose other characters
// go through the glyph cache. Each input is a new file at the same path, so
// each must reach FreeType as a new face: the engine is started for each
// input (nothing refused or kept from the last one), and an input of a size
// the engine reads that does not reach FreeType stops the run. At exit the
// number of inputs and of faces made is said.
#include "FuzzSupport.h"
#include "RenderGL.h"
#include "GERender/FTFont.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::uint64_t inputs = 0;
void sayCounts() {
  std::fprintf(stderr, "font: %llu inputs, %llu faces made by FreeType\n", (unsigned long long)inputs,
               (unsigned long long)FTF_Internal::_faceOpenCount);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  std::atexit(sayCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::ensureGL();
  if (!FTF_Initialize(nullptr)) return 0;
  ++inputs;
  std::string path = "./" + sbfuzz::writeFile(data, size, "face.font");
  FTFGenConfig config;
  FTF_InitConfig(&config);
  config.resolution = 72;
  config.pointSize = 16;
  config.antialias = size & 1;
  config.bold = (size >> 1) & 1;
  config.italic = (size >> 2) & 1;
  config.preRender = 1;
  config.firstChar = 0;
  config.lastChar = 127;
  const std::uint64_t faces = FTF_Internal::_faceOpenCount;
  if (_FTFont* font = FTF_CreateFont(path.c_str(), &config)) {
    FTVector4 colours[2] = {};
    FTF_DrawText(font, L"Ab \u00e9\u00df\u4e2d\u0416\t!", 4, 4, colours, 400, 60, 0, nullptr);
    FTF_GetStringWidth(font, L"\u0100\u0101 wide");
    FTF_DestroyFont(font);
  }
  if (size > 0 && FTF_Internal::_faceOpenCount == faces) {
    std::fprintf(stderr, "font: an input of %zu bytes did not reach FreeType\n", size);
    std::abort();
  }
  FTF_Uninitialize();
  return 0;
}
