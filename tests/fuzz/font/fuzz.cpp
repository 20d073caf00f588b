// Font files through the text engine: FreeType opens the bytes as a face,
// the engine pre-renders its page and draws a line whose other characters
// go through the glyph cache.
#include "FuzzSupport.h"
#include "RenderGL.h"
#include "GERender/FTFont.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::ensureGL();
  static const bool started = FTF_Initialize(nullptr) != 0;
  if (!started) return 0;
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
  if (_FTFont* font = FTF_CreateFont(path.c_str(), &config)) {
    FTVector4 colours[2] = {};
    FTF_DrawText(font, L"Ab \u00e9\u00df\u4e2d\u0416\t!", 4, 4, colours, 400, 60, 0, nullptr);
    FTF_GetStringWidth(font, L"\u0100\u0101 wide");
    FTF_DestroyFont(font);
  }
  return 0;
}
