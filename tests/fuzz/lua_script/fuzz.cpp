// A script of a page, played as the title plays a page: the input is the page's
// script (a "SceneEvents" script of the book's page description) and the spread
// HUD's script, both loaded by the book's own script manager (samples'
// CommonScripts/ScriptManager.lua and LuaInteractibleScene.lua), on a state set
// up by the title's own registration (every engine binding, each charged by its
// row of the table of bounds); the input is also the text of a scripted badge,
// which the title runs in the coroutine state it makes first (its own
// functions, the math classes and the badge functions) as the title runs one: a
// thread of its own, its "main" called when a traced round is right. The engine
// is started as the title starts it (its configuration, the book of two
// spreads, the story texts, the sound system and the cue sequencer), with the
// files a page names: the story's words and their font, a film, the drawing
// popup and its brush, the reward popup. The page is the title's own SpreadPage
// with its InteractibleSpreadPage over a small scene with timelines (a landing
// label, looping sprites, a physics ground, the story's text of each page and
// level), the HUD the UI manager's spread HUD: the page is made (OnCreate),
// runs its intro, its reading and its landing frame after frame with the scene,
// the HUD, the touch hints, the sequencer and the sound system updated as the
// book scene updates them, on a clock the frames move, gets touches, drags,
// keys, events, a pause and the device's sensors, turns when its script asks
// (the page made again), is left for the next page, then for the other spread's
// page and back (each page's OnTerminate runs as it goes), and ends. Every call
// into the scripts is under the instruction budget, the time bound and the
// memory bound, and the budget is what stops a call: the same input gives the
// same lines in every run, on any machine and load; the state is left with its
// stack as it was and within its bound, whatever the script does. Each input
// starts from the same state: the engine, the script states, the UI, the
// player's records and files are made anew for it and given back after it
// (SB_FUZZ_AGAIN checks it).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "FuzzSupport.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/Trace.h"
#include "GERender/FTFont.h"
#include "GESound/GESound.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/BookWiring.h"
#include "GameStates/TitleScripts.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptLedger.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "IStage/ISSndApi.h"
#include "MiniGames/Picture/STDisk.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "UI/IndicatorManager.h"
#include "UI/RewardBardge.h"
#include "UI/UIManager.h"
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/EngineArchiveLink.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/BookSceneLinks.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"
#include "VideoWriters.h"
#include "pngwriter/PngWriter.h"
#include "deviceplatform/HostSession.h"

#include <sys/stat.h>
#include <unistd.h>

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
// of the thread's own time: the tests' own (tests/support/
// ScriptTimeBound.cpp), far past what the instruction budget lets a call
// run (sanitized, a few milliseconds; about a tenth of a second for a call
// that makes memory at every step, churn.lua's kin, so such inputs run at
// a few a second). What a run stops is thus what the budget stops, the
// same on every machine and load, and an input replays alike: a clock that
// stopped sound handlers on a loaded machine made one input give other
// lines from run to run. A call the clock would end is a row priced far
// below its work (a finding: a slow input to libFuzzer's -timeout).
constexpr double kFuzzScriptTimeBound = 10000;

// Each frame of a run, in microseconds of the title's clock: the clock is
// virtual, started at each input and moved only by its frames, so that what
// waits on it (a cue, a film, a touch hint, the script's elapsed time)
// comes at the same frame in every run.
constexpr std::uint64_t kFrameMicros = 1000000 / 30;

// The badge whose script is the input: scripted (type 101, the one the
// title checks when a traced round is right), configured in the title's
// configuration below.
constexpr int kScriptedBadgeType = 101;
constexpr int kScriptedBadgeId = 1;

// Two spreads of two pages, all of the same scene and scripts: a script
// that turns the page (or goes back) gets a page made again, and each run
// goes to the other spread and back, so that a page is also left for
// another spread's (its OnTerminate runs then) and made again after it.
const char kBook[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Book>
  <References><Reference Type="eRT_FlowChart" Path="flow.xml" /></References>
  <Spread Name="Field" Path="Field.xml" />
  <Spread Name="Brook" Path="Brook.xml" />
</Book>
)";

const char kFlow[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<FlowChart>
  <Node Type="PathingNodeStart" Id="0"><Link Node="1" /></Node>
  <Node Type="PathingNodeRange" Id="1" SpreadName="Field" StartPageName="Field1" EndPageName="Field2"><Link Node="2" /></Node>
  <Node Type="PathingNodeRange" Id="2" SpreadName="Brook" StartPageName="Brook1" EndPageName="Brook2" />
</FlowChart>
)";

// A spread named `name` of the pages name1 and name2.
std::string spreadXml(const std::string& name) {
  return R"(<?xml version="1.0" encoding="UTF-8" ?>
<Spread>
  <References><Reference Type="eRT_Flash" Path="FieldScene.xml" /></References>
  <Pages>
    <Page Name=")" + name + R"(1" FlashScene="Field" IntroAnim="_none_" LandingAnim="Landing" OutroAnim="_none_">
      <SceneEvents><Event Name="Page" Path="Scripts/Page.lua" /></SceneEvents>
    </Page>
    <Page Name=")" + name + R"(2" FlashScene="Field" IntroAnim="Intro" LandingAnim="Landing" OutroAnim="Outro">
      <SceneEvents><Event Name="Page" Path="Scripts/Page.lua" /></SceneEvents>
    </Page>
  </Pages>
</Spread>
)";
}

// The title's configuration: the book's structure, its story texts and
// one scripted badge, whose script text each input puts in its place.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Config>
  <Item name="Book" nodeType="childNode">
    <Fuzz name="Fuzz" nodeType="childNode">
      <Props nodeType="nodeProperty">
        <P name="BookStructPath" type="string" value="Book/book.xml" />
        <P name="StoryTextMdd" type="string" value="Story" />
        <P name="StoryTextManual" type="string" value="Manual" />
      </Props>
      <Item name="Achievements" nodeType="childNode">
        <Props nodeType="nodeProperty"><P name="AchievementCount" type="int" value="1" /></Props>
        <Item name="1" nodeType="childNode">
          <Props nodeType="nodeProperty">
            <P name="title" type="string" value="Tracer" />
            <P name="discription" type="string" value="Trace a letter" />
            <P name="type" type="int" value="101" />
            <P name="goal" type="int" value="1" />
            <P name="script" type="string" value="function main() end" />
          </Props>
        </Item>
      </Item>
    </Fuzz>
  </Item>
</Config>
)";

// The story of every page at each reading level, each word with its time:
// the words a page's scripts light, read and look up.
const char kStory[] = "Fox naps in the green meadow";
const char kStoryTimes[] = "0.05;0.1;0.15;0.2;0.25;0.3";

// The page's scene: the names the book's page scripts use, as looping and
// labelled sprites held by the scene's layer timelines, a ground, the
// labels a page plays (its intro, landing and outro), and the story's text
// of each page and reading level ("P<page>L<level>", as the book names it).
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
      <Layers LayerCount="16">
        <StoryTextLayer Name="P1L1" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="150" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
        <StoryTextLayer Name="P1L2" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="190" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
        <StoryTextLayer Name="P1L3" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="230" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
        <StoryTextLayer Name="P2L1" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="150" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
        <StoryTextLayer Name="P2L2" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="190" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
        <StoryTextLayer Name="P2L3" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="20" Y="230" Width="300" Height="40" Size="17" Format="left"/></StoryTextLayer>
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

// The reward popup a badge shows (HUD_Reward.flx, scene "Scene 1"), as
// the demo book's is made: the popup, whose first two children hold the
// text and the title, with the labels it plays as it comes in and goes
// back.
const char kReward[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="3">
    <Sprite Name="rewardText" Duration="1"><Layers LayerCount="1"><TextLayer Name="field" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="0" Y="0" TransformX="0" TransformY="0" Width="88" Height="16" Size="12" Text="" Color="3C2814" Format="left"/></TextLayer></Layers></Sprite>
    <Sprite Name="rewardTitle" Duration="1"><Layers LayerCount="1"><TextLayer Name="field" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="0" Y="0" TransformX="0" TransformY="0" Width="88" Height="16" Size="12" Text="" Color="3C2814" Format="left"/></TextLayer></Layers></Sprite>
    <Sprite Name="rewardPopup" Duration="2">
      <NamedFrames KeyFrameCount="2"><Frame Name="BardgeTransIn" StartTime="0" Duration="1"/><Frame Name="BardgeTransBack" StartTime="1" Duration="1"/></NamedFrames>
      <Layers LayerCount="2">
        <SpriteLayer Name="text" Sprite="rewardText" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="6" Y="70" TransformX="6" TransformY="70" Animation="rewardText" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="title" Sprite="rewardTitle" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="6" Y="54" TransformX="6" TransformY="54" Animation="rewardTitle" NamedFrame="" Loop="loop"/></SpriteLayer>
      </Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Scene 1" Duration="1">
      <Layers LayerCount="1">
        <SpriteLayer Name="popup" Sprite="rewardPopup" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="6" Y="140" TransformX="6" TransformY="140" Animation="rewardPopup" NamedFrame="" Loop="play once"/></SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// The drawing popup the page's drawing element opens (the UI folder's
// DrawingInteractiblePopup.flx, scene "Scene 1"): its labels, its canvas,
// its exit button and the letters its word modes trace, each a stroke
// with its mask and its control points.
std::string popupXml() {
  std::string letters;
  for (const char* letter : {"Letter_b", "Letter_a", "Letter_t"}) {
    letters += std::string(R"(<Sprite Name=")") + letter + R"(" Duration="1"><Layers LayerCount="1">)" +
               R"(<SpriteLayer Name="Stroke1" Sprite="stroke" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" X="0" Y="0" TransformX="0" TransformY="0" Animation="stroke" NamedFrame="" Loop="play once"/></SpriteLayer>)" +
               "</Layers></Sprite>";
  }
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="6">
    <Sprite Name="exit" Duration="4">
      <NamedFrames KeyFrameCount="4"><Frame Name="Default" StartTime="0" Duration="1"/><Frame Name="Pressed" StartTime="1" Duration="1"/><Frame Name="Released" StartTime="2" Duration="1"/><Frame Name="Disabled" StartTime="3" Duration="1"/></NamedFrames>
      <Layers LayerCount="1"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="4"><Key StartTime="0" Duration="4" BoxWidth="32" BoxHeight="32"/></BoundingBoxLayer></Layers>
    </Sprite>
    <Sprite Name="mask" Duration="1">
      <Layers LayerCount="1"><BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="20" BoxHeight="60"/></BoundingBoxLayer></Layers>
    </Sprite>
    <Sprite Name="stroke" Duration="2">
      <NamedFrames KeyFrameCount="2"><Frame Name="Intro" StartTime="0" Duration="1"/><Frame Name="Complete" StartTime="1" Duration="1"/></NamedFrames>
      <Layers LayerCount="3">
        <SpriteLayer Name="Mask" Sprite="mask" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="0" Y="0" TransformX="0" TransformY="0" Animation="mask" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="Bounding_ControlPoint1" Sprite="mask" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="0" Y="0" TransformX="0" TransformY="0" Animation="mask" NamedFrame="" Loop="loop"/></SpriteLayer>
        <SpriteLayer Name="Bounding_ControlPoint2" Sprite="mask" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="0" Y="50" TransformX="0" TransformY="50" Animation="mask" NamedFrame="" Loop="loop"/></SpriteLayer>
      </Layers>
    </Sprite>
)") + letters + R"(
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Scene 1" Duration="3">
      <NamedFrames KeyFrameCount="3"><Frame Name="Intro" StartTime="0" Duration="1"/><Frame Name="LandingPage" StartTime="1" Duration="1"/><Frame Name="Outro" StartTime="2" Duration="1"/></NamedFrames>
      <Layers LayerCount="2">
        <SpriteLayer Name="Button_Exit" Sprite="exit" KeyFrameCount="1" Duration="3"><Key StartTime="0" Duration="3" X="420" Y="30" TransformX="420" TransformY="30" Animation="exit" NamedFrame="" Loop="play once"/></SpriteLayer>
        <DrawingCanvasLayer Name="DrawingCanvas_1" KeyFrameCount="1" Duration="3"><Key StartTime="0" Duration="3" Width="400" Height="200" X="40" Y="50" TransformX="40" TransformY="50"/></DrawingCanvasLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in || out.str().empty()) {
    std::fprintf(stderr, "lua_script: cannot read %s\n", path.c_str());
    std::abort();
  }
  return out.str();
}

std::string readSource(const char* relative) { return readFile(std::string(SB_FUZZ_SOURCE_DIR) + "/" + relative); }

void put(const std::string& text, const char* name) {
  std::filesystem::path path(name);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  sbfuzz::writeFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), name);
}

void put(const std::vector<std::uint8_t>& bytes, const char* name) {
  put(std::string(bytes.begin(), bytes.end()), name);
}

void stackEmpty(lua_State* L) {
  if (L && lua_gettop(L) != 0) std::abort();
}

// The book scene as the engine reaches it, over the book's two spreads:
// each spread holds its pages for the whole run, as the title's spreads
// do, made once from the book's page descriptions; a turn within a spread
// leaves the page shown (its OnTerminate runs as its scene goes), a turn to
// the other spread leaves every page of the spread, then the page asked
// for makes its scene again and starts. Each spread holds the scene file
// its pages are made from.
class Book : public Vireo::IBookScene, public Vireo::IBookSpread {
public:
  Book() {
    WqEngine* engine = WqEngine::instance();
    for (int spread = 0; spread < 2; ++spread) {
      m_spreads[spread].LoadFlashFile("Book/FieldScene.xml");
      for (int index = 0; index < 2; ++index) {
        auto& page = m_pages[spread][index];
        page = std::make_unique<SpreadPage>();
        page->SetSpread(&m_spreads[spread]);
        page->Init(engine->getPageResource(spread, index));
      }
    }
  }
  ~Book() override { leave(); }

  void show(int spread, int index) {
    if (m_spread >= 0 && spread != m_spread) {
      for (auto& page : m_pages[m_spread]) page->Desactivate();
    } else if (SpreadPage* shown = page()) {
      shown->Desactivate();
    }
    m_spread = spread;
    m_index = index;
    SpreadPage* next = page();
    next->CreateFlashScene();
    next->Activate();
    ++m_shown;
  }
  // The spread is left: each of its pages.
  void leave() {
    if (m_spread >= 0)
      for (auto& page : m_pages[m_spread]) page->Desactivate();
    m_spread = m_index = -1;
  }
  SpreadPage* page() { return m_spread >= 0 ? m_pages[m_spread][m_index].get() : nullptr; }
  int shown() const { return m_shown; }

  // The book scene.
  void TurnToPage(const PageTurningPair& pair) override {
    // A page turned to over and over (a script that turns at each
    // creation) is played a few times, then the run ends with it.
    if (pair.spreadIndex >= 0 && pair.spreadIndex < 2 && pair.pageIndex >= 0 && pair.pageIndex < 2 &&
        m_shown < kMostPages)
      show(pair.spreadIndex, pair.pageIndex);
  }
  IBookSpread* GetCurrentBookSpread() override { return this; }
  void PopupVDScene(const Word&) override {}
  bool IsVDPlaying() const override { return false; }
  // The spread.
  Vireo::IBookPage* GetCurrentPage() override { return page(); }
  void LaunchNextPage() override {
    if (SpreadPage* shown = page()) shown->SetState(eSPS_Outro);
  }

  static constexpr int kMostPages = 8;

private:
  Spread m_spreads[2];
  std::unique_ptr<SpreadPage> m_pages[2][2];
  int m_spread = -1, m_index = -1;
  int m_shown = 0;
};

// One frame as the book scene plays a spread: the title's clock moved on by
// the frame, the turn a script asked for, the script manager, the page, the
// HUD and the touch hints, the cues and the sound, the scene graphs.
void frame(Book& book, float dt) {
  host::Session::get().advanceClock(kFrameMicros);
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
  stackEmpty(crim::_internal::_current_lua_context());
}

// An input as the book scene hands it on (the page gives the HUD its turn).
void input(Book& book, const InputMessage& m) {
  if (SpreadPage* page = book.page()) page->ProcessInputs(m);
  stackEmpty(ScriptManager::instance().GetLuaState());
}

// ---- the rows a run calls ------------------------------------------------------
//
// SB_FUZZ_ROWS=<file>: each function of the table of bounds in the states
// an input runs in is wrapped, as the state is set up, by one that notes
// its row before it runs the function in the same frame (so a yield, an
// error's level and an upvalue are the function's own); after each input
// the file lists every row, "called" or "never", and, last, "rows: N of
// M called". Rows priced where they run (the functions other functions
// give back) are not wrapped: "unwrapped".

struct RowCount {
  bool on = false;
  std::string file;
  std::set<const scriptbox::FunctionBound*> called;
};

RowCount& rowCount() {
  static RowCount count;
  return count;
}

template <int kUpvalues>
int counted(lua_State* L) {
  // The bounded function's own upvalues end with its row and its function.
  rowCount().called.insert(
      static_cast<const scriptbox::FunctionBound*>(lua_touserdata(L, lua_upvalueindex(kUpvalues - 1))));
  const auto run = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(kUpvalues + 1)));
  return run(L);
}

const lua_CFunction kCounted[] = {nullptr, nullptr, counted<2>, counted<3>, counted<4>};

// Replaces each bounded function in the table at `index`, and in the tables
// and metatables it leads to, by its counted wrapper.
void wrapRows(lua_State* L, int index, std::set<const void*>& seen, int depth) {
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  if (depth > 6 || !lua_istable(L, index) || !seen.insert(lua_topointer(L, index)).second) return;
  lua_checkstack(L, 16);
  if (lua_getmetatable(L, index)) {
    wrapRows(L, -1, seen, depth + 1);
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (lua_istable(L, -1)) {
      wrapRows(L, -1, seen, depth + 1);
    } else if (lua_iscfunction(L, -1) && scriptbox::boundOf(L, -1)) {
      const int function = lua_gettop(L);
      int upvalues = 0;
      while (upvalues < 4 && lua_getupvalue(L, function, upvalues + 1)) ++upvalues;
      if (upvalues >= 2 && upvalues <= 4 && !lua_getupvalue(L, function, upvalues + 1)) {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(lua_tocfunction(L, function)));
        lua_pushcclosure(L, kCounted[upvalues], upvalues + 1);
        lua_pushvalue(L, -3);  // the key
        lua_insert(L, -2);
        lua_rawset(L, index);
      } else {
        lua_settop(L, function);
      }
    } else if (lua_isuserdata(L, -1) && lua_getmetatable(L, -1)) {
      wrapRows(L, -1, seen, depth + 1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

void wrapRows(lua_State* L) {
  if (!L || !rowCount().on) return;
  std::set<const void*> seen;
  wrapRows(L, LUA_GLOBALSINDEX, seen, 0);
  wrapRows(L, LUA_REGISTRYINDEX, seen, 0);
  stackEmpty(L);
}

void writeRows() {
  RowCount& count = rowCount();
  std::ofstream out(count.file, std::ios::trunc);
  std::size_t called = 0, wrapped = 0;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i) {
    const scriptbox::FunctionBound& row = scriptbox::functionBound(i);
    const char* state = !row.price ? "unwrapped" : count.called.count(&row) ? "called" : "never";
    if (row.price) ++wrapped;
    if (row.price && count.called.count(&row)) ++called;
    out << state << '\t' << row.library << '\t' << row.name << '\n';
  }
  out << "rows: " << called << " of " << wrapped << " called\n";
}

// ---- the same state for every input ----------------------------------------------
//
// What the working folder held before the first input: anything else an
// input leaves there (the player's folder and its files) goes after it.
std::set<std::string>& startingFiles() {
  static std::set<std::string> files;
  return files;
}

void removeNewFiles() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error))
    if (!startingFiles().count(entry.path().filename().string())) std::filesystem::remove_all(entry.path(), error);
  for (const auto& entry : std::filesystem::directory_iterator("players", error))
    std::filesystem::remove_all(entry.path(), error);
}

bool gAutoFadeAtStart = false;

}  // namespace

#ifdef SB_LUA_SCRIPT_LIBFUZZER
// Most of what a page script asks of the engine names something: a sprite,
// a label, a button, a word. Besides libFuzzer's own changes of bytes, one
// change in four puts a name the page or its HUD knows (each Name="..." of
// their scene files, each word of the story) in place of a quoted text of
// the input, so that a script's calls are tried on every name the page has,
// those its scene's timelines drive among them, as well as on names it
// never made. One change in eight puts another handler's name in place of
// one of the input's, so that the same calls are made from every place a
// script runs.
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
    // The story's words, which a page lights and reads.
    std::istringstream words(kStory);
    for (std::string word; words >> word;) all.push_back(word);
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

// The places a script runs: the handlers the page's and the HUD's scripts
// get (the script manager's LuaInteractibleScene.lua) and the coroutine
// state's entry.
const char* const kHandlers[] = {
    "OnCreate",      "OnTerminate",     "OnElementTouched", "OnElementTouchEnd", "OnStartDrag",    "OnDragged",
    "OnEndDrag",     "OnKeyDown",       "OnKeyUp",          "OnKeyHold",         "ProcessEvent",   "Pause",
    "OnEvent",       "OnPhyCollisioned", "OnDeviceTilt",    "OnDeviceShake",     "OnMicTrigger",   "OnButtonClick",
    "OnButtonDown",  "OnButtonUp",      "Update",           "OnShow",            "OnHide",         "main",
};

bool wordByte(std::uint8_t c) { return std::isalnum(c) || c == '_'; }

// The handler names of an input, each a whole word: [first, last) of each.
std::vector<std::pair<std::size_t, std::size_t>> handlerNames(const std::uint8_t* data, std::size_t size) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t i = 0; i < size; ++i) {
    if (!wordByte(data[i]) || (i > 0 && wordByte(data[i - 1]))) continue;
    std::size_t j = i;
    while (j < size && wordByte(data[j])) ++j;
    const std::string word(reinterpret_cast<const char*>(data + i), j - i);
    for (const char* handler : kHandlers)
      if (word == handler) found.emplace_back(i, j);
    i = j;
  }
  return found;
}

// Puts `text` in place of [first, last) of the input; false when it would
// not fit.
bool replaceSpan(std::uint8_t* data, std::size_t& size, std::size_t maxSize, std::size_t first, std::size_t last,
                 const std::string& text) {
  const std::size_t newSize = size - (last - first) + text.size();
  if (newSize > maxSize) return false;
  std::memmove(data + first + text.size(), data + last, size - last);
  std::memcpy(data + first, text.data(), text.size());
  size = newSize;
  return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                              unsigned int seed) {
  std::minstd_rand random(seed);
  switch (random() % 8) {
    case 0:
    case 1: {
      const auto texts = quotedTexts(data, size);
      const std::vector<std::string>& names = pageNames();
      if (texts.empty() || names.empty()) break;
      const auto [first, last] = texts[random() % texts.size()];
      if (replaceSpan(data, size, maxSize, first, last, names[random() % names.size()])) return size;
      break;
    }
    case 2: {
      // The same calls made from another place a script runs: as the page
      // goes (OnTerminate), at each frame, from a touch, in the coroutine
      // state.
      const auto found = handlerNames(data, size);
      if (found.empty()) break;
      const auto [first, last] = found[random() % found.size()];
      const char* handler = kHandlers[random() % std::size(kHandlers)];
      if (replaceSpan(data, size, maxSize, first, last, handler)) return size;
      break;
    }
    default:
      break;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
#endif
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  if (rflx::initialize() != 0) std::abort();
  host::Session& session = host::Session::get();
  session.setScriptTimeBound(kFuzzScriptTimeBound);
  // The title folder and the players' folders are the working folder's.
  const std::string here = std::filesystem::current_path().string();
  session.setTitlePath(here);
  session.setDataRoot(here + "/players");
  // SB_FUZZ_TRACE=<level> shows the engine's traces (a script stopped, and
  // why) while an input is looked into.
  if (const char* level = std::getenv("SB_FUZZ_TRACE")) setTraceLevel(unsigned(std::atoi(level)));
  if (const char* rows = std::getenv("SB_FUZZ_ROWS")) {
    rowCount().on = true;
    rowCount().file = rows;
  }
  put(readSource("samples/DemoBook/CommonScripts/ScriptManager.lua"), "CommonScripts/ScriptManager.lua");
  put(readSource("samples/DemoBook/CommonScripts/LuaInteractibleScene.lua"), "CommonScripts/LuaInteractibleScene.lua");
  put(kConfig, "config.xml");
  put(kBook, "Book/book.xml");
  put(kFlow, "Book/flow.xml");
  put(spreadXml("Field"), "Book/Field.xml");
  put(spreadXml("Brook"), "Book/Brook.xml");
  put(kScene, "Book/FieldScene.xml");
  put(kHud, "HUD_Mini.flx");
  put(kReward, "HUD_Reward.flx");
  put(readSource("samples/DemoBook/Data/DemoBook/UI/HUD_Reward.lua"), "HUD_Reward.lua");
  put(readFile(SB_FUZZ_FONT), "Data/Fonts/ZqAndaleSans.ttf");
  std::filesystem::create_directories("players");
  put("return {}", "Book/Scripts/Page.lua");
  put("return {}", "HUD.lua");
  // The story of each page at each level; the manual's table is empty.
  std::vector<std::pair<std::string, StoryText>> story;
  for (int spread = 0; spread < 2; ++spread)
    for (int page = 1; page <= 2; ++page)
      for (int level = 1; level <= 3; ++level)
        story.emplace_back(std::to_string(spread) + "_" + std::to_string(page) + "_L" + std::to_string(level) +
                               "_Story",
                           StoryText(kStory, kStoryTimes, nullptr, "X:20,Y:150,Width:300,Height:40"));
  put(encodeStoryTextFile(0, story), "Data/Fuzz/Languages/Story_US.stb");
  put(encodeStoryTextFile(0, {}), "Data/Fuzz/Languages/Manual_US.stb");
  // The film a page plays (the demo book's name, and another), made by our
  // video writer as the demo book's is.
  const std::string film = videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 300, {0xFF0000, 0x0000FF}, 0));
  if (film.empty()) std::abort();
  put(film, "Video/Sunrise.ogv");
  put(film, "Video/clip.mp4");
  // The drawing popup a page's drawing element opens: its scene, the demo
  // book's script of it, and its brush, a disc written by our PNG writer.
  put(popupXml(), "DrawingInteractiblePopup.flx");
  put(readSource("samples/DemoBook/Data/DemoBook/UI/DrawingInteractiblePopup.lua"), "DrawingInteractiblePopup.lua");
  {
    constexpr int kSide = 6;
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if ((x - 2.5) * (x - 2.5) + (y - 2.5) * (y - 2.5) <= 9) {
          std::uint8_t* p = &pixels[(y * kSide + x) * 4];
          p[0] = 0x20, p[1] = 0x30, p[2] = 0xA0, p[3] = 0xFF;
        }
    pngwriter::Picture brush;
    brush.width = brush.height = kSide;
    brush.pixels = pixels.data();
    brush.rowBytes = kSide * 4;
    std::vector<std::uint8_t> png;
    std::string error;
    if (!pngwriter::encode(brush, png, error)) std::abort();
    put(png, "Brush.png");
  }
  if (!gConfigFile.load("config.xml")) {
    std::fprintf(stderr, "lua_script: the configuration did not load\n");
    std::abort();
  }
  // The player's profile, made as the title starts (its reading path
  // draws and says its clue once, outside every input); each input makes
  // its records anew.
  GetTitleArchiver()->releaseRecords();
  for (const auto& entry : std::filesystem::directory_iterator("."))
    startingFiles().insert(entry.path().filename().string());

  // The title's start: its hooks, the scene graphs and the page factory;
  // the engine (the book, the sound system and the cue sequencer) is
  // started for each input.
  bookscene::WireTitle();
  if (!FTF_Initialize(nullptr)) std::abort();
  Vireo::SetEngineArchive(&TitleEngineArchiveLink());
  gAutoFadeAtStart = GESound::sndIsAutoFadeEnable();
  FlashRenderManager::instance().Init(2);
  RegisterSpreadPages();
  return 0;
}

namespace {

// One input played whole: a new title's engine, script state and
// coroutine state; the page made, played, turned, left for the other
// spread and made again; everything it made given back, so that the next
// input starts from the same state.
void play(const std::uint8_t* data, std::size_t size) {
  sbfuzz::writeFile(data, size, "Book/Scripts/Page.lua");
  sbfuzz::writeFile(data, size, "HUD.lua");
  scriptledger::startRun();
  GESound::sndEnableAutoFade(gAutoFadeAtStart);
  // The title's clock starts with the run, as the runner's virtual clock
  // does, and the random generators are as a new process has them: the C
  // library's (math.random, a sound picked from a bank, an element's idle
  // order) and the engine's own.
  host::Session::get().startVirtualClock();
  std::srand(1);
  tMath::iRandomSeed(0);
  WqEngine* engine = WqEngine::instance();
  engine->setBookName("Fuzz");
  WqEngine::startUp();
  if (engine->spreadNum() != 2 || !engine->getPageResource(1, 1)) {
    std::fprintf(stderr, "lua_script: the book did not load\n");
    std::abort();
  }
  // The scripted badge's text, as the configuration would hold it: the
  // input.
  AchievementConfig* badge = GetTitleArchiver()->data_of<ArchiveAchievement>()->getAchievementConfig(kScriptedBadgeId);
  if (!badge || badge->mType != kScriptedBadgeType) {
    std::fprintf(stderr, "lua_script: the scripted badge is not configured\n");
    std::abort();
  }
  badge->mScript.assign(reinterpret_cast<const char*>(data), size);
  // Each input gets new states, as a new title has, and gives them back
  // before it returns: what an input makes, it frees.
  struct Closer {
    ~Closer() {
      WqEngine::instance()->setGameScene(nullptr);
      // The reward popups' manager holds the UI manager: it goes first.
      RewardBardgeManager::resetToNeverCreated();
      // The page shown (a drawing popup a script left open) is taken off
      // the screen before the pages go, so each input ends with none shown
      // (the title itself never ends its UI manager).
      if (UIManager::isCreated()) UIManager::instance().SetCurrentUI(nullptr);
      UIManager::resetToNeverCreated();
      ISSnd_StopAllSequencer();
      ScriptManager::resetToNeverCreated();
      crim::cmUninit();
      STDisk::Release();
      WqEngine::shutDown();
      GetTitleArchiver()->releaseRecords();
      removeNewFiles();
    }
  } closer;
  ScriptManager& manager = ScriptManager::instance();
  lua_State* L = nullptr;
  {
    // The coroutine state first, as the title makes it: the engine's
    // registration gives it the badge functions too.
    if (crim::cmInit() != 0) std::abort();
    if (!manager.Init("CommonScripts/ScriptManager.lua")) {
      std::fprintf(stderr, "lua_script: the script manager did not start\n");
      std::abort();
    }
    L = manager.GetLuaState();
    bookscene::RegisterTitleScripts(L);
    wrapRows(L);
    wrapRows(crim::_internal::_current_lua_context());
  }
  stackEmpty(L);

  {
    Book book;
    // The HUD first, hidden, as the book scene starts.
    {
      if (bookscene::hooks().createSpreadUI) bookscene::hooks().createSpreadUI();
      if (Vireo::IBookUI* ui = Vireo::BookUI()) ui->SetCurrentUIVisible(false);
    }
    engine->setGameScene(&book);
    engine->gotoPage(PageTurningPair{0, 0});
    engine->applyPendingTurn();
    // The intro and the reading, then the landing with its HUD.
    const float f = float(kFrameMicros) / 1e6f;
    for (int i = 0; i < 3; ++i) frame(book, f);
    // A round traced right: the title checks its scripted badges, whose
    // script (the input) runs in the coroutine state.
    WqEngine::CheckGeneralBadge(kScriptedBadgeType, "i", 1);
    stackEmpty(crim::_internal::_current_lua_context());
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
    }
    // The frame may turn the page (a handler asked for it): the page that
    // leaves the pause is the one shown after it.
    frame(book, f);
    if (SpreadPage* page = book.page()) {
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
    // Another round traced right, on the page turned to (a badge the first
    // check completed is not run again).
    WqEngine::CheckGeneralBadge(kScriptedBadgeType, "i", 2);
    frame(book, f);
    // The other spread's first page, as the contents' card turns there (the
    // page shown goes, its OnTerminate run), played a while, then back to
    // this spread's first page, and a while there.
    engine->gotoPage(PageTurningPair{1, 0});
    for (int i = 0; i < 3; ++i) frame(book, f);
    if (book.page()) input(book, InputMessage::touch(IMT_TouchDown, 0, 310, 160));
    frame(book, f);
    engine->gotoPage(PageTurningPair{0, 0});
    for (int i = 0; i < 3; ++i) frame(book, f);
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
  if (rowCount().on) writeRows();
}

// SB_FUZZ_AGAIN=1: each input is played twice, and what its scripts say
// each time (the lines they print or trace) is kept: an input that does not
// start from the same state the second time (a flag, a record, a file the
// first time left) finds other things, and the run stops naming the first
// line that differs. The engine's own traces are left out (some are said
// once a process), and so is a script's line that tells of the clock.
std::vector<std::string> playTraced(const std::uint8_t* data, std::size_t size) {
  const unsigned level = getTraceLevel();
  std::fflush(stdout);
  const int saved = ::dup(1);
  std::FILE* log = std::tmpfile();
  if (saved < 0 || !log) std::abort();
  ::dup2(::fileno(log), 1);
  setTraceLevel(1);
  play(data, size);
  std::fflush(stdout);
  setTraceLevel(level);
  ::dup2(saved, 1);
  ::close(saved);
  std::vector<std::string> lines;
  std::rewind(log);
  char line[4096];
  while (std::fgets(line, sizeof line, log)) {
    const std::string text(line);
    const bool script = text.find("ScriptManager/ScriptManager(") != std::string::npos ||
                        text.find("[Script") != std::string::npos;
    if (!script || text.find(" ms") != std::string::npos || text.find("time") != std::string::npos) continue;
    lines.push_back(text);
  }
  std::fclose(log);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool again = std::getenv("SB_FUZZ_AGAIN") != nullptr;
  if (!again) {
    play(data, size);
    return 0;
  }
  const std::vector<std::string> first = playTraced(data, size);
  const std::vector<std::string> second = playTraced(data, size);
  if (first != second) {
    std::size_t i = 0;
    while (i < first.size() && i < second.size() && first[i] == second[i]) ++i;
    std::fprintf(stderr, "lua_script: the input played again gave other lines from line %zu:\n  first:  %s  again:  %s",
                 i + 1, i < first.size() ? first[i].c_str() : "(none)\n",
                 i < second.size() ? second[i].c_str() : "(none)\n");
    std::abort();
  }
  return 0;
}
