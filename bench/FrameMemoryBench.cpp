// Resident memory of a headless title over many frames: each frame clears,
// draws a shadowed paragraph and a few hundred triangles, and presents with the display configuration's
// swap, as the runner does. Prints the resident size after 100 and after 1200
// frames; frames the rasterizer still holds show as growth between the two.
#include "GERender/FTFont.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return (double)resident * (double)sysconf(_SC_PAGESIZE) / 1048576.0;
}

// A few hundred overlapping coloured triangles from client-side arrays, as
// the primitive and sprite drawing of a scene sends them.
void drawShapes(int frame) {
  static float xy[2 * 3 * 400];
  static unsigned char rgba[4 * 3 * 400];
  for (int i = 0; i < 3 * 400; ++i) {
    xy[2 * i] = (float)((i * 37 + frame * 3) % 480);
    xy[2 * i + 1] = (float)((i * 53 + frame) % 272);
    for (int k = 0; k < 4; ++k) rgba[4 * i + k] = (unsigned char)(i * (k + 1) + frame);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, 480, 272, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, xy);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba);
  glDrawArrays(GL_TRIANGLES, 0, 3 * 400);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void BM_ResidentMemoryOverFrames(benchmark::State& state) {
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
  c.antialias = 1;
  c.preRender = 1;
  c.lastChar = 255;
  _FTFont* font = FTF_CreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &c);
  if (!font) {
    state.SkipWithError("font missing");
    return;
  }
  std::wstring text;
  while (text.size() < 300) text += L"The fox put the blue stone on her shelf. ";
  FTVector4 colours[2] = {{Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(4096)},
                          {Fixed::fromRaw(4096), Fixed::fromRaw(4096), Fixed::fromRaw(0), Fixed::fromRaw(4096)}};
  double after100 = 0, after1200 = 0;
  for (auto _ : state) {
    for (int frame = 1; frame <= 1200; ++frame) {
      glClearColor((float)(frame % 7) / 7.0f, 0.3f, 0.5f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      FTF_Begin();
      FTF_BufferedDrawText(font, text.c_str(), 10, 10 + frame % 20, colours, 460, 250, FTF_SHADOW, nullptr);
      FTF_Flush();
      drawShapes(frame);
      context->SwapBuffers();
      if (frame == 100) after100 = residentMegabytes();
    }
    after1200 = residentMegabytes();
  }
  state.counters["rss_MB_after_100"] = after100;
  state.counters["rss_MB_after_1200"] = after1200;
  state.counters["growth_percent"] = after100 > 0 ? 100.0 * (after1200 - after100) / after100 : 0;
  std::printf("resident after 100 frames: %.1f MB, after 1200 frames: %.1f MB (%+.1f%%)\n", after100, after1200,
              after100 > 0 ? 100.0 * (after1200 - after100) / after100 : 0.0);
  FTF_DestroyFont(font);
  FTF_Uninitialize();
}
BENCHMARK(BM_ResidentMemoryOverFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
