// A page of 200 textured quads over 4 textures drawn through the scene
// renderer on the headless context, once batched (one draw call per run of
// texture and filter) and once with one draw call per quad. Prints the draw
// calls per frame and the quads per draw call of each.
#include "FlashRender/FlashRenderManager.h"
#include "FlashTestNodes.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kQuads = 200;
constexpr int kTextures = 4;

// The same quad, drawn with a draw call of its own.
class SoloQuadNode : public flashtest::QuadNode {
public:
  using QuadNode::QuadNode;
  void PerformDraw() override {
    QuadNode::PerformDraw();
    FlashRenderer::instance().FlushBatch();
    FlashRenderer::instance().StartBatch();
  }
};

bool startContext(benchmark::State& state) {
  static Orvane::Tessel::TesselOpenGLConfig* context = new Orvane::Tessel::TesselOpenGLConfig();
  if (!context->IsValid()) {
    state.SkipWithError("no headless GL context");
    return false;
  }
  context->MakeCurrent();
  static bool started = (RH_InitRenderSystem(), true);
  return started;
}

// Quads of 24 x 24 in rows, five groups of 40 (a group holds at most 64
// children). The page is authored texture by texture, as an atlas-minded
// artist would, so each texture is one run of the draw order.
template <class Node>
void buildPage(SceneGraph& graph, GLTexture* const* textures) {
  constexpr int kPerGroup = 40;
  FlashGroupNode* group = nullptr;
  for (int i = 0; i < kQuads; ++i) {
    if (i % kPerGroup == 0) {
      group = new FlashGroupNode();
      graph.AddNode(group, false);
    }
    auto* node = new Node(textures[i * kTextures / kQuads], 24, 24);
    node->SetPosition((float)(i % 20) * 24, (float)(i / 20) * 24);
    group->AddChild(node, false);
  }
}

template <class Node>
void BM_Page(benchmark::State& state) {
  if (!startContext(state)) return;
  GLTexture* textures[kTextures];
  for (int t = 0; t < kTextures; ++t) {
    const unsigned char rgb[3] = {(unsigned char)(60 * t), 255, (unsigned char)(255 - 60 * t)};
    textures[t] = gxGetTextureManager2()->CreateTexture(("bench-page-" + std::to_string(t)).c_str(), 1, 1, rgb,
                                                        24, 0, 0, false);
  }
  FlashRenderManager& manager = FlashRenderManager::instance();
  manager.Init(2);
  buildPage<Node>(*manager.GetSceneGraph(1), textures);
  TexturedQuadRenderer& quads = FlashRenderer::instance().GetQuadRenderer();
  const std::uint64_t before = quads.GetTotalDrawCalls();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    manager.Update(1.0f / 60);
    manager.BeginDraw();
    manager.DrawGameScene();
    manager.DrawUIScene();
    manager.EndDraw();
    glFinish();
    ++frames;
  }
  const double calls = frames ? (double)(quads.GetTotalDrawCalls() - before) / (double)frames : 0;
  state.counters["draw_calls_per_frame"] = calls;
  state.counters["quads_per_draw_call"] = calls > 0 ? kQuads / calls : 0;
  manager.Init(2);  // the page goes with its graph
  for (GLTexture* t : textures) gxGetTextureManager2()->ReleaseTexture(t);
}

BENCHMARK_TEMPLATE(BM_Page, flashtest::QuadNode)->Name("BM_Page200Quads4Textures/batched")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Page, SoloQuadNode)->Name("BM_Page200Quads4Textures/one_call_each")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
