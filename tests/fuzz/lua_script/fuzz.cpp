// A page script: the input is the script's file, which the general state's
// manager loads through the scripts' own loader (loadfile) for a page of a
// stand-in book: an interactive scene over a small Flash scene, with the
// engine's classes a page script reaches bound as the title binds them (the
// scene, its elements, the book engine "VroInstance" and the badge
// functions). The engine then calls the page's handlers as it does, each
// call under the instruction budget, the time bound and the memory bound,
// and the engine calls the page's script inside the script's own calls too
// (a story read, an event sent, the next page launched), as the book's
// scenes do. The state is left with its stack as it was and within its
// bound, whatever the script does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashFile.h"
#include "FuzzSupport.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleScene.h"
#include "Interactibles/SpreadElement.h"
#include "Vireo/BookSceneLinks.h"
#include "Vireo/WqEngine.h"

namespace {

// A book's manager, as small as it goes: CreateInstance loads the page's
// class file and binds an instance to it, with the page's scene as its
// "object", as the book's manager does.
const char kManager[] = R"(
ScriptManager = {}
function ScriptManager.CreateInstance(file, object)
  local chunk = loadfile(file)
  if not chunk then return {} end
  local ok, class = pcall(chunk)
  if not ok or type(class) ~= "table" then return {} end
  return setmetatable({ object = object }, { __index = class })
end
function ScriptManager.Update(dt) end
)";

// Two sprites a page may name ("ball", "plain") on the scene "Page".
const char kSceneXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="2">
    <Sprite Name="ball" Duration="2">
      <NamedFrames KeyFrameCount="2">
        <Frame Name="Idle" StartTime="0" Duration="1"/>
        <Frame Name="Roll" StartTime="1" Duration="1"/>
      </NamedFrames>
      <Layers LayerCount="1">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer>
      </Layers>
    </Sprite>
    <Sprite Name="plain" Duration="1">
      <Layers LayerCount="1">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer>
      </Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Page" Duration="1">
      <Layers LayerCount="2">
        <SpriteLayer Name="ball" Sprite="ball" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="ball" NamedFrame="" Loop="play once" X="100" Y="100" TransformX="100" TransformY="100"/></SpriteLayer>
        <SpriteLayer Name="plain" Sprite="plain" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="plain" NamedFrame="" Loop="play once" X="300" Y="150" TransformX="300" TransformY="150"/></SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// The page of the stand-in book: the engine's page calls reach its script
// as a book page's do (an event to its script), inside whatever script call
// made them.
class StandInPage : public InteractibleScene,
                    public Vireo::IBookPage,
                    public Vireo::IBookSpread,
                    public Vireo::IBookScene {
public:
  void event(const char* name) { ProcessEvent(name); }
  // the page
  void ReadStory() override { OnReadStoryStart(); }
  void StopReadStory() override { OnReadStoryEnd(); }
  void StopReadStoryAndChangeState() override { OnReadStoryEnd(); }
  void manualReadStory() override { OnReadStoryStart(); }
  void ForceReadStory() override { OnReadStoryStart(); }
  void EnterPause() override { Pause(true); }
  void ExitPause() override { Pause(false); }
  void ExitActivity() override { event("ExitActivity"); }
  void RestartActivity() override { event("RestartActivity"); }
  void ExitMiniGame() override { event("ExitMiniGame"); }
  void RestartMiniGame() override { event("RestartMiniGame"); }
  void SentEventToScript(const char* name, int) override { event(name ? name : ""); }
  void SetInputEnabled(bool on) override { EnableInputs(on); }
  FlashScene* GetFlashScene() const override { return nullptr; }
  ISMediaText* GetMediaText(Vireo::ELevelId) override { return nullptr; }
  ISMediaText* GetCurrentMediaText() override { return nullptr; }
  // its spread
  IBookPage* GetCurrentPage() override { return this; }
  void LaunchNextPage() override { OnPageIntroStart(); }
  // the book scene
  void TurnToPage(const PageTurningPair&) override { OnPageLandingStart(); }
  IBookSpread* GetCurrentBookSpread() override { return this; }
  void PopupVDScene(const Word&) override {}
  bool IsVDPlaying() const override { return false; }
};

FlashFile* sceneFile() {
  static FlashFile* file = [] {
    auto* f = new FlashFile();
    if (!f->LoadXmlFromMemory(kSceneXml, unsigned(sizeof(kSceneXml) - 1), "Data")) std::abort();
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  sbfuzz::writeFile(reinterpret_cast<const std::uint8_t*>(kManager), sizeof(kManager) - 1, "ScriptManager.lua");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = sbfuzz::writeFile(data, size, "Page.lua");
  // Each input gets a new state, as a new title has, and gives it back
  // before it returns: what an input makes, it frees. Left open until the
  // next input, the state would make every input look like a leak, which
  // libFuzzer then runs a second time and scans the heap for.
  struct Closer {
    ~Closer() {
      Vireo::WqEngine::instance()->setGameScene(nullptr);
      ScriptManager::resetToNeverCreated();
    }
  } closer;
  ScriptManager& manager = ScriptManager::instance();
  if (!manager.Init("ScriptManager.lua")) {
    // Says why before stopping: the manager is the target's own file.
    const int error = errno;
    setTraceLevel(1);
    std::fprintf(stderr, "lua_script: the manager did not start (errno %d)\n", error);
    const bool again = manager.Init("ScriptManager.lua");
    std::fprintf(stderr, "lua_script: a second start %s\n", again ? "worked" : "failed too");
    std::fflush(nullptr);
    std::abort();
  }
  lua_State* L = manager.GetLuaState();
  InteractibleElement::RegisterToLua(L);
  InteractibleScene::RegisterToLua(L);
  SpreadElement::RegisterToLua(L);
  Vireo::WqEngine::RegisterToLua(L);
  if (lua_gettop(L) != 0) std::abort();

  std::unique_ptr<FlashScene> flash(sceneFile()->CreateScene("Page"));
  if (!flash) std::abort();
  flash->Update(0.0f, true);
  {
    StandInPage scene;
    scene.SetFlashScene(flash.get());
    Vireo::WqEngine::instance()->setGameScene(&scene);
    // Made, then the engine's calls as a page has them: created, landed,
    // touched and dragged, a frame, a key, its story read, then its end
    // (the scene's end calls OnTerminate, then lets the instance go).
    scene.SetScript(page.c_str());
    if (lua_gettop(L) != 0) std::abort();
    scene.OnPageIntroStart();
    scene.OnPageLandingStart();
    for (const InputMessage& m :
         {InputMessage::touch(IMT_TouchDown, 0, 110, 110), InputMessage::touch(IMT_TouchDrag, 0, 120, 115),
          InputMessage::touch(IMT_TouchUp, 0, 121, 116), InputMessage::touch(IMT_TouchDown, 0, 310, 160),
          InputMessage::touch(IMT_TouchUp, 0, 310, 160)}) {
      scene.ProcessInputs(m);
      if (lua_gettop(L) != 0) std::abort();
    }
    scene.Update(0.016f);
    manager.Update(0.016f);
    scene.ReadStory();
    if (lua_gettop(L) != 0) std::abort();
    scene.Free();
    if (lua_gettop(L) != 0) std::abort();
    Vireo::WqEngine::instance()->setGameScene(nullptr);
  }
  // What the scripts made is within the bound; the engine's own
  // bookkeeping between calls (a reference let go, an argument pushed) is
  // never refused, and may add a few bytes past it.
  lua_gc(L, LUA_GCCOLLECT, 0);
  constexpr std::size_t kEngineBookkeeping = 4096;
  if (scriptbox::usage(L).bytes > scriptbox::kMemoryBound + kEngineBookkeeping) std::abort();
  return 0;
}
