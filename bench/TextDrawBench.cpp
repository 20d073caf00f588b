// Draws a 300-character paragraph each frame on the headless context and
// counts the glyphs FreeType renders and the batcher's draw calls.
#include "GERender/FTFont.h"
#include "GERender/Render2D.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

std::wstring paragraph() {
  std::wstring text =
      L"Once upon a time a small fox found a shiny blue stone by the river. "
      L"She carried it home, past the old oak, the sleepy owl and the busy ants. "
      L"Ça alors! said the heron; Ωmega, said the owl. The fox just smiled, "
      L"put the stone on her shelf and watched it glow all night long under the moon. ";
  while (text.size() < 300) text += L"la ";
  return text.substr(0, 300);
}

void BM_DrawParagraph(benchmark::State& state) {
  static Orvane::Tessel::TesselOpenGLConfig* context = new Orvane::Tessel::TesselOpenGLConfig();
  if (!context->IsValid()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  context->MakeCurrent();
  FTF_Initialize(nullptr);
  FTFGenConfig c;
  FTF_InitConfig(&c);
  c.resolution = 96;
  c.pointSize = 12;
  c.lineSpacing = -2;
  c.antialias = 1;
  c.preRender = 1;
  c.lastChar = 255;
  _FTFont* font = FTF_CreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &c);
  if (!font) {
    state.SkipWithError("font missing");
    return;
  }
  const std::wstring text = paragraph();
  FTVector4 colours[2] = {{Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(4096)},
                          {Fixed::fromRaw(4096), Fixed::fromRaw(4096), Fixed::fromRaw(0), Fixed::fromRaw(4096)}};
  auto frame = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    FTF_Begin();
    FTF_BufferedDrawText(font, text.c_str(), 10, 10, colours, 460, 250, 0x1, nullptr);
    FTF_Flush();
    glFinish();
  };
  frame();  // the first frame renders the glyphs outside the pre-rendered page
  const std::uint64_t glyphs = FTF_Internal::_glyphRenderCount;
  const std::uint64_t calls = Render2D::instance().drawCallCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["glyph_renders_after_first_frame"] = (double)(FTF_Internal::_glyphRenderCount - glyphs);
  state.counters["draw_calls_per_frame"] = frames ? (double)(Render2D::instance().drawCallCount() - calls) / frames : 0;
  FTF_DestroyFont(font);
  FTF_Uninitialize();
}
BENCHMARK(BM_DrawParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
