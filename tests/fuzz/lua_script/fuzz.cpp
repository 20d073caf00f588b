// A script of a page, played as the title plays a page: the input is the
// page's script (a "SceneEvents" script of the book's page description) and
// the spread HUD's script, both loaded by the book's own script manager
// (samples' CommonScripts/ScriptManager.lua and LuaInteractibleScene.lua),
// on a state set up by the title's own registration (every engine binding,
// each charged by its row of the table of bounds), with the sound system
// and the cue sequencer started. The page is the title's own SpreadPage with
// its InteractibleSpreadPage over a small scene with timelines (a landing
// label, looping sprites, a physics ground), the HUD the UI manager's spread
// HUD: the page is made (OnCreate), runs its intro, its reading and its
// landing frame after frame with the scene, the HUD, the touch hints, the
// sequencer and the sound system updated as the book scene updates them,
// gets touches, drags, keys, events, a pause and the device's sensors,
// turns when its script asks (the page made again), and ends
// (OnTerminate). Every call into the scripts is under the instruction
// budget, the time bound and the memory bound; the state is left with its
// stack as it was and within its bound, whatever the script does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "FuzzSupport.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/BookWiring.h"
#include "GameStates/TitleScripts.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "IStage/ISSndApi.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "UI/IndicatorManager.h"
#include "UI/UIManager.h"
#include "Vireo/BookSceneLinks.h"
#include "Vireo/WqEngine.h"
#include "deviceplatform/HostSession.h"

#include <sys/stat.h>

#ifdef SB_LUA_SCRIPT_LIBFUZZER
// A run makes and frees a page, a HUD and a script state, megabytes each
// time: with the sanitizer's 256 MB quarantine of freed blocks every run
// takes fresh pages from the kernel (a third of a run went on page faults
// and on filling them). 32 MB holds what many runs free, so a block a run
// frees and then reaches is still caught; ASAN_OPTIONS adds to this.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}
#endif

namespace {

using Vireo::WqEngine;

// The time bound of each call into a script in these runs, in milliseconds
// of the thread's own time, in place of the device's 50. A sanitized call
// of the whole instruction budget takes 3 to 4 ms here, and a call that
// works on in C (a function priced by its row, a pattern, a string made
// again and again) ran to the 50 ms each time the page called it: a script
// that loops in every handler made a run last a second and more. 2 ms
// stops such a call at once, while the book's own page and HUD scripts run
// whole (checked with SB_FUZZ_TRACE=1 over the seeds of samples/: no call
// of theirs stopped). A page is made (its scripts' OnCreate, its physics
// bodies) under 10 ms: at 1 ms the physics page's OnCreate stopped. The
// script manager's start runs the title's own ScriptManager.lua, the same
// for every input, under a second: at 2 ms and then at 10 ms a machine
// loaded on every core now and then stopped it (once in 150,000 runs at
// 10 ms), which the target took for a manager that cannot start.
constexpr double kFuzzScriptTimeBound = 2;
constexpr double kFuzzMakeTimeBound = 10;
constexpr double kFuzzStartTimeBound = 1000;

// One spread of two pages, both of the same scene and scripts: a script
// that turns the page (or goes back) gets a page made again.
const char kBook[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Book>
  <References><Reference Type="eRT_FlowChart" Path="flow.xml" /></References>
  <Spread Name="Field" Path="Field.xml" />
</Book>
)";

const char kFlow[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<FlowChart>
  <Node Type="PathingNodeStart" Id="0"><Link Node="1" /></Node>
  <Node Type="PathingNodeRange" Id="1" SpreadName="Field" StartPageName="Field1" EndPageName="Field2" />
</FlowChart>
)";

const char kSpread[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Spread>
  <References><Reference Type="eRT_Flash" Path="FieldScene.xml" /></References>
  <Pages>
    <Page Name="Field1" FlashScene="Field" IntroAnim="_none_" LandingAnim="Landing" OutroAnim="_none_">
      <SceneEvents><Event Name="Page" Path="Scripts/Page.lua" /></SceneEvents>
    </Page>
    <Page Name="Field2" FlashScene="Field" IntroAnim="Intro" LandingAnim="Landing" OutroAnim="Outro">
      <SceneEvents><Event Name="Page" Path="Scripts/Page.lua" /></SceneEvents>
    </Page>
  </Pages>
</Spread>
)";

// The page's scene: the names the book's page scripts use, as looping and
// labelled sprites held by the scene's layer timelines, a ground, and the
// labels a page plays (its intro, landing and outro).
const char kScene[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="4">
    <Sprite Name="button" Duration="2">
      <NamedFrames KeyFrameCount="2"><Frame Name="Idle" StartTime="0" Duration="1"/><Frame Name="Roll" StartTime="1" Duration="1"/></NamedFrames>
      <Layers LayerCount="1"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer></Layers>
    </Sprite>
    <Sprite Name="body" Duration="1">
      <Layers LayerCount="2"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="48" BoxHeight="48"/></BoundingBoxLayer><PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1"><Shape isRectangle="true" Width="48" Height="48" X="24" Y="24"/></Key></PhysicsShapeLayer></Layers>
    </Sprite>
    <Sprite Name="sky" Duration="1">
      <Layers LayerCount="1"><PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1"><Shape isRectangle="true" Width="480" Height="64" X="240" Y="32"/></Key></PhysicsShapeLayer></Layers>
    </Sprite>
    <Sprite Name="flash" Duration="0.4">
      <NamedFrames KeyFrameCount="2"><Frame Name="idle" StartTime="0" Duration="0.05"/><Frame Name="flash" StartTime="0.05" Duration="0.35"/></NamedFrames>
      <Layers LayerCount="1"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="0.4"><Key StartTime="0" Duration="0.4" BoxWidth="480" BoxHeight="272"/></BoundingBoxLayer></Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Field" Duration="1">
      <NamedFrames KeyFrameCount="3"><Frame Name="Intro" StartTime="0" Duration="0.04"/><Frame Name="Landing" StartTime="0.04" Duration="0.04"/><Frame Name="Outro" StartTime="0.08" Duration="0.04"/></NamedFrames>
      <Physics><Ground EdgeCount="3"><P X="0" Y="-64"/><P X="0" Y="224"/><P X="0" Y="224"/><P X="480" Y="224"/><P X="480" Y="224"/><P X="480" Y="-64"/></Ground></Physics>
      <Layers LayerCount="10">
        <SpriteLayer Name="flash" Sprite="flash" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="0" Y="0" TransformX="0" TransformY="0" Animation="flash" NamedFrame="idle" Loop="play once"/></SpriteLayer>
        <SpriteLayer Name="next" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="440" Y="232" TransformX="440" TransformY="232" Animation="button" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="prev" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="8" Y="232" TransformX="8" TransformY="232" Animation="button" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="read" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="220" Y="232" TransformX="220" TransformY="232" Animation="button" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="camera" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="64" Y="36" TransformX="64" TransformY="36" Animation="button" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="sky" Sprite="sky" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="0" Y="-64" TransformX="0" TransformY="-64" Animation="sky" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="toy" Sprite="body" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="216" Y="40" TransformX="240" TransformY="64" Animation="body" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="ball" Sprite="body" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="100" Y="100" TransformX="124" TransformY="124" Animation="body" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="robot" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="300" Y="150" TransformX="300" TransformY="150" Animation="button" NamedFrame="Idle" Loop="play once"/></SpriteLayer>
        <SpriteLayer Name="wheel" Sprite="button" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="360" Y="60" TransformX="360" TransformY="60" Animation="button" NamedFrame="" Loop="loop"/></SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// The spread HUD's scene: the buttons the book's HUD script registers.
const char kHud[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="1">
    <Sprite Name="btn" Duration="5">
      <NamedFrames KeyFrameCount="5"><Frame Name="Default" StartTime="0" Duration="1"/><Frame Name="Pressed" StartTime="1" Duration="1"/><Frame Name="Released" StartTime="2" Duration="1"/><Frame Name="Disabled" StartTime="3" Duration="1"/><Frame Name="NormalChecked" StartTime="4" Duration="1"/></NamedFrames>
      <Layers LayerCount="1"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="5"><Key StartTime="0" Duration="5" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer></Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="SpreadUI" Duration="1">
      <Layers LayerCount="5">
        <SpriteLayer Name="Menu" Sprite="btn" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="btn" NamedFrame="" Loop="play once" X="0" Y="0" TransformX="0" TransformY="0"/></SpriteLayer>
        <SpriteLayer Name="ReadStory" Sprite="btn" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="btn" NamedFrame="" Loop="play once" X="300" Y="0" TransformX="300" TransformY="0"/></SpriteLayer>
        <SpriteLayer Name="ReadMode" Sprite="btn" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="btn" NamedFrame="" Loop="play once" X="350" Y="0" TransformX="350" TransformY="0"/></SpriteLayer>
        <SpriteLayer Name="Content1" Sprite="btn" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="btn" NamedFrame="" Loop="play once" X="50" Y="0" TransformX="50" TransformY="0"/></SpriteLayer>
        <SpriteLayer Name="Yes" Sprite="btn" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="btn" NamedFrame="" Loop="play once" X="200" Y="100" TransformX="200" TransformY="100"/></SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// The longer bound, while it lives.
class MakeBound {
public:
  explicit MakeBound(double bound = kFuzzMakeTimeBound) : m_before(host::Session::get().scriptTimeBound()) {
    host::Session::get().setScriptTimeBound(bound);
  }
  ~MakeBound() { host::Session::get().setScriptTimeBound(m_before); }
  MakeBound(const MakeBound&) = delete;
  MakeBound& operator=(const MakeBound&) = delete;

private:
  double m_before;
};

std::string readSource(const char* relative) {
  std::ifstream in(std::string(SB_FUZZ_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in || out.str().empty()) {
    std::fprintf(stderr, "lua_script: cannot read %s/%s\n", SB_FUZZ_SOURCE_DIR, relative);
    std::abort();
  }
  return out.str();
}

void put(const std::string& text, const char* name) {
  sbfuzz::writeFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), name);
}

void stackEmpty(lua_State* L) {
  if (lua_gettop(L) != 0) std::abort();
}

// The book scene as the engine reaches it, over the one spread: a turn
// makes the page asked for, as the book scene does within a spread. The
// spread holds the scene file its pages are made from.
class Book : public Vireo::IBookScene, public Vireo::IBookSpread {
public:
  explicit Book(Spread& spread) : m_spread(spread) {}
  ~Book() override { leave(); }

  void show(int index) {
    leave();
    MakeBound making;
    WqEngine* engine = WqEngine::instance();
    m_page = std::make_unique<SpreadPage>();
    m_page->SetSpread(&m_spread);
    m_page->Init(engine->getPageResource(0, index));
    m_page->CreateFlashScene();
    m_page->Activate();
    ++m_shown;
  }
  void leave() {
    if (m_page) m_page->Desactivate();
    m_page.reset();
  }
  SpreadPage* page() { return m_page.get(); }
  int shown() const { return m_shown; }

  // The book scene.
  void TurnToPage(const PageTurningPair& pair) override {
    // A page turned to over and over (a script that turns at each
    // creation) is played a few times, then the run ends with it.
    if (pair.spreadIndex == 0 && pair.pageIndex >= 0 && pair.pageIndex < 2 && m_shown < kMostPages)
      show(pair.pageIndex);
  }
  IBookSpread* GetCurrentBookSpread() override { return this; }
  void PopupVDScene(const Word&) override {}
  bool IsVDPlaying() const override { return false; }
  // The spread.
  Vireo::IBookPage* GetCurrentPage() override { return m_page.get(); }
  void LaunchNextPage() override {
    if (m_page) m_page->SetState(eSPS_Outro);
  }

  static constexpr int kMostPages = 4;

private:
  Spread& m_spread;
  std::unique_ptr<SpreadPage> m_page;
  int m_shown = 0;
};

Spread* gSpread = nullptr;

// One frame as the book scene plays a spread: the turn a script asked for,
// the script manager, the page, the HUD and the touch hints, the cues and
// the sound, and the scene graphs.
void frame(Book& book, float dt) {
  WqEngine::instance()->applyPendingTurn();
  ScriptManager::instance().Update(dt);
  if (SpreadPage* page = book.page()) page->Update(dt);
  bookscene::Hooks& hooks = bookscene::hooks();
  if (hooks.updateUI) hooks.updateUI(dt);
  if (hooks.updateIndicators) hooks.updateIndicators(dt);
  ISSnd_RunSequencer(int(dt * 1000.0f));
  GESound::sndUpdate(dt);
  FlashRenderManager::instance().Update(dt);
  stackEmpty(ScriptManager::instance().GetLuaState());
}

// An input as the book scene hands it on (the page gives the HUD its turn).
void input(Book& book, const InputMessage& m) {
  if (SpreadPage* page = book.page()) page->ProcessInputs(m);
  stackEmpty(ScriptManager::instance().GetLuaState());
}

}  // namespace

#ifdef SB_LUA_SCRIPT_LIBFUZZER
// Most of what a page script asks of the engine names something: a sprite,
// a label, a button. Besides libFuzzer's own changes of bytes, one change
// in four puts a name the page or its HUD knows (each Name="..." of their
// scene files) in place of a quoted text of the input, so that a script's
// calls are tried on every name the page has, those its scene's timelines
// drive among them, as well as on names it never made.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

std::vector<std::string> namesIn(const char* xml) {
  std::vector<std::string> names;
  const std::string text(xml);
  const std::string key = "Name=\"";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    at += key.size();
    const std::size_t end = text.find('"', at);
    if (end == std::string::npos) break;
    if (end > at) names.push_back(text.substr(at, end - at));
  }
  return names;
}

const std::vector<std::string>& pageNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = namesIn(kScene);
    const std::vector<std::string> hud = namesIn(kHud);
    all.insert(all.end(), hud.begin(), hud.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return names;
}

// The texts between quotes of an input, "..." or '...', each on one line
// and without an escape: [first, last) of each.
std::vector<std::pair<std::size_t, std::size_t>> quotedTexts(const std::uint8_t* data, std::size_t size) {
  std::vector<std::pair<std::size_t, std::size_t>> texts;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t quote = data[i];
    if (quote != '"' && quote != '\'') continue;
    std::size_t j = i + 1;
    while (j < size && data[j] != quote && data[j] != '\n' && data[j] != '\\') ++j;
    if (j < size && data[j] == quote) {
      texts.emplace_back(i + 1, j);
      i = j;
    }
  }
  return texts;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                              unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 4 == 0) {
    const auto texts = quotedTexts(data, size);
    const std::vector<std::string>& names = pageNames();
    if (!texts.empty() && !names.empty()) {
      const auto [first, last] = texts[random() % texts.size()];
      const std::string& name = names[random() % names.size()];
      const std::size_t newSize = size - (last - first) + name.size();
      if (newSize <= maxSize) {
        std::memmove(data + first + name.size(), data + last, size - last);
        std::memcpy(data + first, name.data(), name.size());
        return newSize;
      }
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  if (rflx::initialize() != 0) std::abort();
  host::Session::get().setScriptTimeBound(kFuzzScriptTimeBound);
  // SB_FUZZ_TRACE=<level> shows the engine's traces (a script stopped, and
  // why) while an input is looked into.
  if (const char* level = std::getenv("SB_FUZZ_TRACE")) setTraceLevel(unsigned(std::atoi(level)));
  ::mkdir("CommonScripts", 0700);
  ::mkdir("Book", 0700);
  ::mkdir("Book/Scripts", 0700);
  put(readSource("samples/DemoBook/CommonScripts/ScriptManager.lua"), "CommonScripts/ScriptManager.lua");
  put(readSource("samples/DemoBook/CommonScripts/LuaInteractibleScene.lua"), "CommonScripts/LuaInteractibleScene.lua");
  put(kBook, "Book/book.xml");
  put(kFlow, "Book/flow.xml");
  put(kSpread, "Book/Field.xml");
  put(kScene, "Book/FieldScene.xml");
  put(kHud, "HUD_Mini.flx");
  put("return {}", "Book/Scripts/Page.lua");
  put("return {}", "HUD.lua");

  // The title's start: its hooks, the sound system and the cue sequencer,
  // the scene graphs, the book, and the page factory.
  bookscene::WireTitle();
  if (GESound::sndInit() != 0) std::abort();
  ISSnd_InitSequencer();
  FlashRenderManager::instance().Init(2);
  RegisterSpreadPages();
  WqEngine* engine = WqEngine::instance();
  if (!engine->loadBook("Book/book.xml") || !engine->getPageResource(0, 1)) {
    std::fprintf(stderr, "lua_script: the book did not load\n");
    std::abort();
  }
  gSpread = new Spread();
  gSpread->LoadFlashFile("Book/FieldScene.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::writeFile(data, size, "Book/Scripts/Page.lua");
  sbfuzz::writeFile(data, size, "HUD.lua");
  WqEngine* engine = WqEngine::instance();
  // Each input gets a new state, as a new title has, and gives it back
  // before it returns: what an input makes, it frees.
  struct Closer {
    ~Closer() {
      WqEngine::instance()->setGameScene(nullptr);
      UIManager::instance().RemoveUI("SPREAD_UI");
      ISSnd_StopAllSequencer();
      ScriptManager::resetToNeverCreated();
    }
  } closer;
  ScriptManager& manager = ScriptManager::instance();
  lua_State* L = nullptr;
  {
    MakeBound starting(kFuzzStartTimeBound);
    if (!manager.Init("CommonScripts/ScriptManager.lua")) {
      std::fprintf(stderr, "lua_script: the script manager did not start\n");
      std::abort();
    }
    L = manager.GetLuaState();
    bookscene::RegisterTitleScripts(L);
  }
  stackEmpty(L);

  {
    Book book(*gSpread);
    engine->setGameScene(&book);
    engine->gotoPage(PageTurningPair{0, 0});
    engine->applyPendingTurn();
    // The intro and the reading, then the landing with its HUD.
    const float f = 1.0f / 30;
    for (int i = 0; i < 3; ++i) frame(book, f);
    // A drag, taps on the page's things and the HUD, a key: a frame after
    // each lift.
    const InputMessage touches[] = {
        InputMessage::touch(IMT_TouchDown, 0, 110, 110), InputMessage::touch(IMT_TouchDrag, 0, 130, 118),
        InputMessage::touch(IMT_TouchDrag, 0, 160, 130), InputMessage::touch(IMT_TouchUp, 0, 161, 131),
        InputMessage::touch(IMT_TouchDown, 0, 310, 160), InputMessage::touch(IMT_TouchUp, 0, 310, 160),
        InputMessage::touch(IMT_TouchDown, 0, 10, 10),   InputMessage::touch(IMT_TouchUp, 0, 10, 10),
        InputMessage::make(IMT_KeyPressed, 1, 0),        InputMessage::make(IMT_KeyReleased, 1, 0),
    };
    for (const InputMessage& m : touches) {
      input(book, m);
      if (m.type == IMT_TouchUp || m.type == IMT_KeyReleased) frame(book, f);
    }
    if (SpreadPage* page = book.page()) {
      engine->SendSpreadEvent("Fuzz", 1);
      if (page->m_scene) {
        page->m_scene->OnDeviceShake(2, 1.5f);
        page->m_scene->OnDeviceTilt(1);
        page->m_scene->OnMicTrigger();
      }
      stackEmpty(L);
      page->EnterPause();
      frame(book, f);
      page->ExitPause();
      page->ReadStory();
      stackEmpty(L);
    }
    frame(book, f);
    // The next page, as the HUD's turn does: the outro, the turn, a page
    // made again and played a while.
    engine->launchNextpage();
    for (int i = 0; i < 4; ++i) frame(book, f);
    if (book.page()) input(book, InputMessage::touch(IMT_TouchDown, 0, 240, 60));
    frame(book, f);
    // The page ends (its scripts' OnTerminate), then the HUD.
    book.leave();
    stackEmpty(L);
    engine->setGameScene(nullptr);
  }
  // What the scripts made is within the bound; the engine's own
  // bookkeeping between calls (a reference let go, an argument pushed) is
  // never refused, and may add a few bytes past it.
  UIManager::instance().RemoveUI("SPREAD_UI");
  lua_gc(L, LUA_GCCOLLECT, 0);
  constexpr std::size_t kEngineBookkeeping = 4096;
  if (scriptbox::usage(L).bytes > scriptbox::kMemoryBound + kEngineBookkeeping) std::abort();
  return 0;
}
