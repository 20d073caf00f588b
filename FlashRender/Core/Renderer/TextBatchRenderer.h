#pragma once
// Text through the render layer's batched text pass: Begin opens the pass,
// Flush draws every glyph queued in it and closes it.
#include "FlashRender/Core/Renderer/BatchRenderer.h"
#include "GERender/FTFont.h"

class FlashMatrix;

class TextBatchRenderer : public BatchRenderer {
public:
  void Begin() override;
  void Flush() override;
  // Lays the text out in the box at (x, y) and queues its glyphs, placed by
  // the matrix; nothing for a null font or text.
  void AddText(_FTFont* font, const wchar_t* text, int x, int y, FTVector4* colour, int width, int height,
               unsigned flags, const FlashMatrix& m);
  // The matrix as the text engine takes it: 20.12 fixed point, rows
  // (a, b, 0, 0), (c, d, 0, 0), (0, 0, 0, 0), (tx, ty, 0, 1).
  static FTMatrix ToFixedMatrix(const FlashMatrix& m);
};
