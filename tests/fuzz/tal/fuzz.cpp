// Sprite layer files (".tal"): read into the first and the last layer, then
// every sprite's tiles read.
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/AnimatedSpriteManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  anim2d::AnimatedSpriteData* sprite = new anim2d::AnimatedSpriteData("fuzz");
  for (unsigned layer : {0u, 9u}) {
    if (!sprite->readLayer(layer, data, size)) continue;
    const std::uint32_t count = sprite->layerHeader(layer).spriteCount;
    for (std::uint32_t i = 0; i <= count; ++i) {
      anim2d::SpriteInfo* s = sprite->GetSpriteInfo((anim2d::eImageLayerDefine)layer, (int)i);
      if (s) sbfuzz::touch(s->tiles, sizeof(*s->tiles) * s->tileCount);
    }
  }
  delete sprite;
  return 0;
}
