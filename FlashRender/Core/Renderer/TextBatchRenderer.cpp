/*
 * Passes text to the buffered text functions, with each text's matrix converted from floats to the
 * fixed-point form they take.
 */
#include "FlashRender/Core/Renderer/TextBatchRenderer.h"

#include "FlashRender/Core/Types/FlashMatrix.h"
#include "FlashRender/Core/FlashTrace.h"

void TextBatchRenderer::Begin() { FTF_Begin(); }

void TextBatchRenderer::Flush() { FTF_Flush(); }

FTMatrix TextBatchRenderer::ToFixedMatrix(const FlashMatrix& m) {
  FTMatrix f;
  // All 16 cells are cleared first, since only seven are set below.
  for (int i = 0; i < 16; ++i) f[i] = Fixed::fromRaw(0);
  // With 12 fraction bits, a scale of 1.5 becomes the raw value 6144 (1.5 * 4096).
  f[0] = Fixed::fromFloat(m.a);
  f[1] = Fixed::fromFloat(m.b);
  f[4] = Fixed::fromFloat(m.c);
  f[5] = Fixed::fromFloat(m.d);
  f[12] = Fixed::fromFloat(m.tx);
  f[13] = Fixed::fromFloat(m.ty);
  f[15] = Fixed::fromRaw(Fixed::kOne);
  return f;
}

void TextBatchRenderer::AddText(_FTFont* font, const wchar_t* text, int x, int y, FTVector4* colour, int width,
                                int height, unsigned flags, const FlashMatrix& m) {
  if (!font || !text) {
    FLASH_TRACE("FlashRender/TextBatchRenderer", "text dropped: no %s", font ? "text" : "font");
    return;
  }
  FTMatrix fixedMatrix = ToFixedMatrix(m);
  FTF_BufferedDrawText(font, text, x, y, colour, width, height, flags, &fixedMatrix);
}
