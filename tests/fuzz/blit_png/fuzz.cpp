// A picture a small application (the launcher) decodes from the title folder
// and draws into a display surface.
#include "FuzzSupport.h"
#include "deviceplatform/Display.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sbfuzz::writeFile(data, size, "picture.png");
  CBlitBuffer picture;
  if (!picture.createFromPng(path)) return 0;
  // What decoded must be drawable: blit it whole into a small surface.
  Orvane::Tessel::CDisplayHub display;
  Orvane::Tessel::tDisplayHandle h = display.CreateHandle(64, 64, Orvane::Tessel::kPixelFormatARGB8888, nullptr);
  CBlitBuffer screen;
  if (h && screen.setFromDisplayHandle(h)) {
    screen.blitFromBuffer(picture, Orvane::Tessel::tRect{0, 64, 0, 64}, -3, -5, true);
    display.DestroyHandle(h, 0);
  }
  return 0;
}
