// Tiled texture map files: read, then image names looked up (the banks they
// name do not exist, so each lookup fails cleanly).
#include "FuzzSupport.h"
#include "GERender/TilingTexture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TilingTexture::TilingMapFile map;
  if (!map.OpenFromMemory(data, size)) return 0;
  std::string key;
  for (const char* name : {"pictures/a.png", "../x/y.png", "a", ""}) {
    map.keyOf(name, key);
    map.Find(name);
  }
  map.CloseFile();
  return 0;
}
