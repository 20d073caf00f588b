// The frame in which the book turns to another page of the same spread: the
// page is prepared synchronously in that frame (its textures, its scene, its
// script and elements), against an ordinary frame of the same page. Runs the
// book scene on the demo book's title folder on the headless context.
#include "BookDemo.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/System.h"
#include "GERender/RenderHeader.h"
#include "GameStates/BookApp.h"
#include "GameStates/GameScene.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "Vireo/WqEngine.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Vireo::WqEngine;

constexpr float kFrame = 1.0f / 60.0f;

// The book scene on the demo book, playing its "Learn" spread (seven pages).
GameScene* bookScene(benchmark::State& state) {
  static GameScene* scene = nullptr;
  static bool tried = false;
  if (tried) {
    if (!scene) state.SkipWithError("the demo book does not start");
    return scene;
  }
  tried = true;
  // The scene runs on its own here, without the book's game state.
  if (BookApp::GetGameState()) return nullptr;
  static Orvane::Tessel::TesselOpenGLConfig* context = new Orvane::Tessel::TesselOpenGLConfig();
  if (!context->IsValid()) {
    state.SkipWithError("no headless GL context");
    return nullptr;
  }
  context->MakeCurrent();
  RH_InitRenderSystem();
  rflx::initialize();
  sys::startGlobalTimer();
  static char data[] = "/tmp/pageprepare-XXXXXX";
  host::Session& session = host::Session::get();
  session.setTitlePath(std::string(SB_DEMOBOOK_TITLE_DIR) + "/");
  // Measured under callgrind too, some fifty times slower: the scripts'
  // calls get fifty times the device's time bound, so that no call the
  // device finishes is stopped in the run measured.
  session.setScriptTimeBound(50 * host::Session::kDefaultScriptTimeBound);
  if (::mkdtemp(data)) session.setDataRoot(std::string(data) + "/");
  if (::chdir(SB_DEMOBOOK_TITLE_DIR) != 0 ||
      !gConfigFile.load((std::string("Data/") + bookdemo::kBookName + "/config.par").c_str())) {
    state.SkipWithError("no demo book title folder");
    return nullptr;
  }
  WqEngine::instance()->setBookName(bookdemo::kBookName);
  // The pages and the scripts' classes are set up as the title sets them
  // up: the pages' factory here, as the book's start does, the classes by
  // the scene as it enters.
  RegisterSpreadPages();
  auto* s = new GameScene();
  RDataStreamShell params{};
  s->EnterScene(params);
  WqEngine::instance()->GotoPage(2, 0);
  for (int frames = 0; frames < 10000; ++frames) {
    s->OnUpdate(kFrame);
    s->OnRender();
    if (s->GetState() == GameScene::ePlaying && s->GetCurrentSpreadIndex() == 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (s->GetState() != GameScene::ePlaying || s->GetCurrentSpreadIndex() != 2) {
    state.SkipWithError("the demo book's third spread does not open");
    return nullptr;
  }
  scene = s;
  return scene;
}

// Each iteration turns to the next page of the spread (wrapping) and runs
// the frame that prepares and opens it.
void BM_FrameTurningWithinTheSpread(benchmark::State& state) {
  GameScene* scene = bookScene(state);
  if (!scene) return;
  WqEngine* engine = WqEngine::instance();
  const int pages = scene->GetCurrentSpread()->GetPageCount();
  int page = scene->GetCurrentSpread()->GetCurrentPageIndex();
  for (auto _ : state) {
    page = (page + 1) % pages;
    state.PauseTiming();
    engine->GotoPage(2, page);
    state.ResumeTiming();
    scene->OnUpdate(kFrame);
    scene->OnRender();
  }
  if (scene->GetCurrentSpread()->GetCurrentPageIndex() != page) state.SkipWithError("the page did not turn");
  state.counters["pages"] = pages;
  // What the book's scripts have used since the book started, beside the
  // sandbox's limits: the general state's most bytes, and its heaviest call
  // (counted in steps of the sandbox's look at the budget).
  const scriptbox::Usage scripts = scriptbox::usage(ScriptManager::instance().GetLuaState());
  state.counters["script_state_peak_bytes"] = double(scripts.peakBytes);
  state.counters["script_heaviest_call"] = double(scripts.peakInstructions);
}
BENCHMARK(BM_FrameTurningWithinTheSpread)->Unit(benchmark::kMillisecond);

// An ordinary frame of the page, for comparison.
void BM_FrameOnThePage(benchmark::State& state) {
  GameScene* scene = bookScene(state);
  if (!scene) return;
  for (auto _ : state) {
    scene->OnUpdate(kFrame);
    scene->OnRender();
  }
}
BENCHMARK(BM_FrameOnThePage)->Unit(benchmark::kMillisecond);

// An engine function a page script calls, through its binding in the
// title's state (its row's price charged as the title charges it), timed a
// call at a time: what its row prices it at is set from this. A call's
// share of the budget is what its time is of the device's time bound
// (kCallBudget instructions in kDefaultScriptTimeBound ms, 250 ns an
// instruction), so that a call spending its time in such functions ends on
// the budget, naming its script, before its clock runs out.
//   PagePrepareBench --benchmark_filter=ScriptCall
// "budget_instructions" is that share, for the row's price.
void scriptCall(benchmark::State& state, const char* call, const char* after) {
  if (!bookScene(state)) return;
  lua_State* L = ScriptManager::instance().GetLuaState();
  const std::string code = std::string("return function() ") + call + " end";
  if (luaL_dostring(L, code.c_str()) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return;
  }
  // The calling thread's processor time, which the time bound counts.
  const auto threadNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
  };
  const double start = threadNs();
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
      break;
    }
  }
  const double ns = threadNs() - start;
  lua_pop(L, 1);
  luaL_dostring(L, after);
  const double nsPerInstruction = host::Session::kDefaultScriptTimeBound * 1e6 / double(scriptbox::kCallBudget);
  if (state.iterations() > 0)
    state.counters["budget_instructions"] = ns / double(state.iterations()) / nsPerInstruction;
}
void BM_ScriptCallPlayVideo(benchmark::State& state) {
  scriptCall(state, "VroInstance:PlayVideo('Sunrise.ogv', true)", "VroInstance:StopVideo()");
}
BENCHMARK(BM_ScriptCallPlayVideo)->Unit(benchmark::kMicrosecond);
void BM_ScriptCallPlayAmbient(benchmark::State& state) {
  scriptCall(state, "VroInstance:PlayAmbient('MeadowBreeze', true)", "VroInstance:PauseAmbient()");
}
BENCHMARK(BM_ScriptCallPlayAmbient)->Unit(benchmark::kMicrosecond);
void BM_ScriptCallPlaySequence(benchmark::State& state) {
  scriptCall(state, "PlaySequence('CameraShutter')", "");
}
BENCHMARK(BM_ScriptCallPlaySequence)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  // The book keeps its engine, scene and worker state for the whole run, as
  // on the device; the process ends here without tearing them down.
  std::fflush(nullptr);
  std::_Exit(0);
}
