// A 300-character shadowed paragraph drawn each frame on the headless context.
//
// BM_DrawParagraph: whole frames (clear, draw, flush, finish); counts the
// glyphs FreeType renders and the batcher's draw calls.
// BM_CachedParagraph / BM_DirectQuads: only the submission of the frame's
// glyph quads, once through the text engine (line breaks cached, glyphs on
// their pages) and once handing the same quads straight to the quad batcher,
// each quad as the batcher takes it (swapTexture for its room, then
// writeQuad). The ratio of the two is what the text engine costs on top of
// the batcher. BM_QuadRuns is the floor: one swapTexture per run of quads of
// one texture, then the quads.
//
// Instructions instead of time (the host has no hardware counters):
//   valgrind --tool=callgrind --collect-atstart=no <build>/bench/TextDrawBench --instructions
// prints the instructions of each submission path and their ratio.
#include "GERender/FTFont.h"
#include "GERender/Render2D.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "bench/BenchRatio.h"
#include "bench/CallgrindCount.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// One quad as the batcher holds it.
struct Quad {
  GLTexture* texture;
  std::int32_t xy[8];
  std::int32_t st[8];
  std::uint32_t rgba[4];
};

constexpr unsigned kBatchFlags = Render2D::kPositions | Render2D::kTexCoords | Render2D::kColours;

struct Scene {
  Orvane::Tessel::TesselOpenGLConfig* context = nullptr;
  _FTFont* font = nullptr;
  std::wstring text = paragraph();
  FTVector4 colours[2] = {{Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(4096)},
                          {Fixed::fromRaw(4096), Fixed::fromRaw(4096), Fixed::fromRaw(0), Fixed::fromRaw(4096)}};
  std::vector<Quad> quads;  // what one paragraph submits, slot by slot
  const char* error = nullptr;

  Scene() {
    context = new Orvane::Tessel::TesselOpenGLConfig();
    if (!context->IsValid()) {
      error = "no headless GL context";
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
    font = FTF_CreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &c);
    if (!font) {
      error = "font missing";
      return;
    }
    frame();  // renders the glyphs outside the pre-rendered page, fills the line cache
    FTF_Begin();
    submitText();
    capture();
    FTF_Flush();
  }

  void submitText() { FTF_BufferedDrawText(font, text.c_str(), 10, 10, colours, 460, 250, FTF_SHADOW, nullptr); }

  void submitQuads() {
    Render2D& r2d = Render2D::instance();
    const float scroll = 0.0f;
    for (const Quad& q : quads) {
      r2d.swapTexture(q.texture, 1, scroll, 1);
      r2d.writeQuad(q.xy, q.st, q.rgba);
    }
  }

  void submitRuns() {
    Render2D& r2d = Render2D::instance();
    const float scroll = 0.0f;
    for (std::size_t i = 0; i < quads.size();) {
      std::size_t end = i + 1;
      while (end < quads.size() && quads[end].texture == quads[i].texture) ++end;
      r2d.swapTexture(quads[i].texture, 1, scroll, (unsigned)(end - i));
      for (; i < end; ++i) r2d.writeQuad(quads[i].xy, quads[i].st, quads[i].rgba);
    }
  }

  void frame() {
    glClear(GL_COLOR_BUFFER_BIT);
    FTF_Begin();
    submitText();
    FTF_Flush();
    glFinish();
  }

  void capture() {
    Render2D& r2d = Render2D::instance();
    for (unsigned i = 0; i < Render2D::kSlots; ++i) {
      const Render2D::BatchBuffer& slot = r2d.slot(i);
      if (!slot.used) break;
      for (unsigned k = 0; k < slot.quadCount(); ++k) {
        Quad q;
        q.texture = slot.texture;
        std::memcpy(q.xy, slot.positionBase + 8 * k, sizeof q.xy);
        std::memcpy(q.st, slot.texCoordBase + 8 * k, sizeof q.st);
        std::memcpy(q.rgba, slot.colourBase + 16 * k, sizeof q.rgba);
        quads.push_back(q);
      }
    }
  }
};

Scene& scene() {
  static Scene* s = new Scene();  // the GL context lives to the end of the process
  return *s;
}

void BM_DrawParagraph(benchmark::State& state) {
  Scene& s = scene();
  if (s.error) {
    state.SkipWithError(s.error);
    return;
  }
  const std::uint64_t glyphs = FTF_Internal::_glyphRenderCount;
  const std::uint64_t calls = Render2D::instance().drawCallCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    s.frame();
    ++frames;
  }
  state.counters["glyph_renders"] = (double)(FTF_Internal::_glyphRenderCount - glyphs);
  state.counters["draw_calls_per_frame"] = frames ? (double)(Render2D::instance().drawCallCount() - calls) / frames : 0;
}
BENCHMARK(BM_DrawParagraph)->Unit(benchmark::kMicrosecond);

// Times the submission only; drawing the batch is the same for both paths.
template <class Submit>
void timeSubmission(benchmark::State& state, Submit submit) {
  Scene& s = scene();
  if (s.error) {
    state.SkipWithError(s.error);
    return;
  }
  Render2D& r2d = Render2D::instance();
  for (auto _ : state) {
    r2d.begin(kBatchFlags);
    const auto t0 = std::chrono::steady_clock::now();
    submit(s);
    const auto t1 = std::chrono::steady_clock::now();
    r2d.end();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  glFinish();
  state.counters["quads"] = (double)s.quads.size();
}

void BM_CachedParagraph(benchmark::State& state) {
  timeSubmission(state, [](Scene& s) { s.submitText(); });
}
BENCHMARK(BM_CachedParagraph)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DirectQuads(benchmark::State& state) {
  timeSubmission(state, [](Scene& s) { s.submitQuads(); });
}
BENCHMARK(BM_DirectQuads)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_QuadRuns(benchmark::State& state) {
  timeSubmission(state, [](Scene& s) { s.submitRuns(); });
}
BENCHMARK(BM_QuadRuns)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef SB_HAVE_CALLGRIND
template <class Submit>
void collect(Scene& s, int frames, Submit submit) {
  Render2D& r2d = Render2D::instance();
  for (int i = 0; i < frames; ++i) {
    r2d.begin(kBatchFlags);
    CALLGRIND_TOGGLE_COLLECT;
    submit(s);
    CALLGRIND_TOGGLE_COLLECT;
    r2d.end();
  }
}

int countFrames() {
  Scene& s = scene();
  if (s.error) {
    std::fprintf(stderr, "%s\n", s.error);
    return 1;
  }
  const int kFrames = 50;
  CALLGRIND_ZERO_STATS;
  collect(s, kFrames, [](Scene& sc) { sc.submitText(); });
  CALLGRIND_DUMP_STATS_AT("cached paragraph");
  collect(s, kFrames, [](Scene& sc) { sc.submitQuads(); });
  CALLGRIND_DUMP_STATS_AT("direct quads");
  collect(s, kFrames, [](Scene& sc) { sc.submitRuns(); });
  CALLGRIND_DUMP_STATS_AT("quad runs");
  const long long text = sbbench::dumpedInstructions("", 1), direct = sbbench::dumpedInstructions("", 2),
                  runs = sbbench::dumpedInstructions("", 3);
  if (text < 0 || direct <= 0 || runs <= 0) {
    std::fprintf(stderr, "callgrind dumps not found (run in a writable folder without --callgrind-out-file)\n");
    return 1;
  }
  std::printf("quads per paragraph: %zu\n", s.quads.size());
  std::printf("cached paragraph: %lld instructions a frame\n", text / kFrames);
  std::printf("direct quads:     %lld instructions a frame\n", direct / kFrames);
  std::printf("quad runs:        %lld instructions a frame\n", runs / kFrames);
  std::printf("cached paragraph / direct quads = %.2f\n", (double)text / (double)direct);
  std::printf("cached paragraph / quad runs = %.2f\n", (double)text / (double)runs);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--instructions") == 0) {
#ifdef SB_HAVE_CALLGRIND
      return sbbench::countInstructions(countFrames);
#else
      return sbbench::countInstructions(nullptr);
#endif
    }
  return sbbench::runWithRatios(argc, argv,
                                {{"BM_CachedParagraph/manual_time", "BM_DirectQuads/manual_time",
                                  "text engine over straight batcher submission"},
                                 {"BM_CachedParagraph/manual_time", "BM_QuadRuns/manual_time",
                                  "text engine over one swap per texture run"}});
}
