// Sprite animation sets (".anim"): read, then every animation's key frames
// looked up at several times, the boxes and the layer names read.
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/AnimatedSpriteManager.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  anim2d::AnimationSet set;
  if (!set.LoadFromMemory(data, size)) return 0;
  for (unsigned a = 0; a <= set.animationCount(); ++a)
    for (float t : {-1.0f, 0.0f, 0.25f, 1.0f, 1e9f}) {
      if (const anim2d::KeyFrame* k = set.GetKeyframe(a, t)) sbfuzz::touch(k, sizeof(*k));
    }
  for (unsigned b = 0; b <= set.boxCount(); ++b) sbfuzz::touch(&set.GetBoxData(b), sizeof(anim2d::Box));
  for (unsigned d = 0; d < 11; ++d) sbfuzz::touch(set.layerName(d), std::strlen(set.layerName(d)));
  return 0;
}
