// Texture loads from files of every image format with the decoded-image
// cache on: the first byte picks the extension, the rest is the file. A
// loaded texture is evicted and brought back from the cache, and its hit
// mask is read.
#include "FuzzSupport.h"
#include "RenderGL.h"
#include "GERender/GLTexture.h"
#include "GERender/ImageDataCache.h"
#include "GERender/TextureManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  sbfuzz::ensureGL();
  static const char* const kNames[5] = {"t.udi", "t.tga", "t.bmp", "t.png", "t.jpg"};
  Imgc_SetEnable(true);
  Imgc_Clear();  // every input reuses the file name: nothing cached may outlive it
  std::string path = sbfuzz::writeFile(data + 1, size - 1, kNames[data[0] % 5]);
  GLTextureManager2* manager = gxGetTextureManager2();
  if (GLTexture* t = manager->LoadTexture(path.c_str(), (data[0] & 0x80) != 0)) {
    t->UnloadContent();
    t->GetID();
    t->GetAlphaMaskValue(t->width() / 2, t->height() / 2);
    manager->ReleaseTexture(t);
  }
  Imgc_Clear();
  return 0;
}
