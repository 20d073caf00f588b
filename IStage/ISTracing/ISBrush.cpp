/*
 * Ink is laid by copying a ready-scaled stamp onto the canvas, and render draws that canvas with
 * the current alpha. Changing the picture or the size remakes the stamp. Single stamps and drags
 * share the last stamped point, so a drag continues from where the ink last landed. The fade and
 * the recorded mask are state kept between frames: ending a fade erases the ink but leaves the
 * mask alone.
 */
#include "IStage/ISTracing/ISBrush.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "GEBase/CheckedNumber.h"
#include "GERender/RenderHeader.h"

#include <cfloat>
#include <cmath>

namespace Misc {

Brush::Brush(unsigned size) : m_size((float)size) {
  // The canvas covers the screen; its texture is its own.
  m_canvas.SetSize(GScreenWidth, GScreenHeight);
}

Brush::~Brush() { vanish(); }

bool Brush::setTexture(const std::string& name) {
  for (const char* extension : {".udi", ".png", ".bmp", ".jpg"}) {
    DrawingBrush picture;
    if (!picture.SetTexture((name + extension).c_str())) continue;
    m_picture = picture;
    rebuildStamp();
    return true;
  }
  return false;
}

void Brush::SetSize(float size) {
  m_size = size;
  rebuildStamp();
}

void Brush::rebuildStamp() {
  int edge = 0;  // a size that is not 1 to the canvas limit gives no stamp
  ge::ToIntChecked(m_size, 1, PixelBuffer::kMaxSide, edge);
  m_stamp = PixelBuffer(edge, edge);
  if (edge == 0 || !m_picture.GetBuffer()) return;
  m_stamp.Draw(0, 0, edge, edge, m_picture.GetBuffer(), 0, 0, m_picture.GetWidth(), m_picture.GetHeight(),
               m_picture.GetWidth(), m_picture.GetWidth() * m_picture.GetHeight());
}

void Brush::DrawAt(const Point& p) {
  m_last = p;
  // The bounds keep the conversions to int below in range. A point refused here has still become
  // m_last.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f) return;
  const int edge = m_stamp.GetWidth();
  const float half = m_size * 0.5f;
  // Marks the canvas changed even with no picture, as any stamp does.
  m_canvas.Draw((int)(p.x - half), (int)(p.y - half), m_stamp.GetBuffer(), edge, edge);
}

void Brush::Drawto(const Point& p) {
  if (std::fabs(p.x - m_last.x) <= FLT_EPSILON && std::fabs(p.y - m_last.y) <= FLT_EPSILON) return;
  const float dx = p.x - m_last.x, dy = p.y - m_last.y;
  float length = (float)std::sqrt((double)dx * dx + (double)dy * dy);
  if (!std::isfinite(length) || length > m_size * 5.0f) return;
  const float ux = dx / length, uy = dy / length;
  const float step = m_size > 5.0f ? 5.0f : 1.0f;
  // DrawAt moves m_last along, so the remainder carries over to the next call: with size 32, going
  // from x 0 to x 12 stamps at 5 and 10, and the next call measures from 10.
  while (length > step) {
    DrawAt(Point{m_last.x + ux * step, m_last.y + uy * step});
    length -= step;
  }
}

void Brush::vanish() { m_canvas.Clear(); }

void Brush::render(int elapsedMs) {
  float a = m_alpha;
  if (m_fading && elapsedMs != 0) {
    m_fadeElapsed += elapsedMs;
    // The fade falls linearly from 1 whatever m_alpha is: 400 ms into 1000 gives 0.6. Below 0.1
    // the ink is erased, so a fade of 1000 ms ends at about 900.
    a = m_fadeDuration > 0 ? 1.0f - (float)m_fadeElapsed / (float)m_fadeDuration : 0.0f;
    if (a <= 0.0f) {
      vanish();
      EndFadeOut();
      return;
    }
  }
  if (a < 0.1f) {
    vanish();
    EndFadeOut();
    return;
  }
  // Screen pixels: no scene camera applies to the ink.
  FlashRenderer& renderer = FlashRenderer::instance();
  FlashScene* scene = renderer.GetCurrentScene();
  renderer.SetCurrentScene(nullptr);
  renderer.SetMatrix(FlashMatrix());
  renderer.SetCurrentScene(scene);
  renderer.SetBlendFactor(FlashColor(a, a, a, a));
  m_canvas.PerformDraw();
}

void Brush::FadeOutWithDuration(int ms) {
  // The elapsed time is reset in EndFadeOut, not here, so a call in mid-fade changes only the
  // length.
  m_fading = true;
  m_fadeDuration = ms;
}

void Brush::EndFadeOut() {
  m_fadeElapsed = 0;
  m_fading = false;
}

void Brush::SetInkMask(int x, int y, const std::uint32_t* source, int width, int height) {
  const InkMask wanted{InkMask::kSource, x, y, width, height, source};
  if (m_mask.kind == InkMask::kSource && m_mask.x == x && m_mask.y == y && m_mask.width == width &&
      m_mask.height == height && m_mask.source == source)
    return;
  // The mask is recorded only when a canvas buffer took it; without one the next request tries
  // again.
  if (PixelBuffer* canvas = m_canvas.GetPixelBuffer()) {
    canvas->SetMask(x, y, source, 0, 0, width, height, width);
    m_mask = wanted;
  }
}

void Brush::ClearInkMask() {
  if (m_mask.kind == InkMask::kCleared) return;
  m_canvas.ClearMask();
  m_mask = InkMask{};
  m_mask.kind = InkMask::kCleared;
}

}  // namespace Misc
