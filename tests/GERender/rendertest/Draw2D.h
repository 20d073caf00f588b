#pragma once
// Drawing helpers of the render tests: a screen-pixel 2D projection and
// textured quads through the quad batcher.
#include <cstdint>

class GLTexture;

namespace sbtest {

// Orthographic projection with (0, 0) at the top-left corner, y down,
// texturing and alpha blending on.
void set2D();
// One quad of the whole texture over (left, top)-(right, bottom), written
// into the open batch after selecting the texture's slot.
void addQuad(GLTexture* texture, int left, int top, int right, int bottom,
             std::uint32_t rgba = 0xFFFFFFFFu);
// begin(flags), one quad, end().
void drawTexture(GLTexture* texture, int left, int top, int right, int bottom, unsigned flags = 3);

}  // namespace sbtest
