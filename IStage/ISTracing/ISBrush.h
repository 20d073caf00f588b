#pragma once
// The tracing ink: a screen-sized canvas into which a brush picture is
// stamped, uploaded to its texture only when it changed, and drawn over the
// scene as one quad, with an optional fade-out that advances with the frame
// time. Where a paint mask is set, ink lands only inside it.
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/Drawing/PixelBuffer.h"
#include "GEBase/Math/tMath.h"

#include <cstdint>
#include <string>

namespace Misc {

class Brush {
public:
  using Point = tMath::tVector<float, 2>;

  Brush() : Brush(32) {}
  explicit Brush(unsigned size);
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  // Loads the brush picture from name + ".udi", ".png", ".bmp" or ".jpg",
  // the first that decodes; false (picture unchanged) when none does.
  bool setTexture(const std::string& name);
  // One stamp of size x size centred on p.
  void DrawAt(const Point& p);
  // Stamps every 5 pixels (1 for brushes of 5 or less) from the last stamp
  // towards p, stopping short of it; a jump longer than five stamps draws
  // nothing.
  void Drawto(const Point& p);
  void vanish();
  // Advances a fade by the elapsed milliseconds and draws the ink.
  void render(int elapsedMs);
  void FadeOutWithDuration(int ms);
  void EndFadeOut();

  float GetSize() const { return m_size; }
  void SetSize(float size);
  float GetAlpha() const { return m_alpha; }
  void SetAlpha(float a) { m_alpha = a; }
  bool IsFading() const { return m_fading; }
  const Point& GetLastPoint() const { return m_last; }
  bool IsDirty() const { return m_canvas.IsDirty(); }
  const PixelBuffer* GetCanvas() const { return m_canvas.GetPixelBuffer(); }
  // Paintable only where the source's alpha passes the canvas threshold,
  // the source placed at (x, y); ClearInkMask makes everything paintable.
  // Asking again for the mask that is set changes nothing and costs nothing;
  // ForgetInkMask says the source's pixels changed, so the next request
  // builds the mask again.
  void SetInkMask(int x, int y, const std::uint32_t* source, int width, int height);
  void ClearInkMask();
  void ForgetInkMask() { m_mask = InkMask{}; }

private:
  // The picture scaled to size x size, made again when either changes.
  void rebuildStamp();

  DrawingBrush m_picture;
  PixelBuffer m_stamp{0, 0};
  float m_size = 32.0f;
  bool m_fading = false;
  int m_fadeDuration = 0;
  int m_fadeElapsed = 0;
  float m_alpha = 1.0f;
  DrawingNode m_canvas;
  Point m_last{0.0f, 0.0f};
  // The mask the canvas holds: none known, everything paintable, or a
  // source at a place.
  struct InkMask {
    enum Kind { kUnknown, kCleared, kSource } kind = kUnknown;
    int x = 0, y = 0, width = 0, height = 0;
    const std::uint32_t* source = nullptr;
  } m_mask;
};

}  // namespace Misc
