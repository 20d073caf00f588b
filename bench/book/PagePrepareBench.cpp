// The frame in which the book turns to another page of the same spread: the
// page is prepared synchronously in that frame (its textures, its scene, its
// script and elements), against an ordinary frame of the same page. Runs the
// book scene on the demo book's title folder on the headless context.
#include "BookDemo.h"
#include "ScriptRowCalls.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/System.h"
#include "GERender/RenderHeader.h"
#include "GameStates/BookApp.h"
#include "GameStates/GameScene.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptStateLimits.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "Vireo/WqEngine.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// Each row of the scripts' table of bounds, by a representative call
// (ScriptRowCalls.h) made as the title makes a call into a script
// (scriptbox::pcall: a fresh budget and time bound each), a call at a time:
//   PagePrepareBench --benchmark_filter=ScriptRow
// "budget_instructions" is the call's thread time as a share of the budget
// (250 ns an instruction, as scriptCall), "charged" what the budget was
// charged for it (its rows' prices, and the bytes it made), "short" the
// instructions the price falls short of the time (0 for a row priced at
// least at its cost). Each row's time is its own: the bare call's, the row
// "(a call)" measured first, taken from it.
double threadNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Opens the page a row's call needs: Meadow2 (spread 0, page 1) or River1
// (spread 1, page 0), and sets the globals the calls use.
bool openRowPage(benchmark::State& state, GameScene* scene, scriptrows::Where where) {
  const int spread = where == scriptrows::kRiver1 ? 1 : 0, page = where == scriptrows::kRiver1 ? 0 : 1;
  const auto there = [&] {
    return scene->GetState() == GameScene::ePlaying && scene->GetCurrentSpreadIndex() == spread &&
           scene->GetCurrentSpread() && scene->GetCurrentSpread()->GetCurrentPageIndex() == page;
  };
  // A page turn a call asked for is made first.
  for (int frames = 0; frames < 3; ++frames) {
    scene->OnUpdate(kFrame);
    scene->OnRender();
  }
  for (int tries = 0; tries < 3 && !there(); ++tries) {
    WqEngine::instance()->GotoPage(spread, page);
    for (int frames = 0; frames < 3000 && !there(); ++frames) {
      scene->OnUpdate(kFrame);
      scene->OnRender();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (!there()) {
    state.SkipWithError("the row's page does not open");
    return false;
  }
  lua_State* L = ScriptManager::instance().GetLuaState();
  const char* const find =
      "P, H, E, D = nil, nil, nil, nil\n"
      "for _, i in pairs(ScriptManager.live) do\n"
      "  local o = rawget(i, 'object')\n"
      "  local has = function(m) return o and pcall(function() return o[m] end) end\n"
      "  if has('GetLipSyncSignalCount') then P = o elseif has('RegisterButton') then H = o end\n"
      "end\n"
      "if P then E = P:GetElement('toy') end\n"
      "if P then D = P:GetDrawingInteractible('Drawing') end\n"
      "return P ~= nil and H ~= nil";
  if (luaL_dostring(L, find) != 0 || !lua_toboolean(L, -1)) {
    state.SkipWithError(lua_isstring(L, -1) ? lua_tostring(L, -1) : "the page's or the HUD's script is not live");
    lua_settop(L, 0);
    return false;
  }
  lua_settop(L, 0);
  return true;
}

// A call of nothing: what every row's time holds besides its function's.
const scriptrows::RowCall kBareCall{"", "(a call)", scriptrows::kMeadow2, "", "local x = 1", "", 0};

void scriptRow(benchmark::State& state, const scriptrows::RowCall& row) {
  GameScene* scene = bookScene(state);
  if (!scene || !openRowPage(state, scene, row.where)) return;
  lua_State* L = ScriptManager::instance().GetLuaState();
  if (row.where == scriptrows::kCoroutines) {
    if (!crim::_internal::_current_lua_context()) crim::cmInit();
    L = crim::_internal::_current_lua_context();
    lua_tinker::push_int64(L, 5, false);
    lua_setglobal(L, "I");
    lua_tinker::push_int64(L, 7, false);
    lua_setglobal(L, "J");
  }
  const scriptbox::detail::Limits* limits = scriptbox::detail::limitsOf(L);
  if (!L || !limits) {
    state.SkipWithError("no bounded state");
    return;
  }
  const std::string code = std::string(row.prelude) + "\nreturn function() " + row.call + " end";
  if (luaL_dostring(L, code.c_str()) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_settop(L, 0);
    return;
  }
  // What the calls print goes nowhere while they are timed.
  std::fflush(nullptr);
  const int kept = ::dup(1), quiet = ::open("/dev/null", O_WRONLY);
  if (kept >= 0 && quiet >= 0) ::dup2(quiet, 1);
  double charged = 0;
  std::string failed;
  const double start = threadNs();
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (scriptbox::pcall(L, 0, 0, 0) != 0) {
      failed = lua_isstring(L, -1) ? lua_tostring(L, -1) : "an error";
      lua_pop(L, 1);
      break;
    }
    charged += double(scriptbox::kCallBudget - limits->left);
  }
  const double ns = threadNs() - start;
  std::fflush(nullptr);
  if (kept >= 0) ::dup2(kept, 1);
  if (kept >= 0) ::close(kept);
  if (quiet >= 0) ::close(quiet);
  lua_settop(L, 0);
  luaL_dostring(L, row.after);
  lua_settop(L, 0);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  const double nsPerInstruction = host::Session::kDefaultScriptTimeBound * 1e6 / double(scriptbox::kCallBudget);
  if (state.iterations() > 0) {
    // The bare call's own share (a call into a script starting its budget
    // and clocks) is measured first and taken from each row's.
    static double bare = 0;
    const double measured = ns / double(state.iterations()) / nsPerInstruction;
    const double own = &row == &kBareCall ? measured : std::max(0.0, measured - bare);
    if (&row == &kBareCall) bare = measured;
    const double price = charged / double(state.iterations());
    state.counters["budget_instructions"] = own;
    state.counters["charged"] = price;
    state.counters["short"] = own > price ? own - price : 0;
  }
}

const bool kRowsRegistered = [] {
  const auto add = [](const scriptrows::RowCall* row) {
    const std::string name =
        std::string("ScriptRow/") + (*row->library ? row->library + std::string(".") : "") + row->row;
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [row](benchmark::State& s) { scriptRow(s, *row); });
    b->Unit(benchmark::kMicrosecond);
    if (row->iterations > 0) b->Iterations(row->iterations);
  };
  add(&kBareCall);
  for (const scriptrows::RowCall& row : scriptrows::kRowCalls) add(&row);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  // The book keeps its engine, scene and worker state for the whole run, as
  // on the device; the process ends here without tearing them down.
  std::fflush(nullptr);
  std::_Exit(0);
}
