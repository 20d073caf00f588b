// The book scene on a small two-spread book: the start-up order, the first
// spread load through the worker, a turn inside the spread (no load) and a
// turn to the other spread (a load); the start-page keys; the frame step
// limits; and drawing while a video plays. Then the same book wired as the
// title wires it, with HUD files on disk: the spread HUD, reward popups, the
// touch hints and their record, story-text services, the idle switch and the
// usage log's exit reason.
#include "DataBase/SpreadResource.h"
#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/System.h"
#include "GameStates/BookMiniGameHost.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/BookWiring.h"
#include "GameStates/GameScene.h"
#include "GameStates/TitleScripts.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "HudFixture.h"
#include "IStage/ISCore.h"
#include "Interactibles/SpreadElement.h"
#include "UI/RewardBardge.h"
#include "UI/UIBookServices.h"
#include "Vireo/EngineArchive.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Loading/LoadingManager.h"
#include "MiniGames/SceneLinks.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/HostSession.h"
#include "Spreads/PlainSpreadPage.h"
#include "Spreads/Spread.h"
#include "UserArchive/ArchiveMess.h"
#include "Vireo/WqEngine.h"
#include "rendertest/GLTestSupport.h"
#include "support/BookFixture.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace enginetest;
using Vireo::WqEngine;

std::vector<std::string> gLog;
void log(const std::string& s) { gLog.push_back(s); }

struct LogPage : PlainSpreadPage {
  std::string name;
  void Init(PageResource* res) override {
    name = res ? res->m_name : "";
    PlainSpreadPage::Init(res);
  }
  void Activate() override {
    log("activate " + name);
    PlainSpreadPage::Activate();
  }
  bool ProcessInputs(const InputMessage&) override {
    log("input " + name);
    return true;
  }
  void SentEventToScript(const char* event, int value) override {
    log("event " + name + " " + event + " " + std::to_string(value));
  }
};

struct LogUI : Vireo::IBookUI {
  void SendEventToCurrentUI(const char* name, int value) override {
    log("ui event " + std::string(name) + " " + std::to_string(value));
  }
  void SetCurrentUIVisible(bool visible) override { log(std::string("ui visible ") + (visible ? "1" : "0")); }
  void SetInputEnabled(bool) override {}
  PageTurningPair GetSpreadTurningPair(const std::string&) const override { return {}; }
  PageTurningPair GetMiniGameTurningPair(const std::string&) const override { return {}; }
};

struct Dictionary : bookscene::IPictureDictionary {
  bool playing = false;
  void Play(const Word&) override { playing = true; }
  bool IsPlaying() const override { return playing; }
  void Update(float) override {}
  bool InputMsgHandler(const InputMessage&) override {
    log("dictionary input");
    return true;
  }
};

class BookScene : public sbtest::RenderTest {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(rflx::initialize(), 0); }
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sys::startGlobalTimer();
    gLog.clear();
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    const std::string base = "Data/Demo/Book/";
    ASSERT_TRUE(write(base + "book.xml", bookXml({reference("eRT_FlowChart", "flow.xml")},
                                                 {spread("First", "s0.xml"), spread("Second", "s1.xml")})));
    ASSERT_TRUE(write(base + "s0.xml", spreadDescription({}, {booktest::page("P1"), booktest::page("P2")})));
    ASSERT_TRUE(write(base + "s1.xml", spreadDescription({}, {booktest::page("Q1")})));
    int two = 2;
    ASSERT_TRUE(write(base + "flow.xml", booktest::flowChartXml({booktest::start(0, 1),
                                                                 booktest::range(1, "First", "P1", "P2", &two),
                                                                 booktest::unique(2, "Second", "Q1", nullptr)})));
    SetSpreadPageFactory([]() -> ISpreadPage* { return new LogPage(); });
    Vireo::SetBookUI(&ui);
    bookscene::Hooks& h = bookscene::hooks();
    h = bookscene::Hooks();
    h.createPictureDictionary = [this]() -> bookscene::IPictureDictionary* {
      log("dictionary");
      dictionary = new Dictionary();
      return dictionary;
    };
    h.createSpreadUI = [] { log("spread UI"); };
  }
  void TearDown() override {
    scene.reset();
    WqEngine::shutDown();
    gConfigFile.unload();
    bookscene::hooks() = bookscene::Hooks();
    Vireo::SetBookUI(nullptr);
    SetSpreadPageFactory(nullptr);
    sbtest::RenderTest::TearDown();
  }
  void configure(const std::string& startSpread, const std::string& startPage, std::vector<El> root = {},
                 std::vector<El> book = {}) {
    if (!startSpread.empty()) root.push_back(El("P").a("name", "StartSpread").a("type", "int").a("value", startSpread));
    if (!startPage.empty()) root.push_back(El("P").a("name", "StartPage").a("type", "int").a("value", startPage));
    book.push_back(prop("BookStructPath", "Data/Demo/Book/book.xml"));
    El config("Config");
    config.c(node("Root", root));
    config.c(El("Item").a("name", "Book").a("nodeType", "childNode").c(
        node("Demo", book)));
    ASSERT_TRUE(write(box.title.file("config.xml"), config.document()));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
    WqEngine::instance()->setBookName("Demo");
  }
  void enter() {
    scene = std::make_unique<GameScene>();
    RDataStreamShell params{};
    scene->EnterScene(params);
  }
  // Frames until the scene plays (bounded); the worker needs real time.
  int playSpread() {
    int frames = 0;
    do {
      scene->OnUpdate(0.016f);
      ++frames;
      if (scene->GetState() != GameScene::ePlaying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (scene->GetState() != GameScene::ePlaying && frames < 5000);
    return frames;
  }
  int currentPage() const {
    Spread* s = scene->GetCurrentSpread();
    return s ? s->GetCurrentPageIndex() : -1;
  }

  sbtest::HostSandbox box;
  LogUI ui;
  Dictionary* dictionary = nullptr;
  std::unique_ptr<GameScene> scene;
};

TEST_F(BookScene, EntersInOrderLoadsTheFirstSpreadThenTurnsWithinAndAcross) {
  configure("", "");
  ArchiveMess* mess = GetTitleArchiver()->data_of<ArchiveMess>();
  mess->mValues[4] = 0;  // auto-turn on
  mess->mValues[5] = 1;  // user recording on
  enter();
  WqEngine* engine = WqEngine::instance();
  EXPECT_EQ(gLog, (std::vector<std::string>{"dictionary", "spread UI", "ui visible 0"}));
  EXPECT_EQ(engine->getGameScene(), scene.get());
  EXPECT_TRUE(engine->getAutoTurnPage());
  EXPECT_TRUE(engine->isUserRecordEnable());
  ASSERT_EQ(scene->GetSpreads().size(), 2u);
  EXPECT_EQ(scene->GetSpreads()[0]->GetPageCount(), 2);
  EXPECT_EQ(scene->GetState(), GameScene::eIdle);

  // Input is ignored until a spread plays.
  InputMessage msg{};
  EXPECT_FALSE(scene->InputMsgHandler(msg));
  gLog.clear();

  // The first frame hands the reading path's turn to the scene: a load.
  scene->OnUpdate(0.016f);
  EXPECT_EQ(scene->GetCurrentSpreadIndex(), 0);
  if (scene->GetState() == GameScene::eLoading) {
    EXPECT_FALSE(scene->InputMsgHandler(msg));
    EXPECT_TRUE(LoadingManager::instance().IsShown());
  }
  playSpread();
  ASSERT_EQ(scene->GetState(), GameScene::ePlaying);
  EXPECT_EQ(currentPage(), 0);
  EXPECT_FALSE(LoadingManager::instance().IsShown());
  EXPECT_TRUE(scene->InputMsgHandler(msg));
  EXPECT_EQ(gLog, (std::vector<std::string>{"ui visible 0", "ui event HideHUD 0", "activate P1", "input P1"}));

  // Another page of the same spread: switched in the next frame, no load.
  gLog.clear();
  ASSERT_TRUE(engine->GotoPage(0, 1));
  scene->OnUpdate(0.016f);
  EXPECT_EQ(scene->GetState(), GameScene::ePlaying);
  EXPECT_EQ(currentPage(), 1);
  EXPECT_FALSE(LoadingManager::instance().IsShown());
  EXPECT_EQ(gLog, (std::vector<std::string>{"activate P2"}));

  // While the picture dictionary plays, it takes the input.
  dictionary->playing = true;
  gLog.clear();
  EXPECT_TRUE(scene->InputMsgHandler(msg));
  EXPECT_EQ(gLog, (std::vector<std::string>{"dictionary input"}));
  dictionary->playing = false;

  // The other spread: a load, then its page.
  gLog.clear();
  ASSERT_TRUE(engine->gotoNextPage());
  scene->OnUpdate(0.016f);
  EXPECT_EQ(scene->GetCurrentSpreadIndex(), 1);
  EXPECT_EQ(scene->GetSpreads()[0]->GetCurrentPageIndex(), -1);  // the old spread is deactivated
  playSpread();
  EXPECT_EQ(currentPage(), 0);
  EXPECT_EQ(gLog.back(), "activate Q1");
}

TEST_F(BookScene, ScriptsSeeTheEngineHudHintAndDrawingClasses) {
  configure("", "");
  enter();
  lua_State* L = ScriptManager::instance().GetLuaState();
  ASSERT_NE(L, nullptr);
  for (const char* name : {"WqEngine", "VroInstance", "UIScriptInterface", "IndicatorDone",
                           "DrawingInteractible", "InteractibleScene", "InteractibleSpreadPage"}) {
    lua_getglobal(L, name);
    EXPECT_FALSE(lua_isnil(L, -1)) << name;
    lua_pop(L, 1);
  }
  // Each class is registered once, so the HUD's and the page's scene
  // objects still pass as the scene class their methods come from.
  ASSERT_EQ(luaL_dostring(L, "return rawget(UIScriptInterface, '__parent') == InteractibleScene and "
                             "rawget(InteractibleSpreadPage, '__parent') == InteractibleScene and "
                             "rawget(SpreadElement, '__parent') == InteractibleElement"),
            0);
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
}

// The classes a subclass names as its parent, as the scripts see them.
bool parentsHold(lua_State* L) {
  if (luaL_dostring(L, "return rawget(UIScriptInterface, '__parent') == InteractibleScene and "
                       "rawget(InteractibleSpreadPage, '__parent') == InteractibleScene and "
                       "rawget(SpreadElement, '__parent') == InteractibleElement") != 0)
    return false;
  const bool hold = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return hold;
}

TEST_F(BookScene, TheTitlesScriptClassesAreRegisteredOnceInEachScriptState) {
  configure("", "");
  enter();
  lua_State* L = ScriptManager::instance().GetLuaState();
  ASSERT_NE(L, nullptr);
  std::vector<int> classes;
  for (const char* name : {"InteractibleScene", "InteractibleElement", "UIScriptInterface", "WqEngine"}) {
    lua_getglobal(L, name);
    ASSERT_TRUE(lua_istable(L, -1)) << name;
    classes.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  // Set up again in the same state (a bench or a test entering twice), the
  // classes the scripts hold stay the ones their subclasses name.
  bookscene::RegisterTitleScripts(L);
  bookscene::RegisterTitleScripts(nullptr);
  int i = 0;
  for (const char* name : {"InteractibleScene", "InteractibleElement", "UIScriptInterface", "WqEngine"}) {
    lua_getglobal(L, name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classes[i++]);
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << name << " was registered again";
    lua_pop(L, 2);
  }
  EXPECT_TRUE(parentsHold(L));

  // The title entered again has a new script state, set up in full.
  scene.reset();
  enter();
  lua_State* again = ScriptManager::instance().GetLuaState();
  ASSERT_NE(again, nullptr);
  lua_getglobal(again, "InteractibleScene");
  EXPECT_TRUE(lua_istable(again, -1));
  lua_pop(again, 1);
  EXPECT_TRUE(parentsHold(again));
}

TEST_F(BookScene, MiniGamesReachTheShownPageThroughTheSceneHostWhileTheSceneLives) {
  configure("", "");
  minigame::sendSpreadEvent("Early", 1);  // no scene yet: the silent host
  enter();
  EXPECT_NE(dynamic_cast<BookMiniGameHost*>(&MiniGameHost()), nullptr);
  playSpread();
  gLog.clear();
  minigame::sendSpreadEvent("Go", 3);
  MiniGameHost().SendSpreadEvent("Saved_btn", 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"event P1 Go 3", "event P1 Saved_btn 0"}));
  EXPECT_EQ(MiniGameHost().GetSpreadPageString(), "0_1");  // pages counted from 1
  EXPECT_EQ(MiniGameHost().GetFlashScene(), static_cast<FlashGroupNode*>(WqEngine::instance()->getFlashScene()));
  EXPECT_FALSE(MiniGameHost().AnyCueHoldsAWait());
  scene.reset();
  EXPECT_EQ(dynamic_cast<BookMiniGameHost*>(&MiniGameHost()), nullptr);
  gLog.clear();
  minigame::sendSpreadEvent("Late", 1);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(BookScene, TheHostRecordsWithATimeLimitAndLeavesAnotherCaptureAlone) {
  BookMiniGameHost host;
  const std::string voice = box.data.file("record.wav");
  EXPECT_FALSE(host.StartAudioCapture(voice, 30));  // no application object yet
  std::unique_ptr<EgApp> app(new EgApp(nullptr));
  app->initDevice();

  EXPECT_FALSE(host.StartAudioCapture("", 30));
  ASSERT_TRUE(host.StartAudioCapture(voice, 2));
  EXPECT_TRUE(host.IsAudioCaptureRunning());
  host::Session::get().advanceClock(1900000);
  EXPECT_TRUE(host.IsAudioCaptureRunning());
  host::Session::get().advanceClock(200000);
  EXPECT_FALSE(host.IsAudioCaptureRunning());  // the limit ended it
  sbtest::Sound recorded;
  ASSERT_TRUE(sbtest::readSound(voice, recorded));
  EXPECT_EQ(recorded.frames(), 2 * host::kMicrophoneRate);

  // A page sensor holds the microphone: the game may not take it over, and
  // stopping the game's recording leaves the sensor listening.
  ASSERT_TRUE(app->startAudioCapture());
  EXPECT_FALSE(host.StartAudioCapture(voice, 30));
  host.StopAudioCapture();
  EXPECT_TRUE(app->isAudioCaptureEnabled());
  EXPECT_TRUE(app->stopAudioCapture());

  // Stopped by the game before its limit; a registered host stops its
  // capture when it is taken back.
  ASSERT_TRUE(host.StartAudioCapture(voice, 30));
  host.StopAudioCapture();
  EXPECT_FALSE(host.IsAudioCaptureRunning());
  EXPECT_EQ(host::runningCaptureCount(), 0);
  host.Register();
  ASSERT_TRUE(host.StartAudioCapture(voice, 30));
  host.Unregister();
  EXPECT_EQ(host::runningCaptureCount(), 0);
  EXPECT_EQ(dynamic_cast<BookMiniGameHost*>(&MiniGameHost()), nullptr);
  app->Exit();
}

TEST_F(BookScene, StartKeysOutsideTheBookOpenThePathsFirstPage) {
  struct Case {
    const char* spread;
    const char* page;
    int wantSpread;
  } cases[] = {
      {"1", "1", 1},  // a valid start
      {"1", "0", 0},  // page index -1
      {"0", "3", 0},  // beyond the spread's pages (the first page would be 0 either way)
      {"2", "1", 0},  // no such spread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spread) + "/" + c.page);
    configure(c.spread, c.page);
    enter();
    playSpread();
    EXPECT_EQ(scene->GetCurrentSpreadIndex(), c.wantSpread);
    EXPECT_EQ(currentPage(), 0);
    scene.reset();
    WqEngine::shutDown();
  }
}

// A worker that is slow to begin, as a long file read would be: it waits at
// a gate the test opens.
LoadingManager::WorkerFn gSlowFn = nullptr;
void* gSlowArg = nullptr;
struct Gate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<bool> passed{false};
  void letThrough() {
    {
      std::lock_guard<std::mutex> hold(lock);
      open = true;
    }
    opened.notify_all();
  }
} gSlowGate;
void slowWorker(void*) {
  {
    std::unique_lock<std::mutex> hold(gSlowGate.lock);
    gSlowGate.opened.wait(hold, [] { return gSlowGate.open; });
  }
  gSlowGate.passed = true;
  gSlowFn(gSlowArg);
}
tthread::thread* slowStarter(LoadingManager::WorkerFn fn, void* arg) {
  gSlowFn = fn;
  gSlowArg = arg;
  return new tthread::thread(slowWorker, nullptr);
}

TEST_F(BookScene, LeavingInTheFrameAfterASpreadLoadStartsStopsTheWorkerFirst) {
  configure("", "");
  enter();
  LoadingManager::SetThreadStarter(slowStarter);
  gSlowGate.open = false;
  gSlowGate.passed = false;
  struct Restore {
    // (A failed check before the gate opens must not leave the worker waiting.)
    ~Restore() {
      gSlowGate.letThrough();
      LoadingManager::SetThreadStarter(nullptr);
    }
  } restore;
  scene->OnUpdate(0.016f);  // the first spread starts loading
  ASSERT_EQ(scene->GetState(), GameScene::eLoading);
  ASSERT_TRUE(LoadingManager::instance().HasWorker());
  // The title leaves in the next frame, the worker not yet begun (a second
  // frame would wait for it on the virtual clock): it begins as the scene
  // goes with its spreads and the load argument.
  EXPECT_FALSE(gSlowGate.passed);
  gSlowGate.letThrough();
  scene.reset();
  EXPECT_TRUE(gSlowGate.passed);
  EXPECT_FALSE(LoadingManager::instance().HasWorker());
  EXPECT_FALSE(LoadingManager::instance().IsShown());
}

TEST_F(BookScene, AVideoCoversTheSceneAfterSixFramesUntilAFrameAfterItEnds) {
  FlashRenderManager::instance().Init(2);
  bool playing = false;
  int videoRenders = 0;
  bookscene::hooks().isVideoPlaying = [&] { return playing; };
  bookscene::hooks().renderVideo = [&] { ++videoRenders; };
  GameScene s;
  std::string drawn;
  for (int call = 0; call < 13; ++call) {
    playing = call >= 1 && call <= 10;  // the video plays for ten render calls
    s.OnRender();
    drawn += s.DrewLastFrame() ? 'D' : '.';
  }
  // Before the video; its first six calls drawn; the next four covered; the
  // first call after it ended covered too; then drawing again.
  EXPECT_EQ(drawn, "D" "DDDDDD" "...." "." "D");
  EXPECT_EQ(videoRenders, 10);
}


// The book as the title wires it: the real UI manager, reward popups and
// touch hints over HUD files of the test's own, story texts with a localised
// resume text.
class WiredBookScene : public BookScene {
protected:
  void SetUp() override {
    BookScene::SetUp();
    bookscene::hooks() = bookscene::Hooks();
    bookscene::WireTitle();
    Vireo::SetBookUI(&UIManager::instance());
    ASSERT_TRUE(write("ui/HUD_Mini.flx", hudtest::hudXml()));
    ASSERT_TRUE(write("ui/HUD_Reward.flx", hudtest::hudXml()));
    StoryText resume("Shall we go on?", nullptr, nullptr, nullptr);
    resume.m_text = "Shall we go on?";
    StoryText story("A fox", nullptr, nullptr, nullptr);
    writeTable("Data/Demo/Languages/Manual_US.stb", {{"System_Resume_Popup", resume}});
    writeTable("Data/Demo/Languages/Story_US.stb",
               {{"0_1_L1_Story", story}, {"0_1_L2_Story", story}, {"0_1_L3_Story", story}});
  }
  void TearDown() override {
    // The UI manager and the popup manager outlive the test; the next
    // scene's new scene graphs must not take their pages with them.
    if (RewardBardgeManager::isCreated() && RewardBardgeManager::instance().GetPage())
      RewardBardgeManager::instance().GetPage()->RemoveFromRender();
    UIManager::instance().RemoveUI("SPREAD_UI");
    IndicatorManager::instance().Init(nullptr);
    Vireo::SetRewardPopup(nullptr);
    UIBook::SetTextServices(nullptr);
    UIBook::SetIndicatorRecord(nullptr);
    SpreadElement::SetIdleAnimationSwitch(nullptr);
    appSetTitleExitReasonHandler(nullptr);
    BookScene::TearDown();
  }
  void writeTable(const std::string& path, const std::vector<std::pair<std::string, StoryText>>& entries) {
    const std::vector<unsigned char> bytes = encodeStoryTextFile(0, entries);
    ASSERT_TRUE(write(path, std::string(bytes.begin(), bytes.end())));
  }
  void start() {
    configure("", "", {prop("UIBasePath", "ui/")}, {prop("StoryTextMdd", "Story"), prop("StoryTextManual", "Manual")});
    enter();
    playSpread();
    ASSERT_EQ(scene->GetState(), GameScene::ePlaying);
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) scene->OnUpdate(dt);
  }
  static FlashNode* hudNode(const char* name) {
    UIPage* hud = UIManager::instance().GetUI("SPREAD_UI");
    return hud && hud->GetFlashScene() ? hud->GetFlashScene()->GetChild(name, true) : nullptr;
  }
};

TEST_F(WiredBookScene, TheSceneMakesTheHudAndTheHudReadsTheEnginesTexts) {
  start();
  UIPage* hud = UIManager::instance().GetUI("SPREAD_UI");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(UIManager::instance().GetCurrentUI(), hud);
  EXPECT_FALSE(hud->GetVisible());  // hidden until a page lands

  // The read-story button follows the page's story text.
  FlashNode* readStory = hudNode("ReadStory");
  ASSERT_NE(readStory, nullptr);
  WqEngine::instance()->setHUDShow(true);
  EXPECT_TRUE(readStory->IsVisible());

  // The resume prompt shows the story texts' localised line, not the
  // configured one.
  UIManager::instance().ShowResumePrompt();
  auto* text = dynamic_cast<TextNode*>(hudNode("Text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "Shall we go on?");
}

TEST_F(WiredBookScene, ABadgeShowsItsPopupWhileTheSpreadPlays) {
  start();
  WqEngine::ShowLevelUpPopUp();
  ASSERT_TRUE(RewardBardgeManager::isCreated());
  RewardBardgeManager& rewards = RewardBardgeManager::instance();
  ASSERT_NE(rewards.GetPage(), nullptr);
  EXPECT_TRUE(rewards.GetPage()->GetVisible());
  // The scene's frames run the popup cycle: in, on screen, back, hidden.
  frames(1);
  EXPECT_EQ(rewards.GetState(), RewardBardgeManager::kTransitionIn);
  EXPECT_EQ(rewards.GetPage()->GetTitleField()->GetText(), "Level Up!");
  frames(60);
  EXPECT_EQ(rewards.GetState(), RewardBardgeManager::kIdle);
  EXPECT_FALSE(rewards.GetPage()->GetVisible());
}

TEST_F(WiredBookScene, TouchHintsRunEveryFrameAndADonePageIsSaved) {
  start();
  ArchiveMess* mess = GetTitleArchiver()->data_of<ArchiveMess>();
  mess->mIndicators.clear();
  Indicator hint;
  hint.m_type = eIT_MNR;
  std::vector<Indicator> hints = {hint};
  IndicatorManager& manager = IndicatorManager::instance();
  ASSERT_EQ(manager.GetNode(), dynamic_cast<SpriteNode*>(hudNode("Indicator")));
  WqEngine::instance()->setHUDShow(true);  // as on a landed page
  for (int visit = 0; visit < 2; ++visit) {
    hints[0].m_state = IndicatorManager::kOpen;
    manager.EnterNewPage(&hints);
    manager.NotifyIndicatorDone(eIT_MNR);
    ASSERT_EQ(manager.GetMode(), IndicatorManager::kPlayingOut);
    frames(15);  // "Out" (one time unit) ends and the scene's frame hides the hint
    EXPECT_EQ(manager.GetMode(), IndicatorManager::kAllDone);
  }
  // Spread 0, page 0 + 1, recorded once in the save file's record.
  ASSERT_EQ(mess->mIndicators.size(), 1u);
  EXPECT_EQ(mess->mIndicators.front().first, 0);
  EXPECT_EQ(mess->mIndicators.front().second, 1);
}

TEST_F(WiredBookScene, IdleAnimationsFollowTheEnginesSwitch) {
  ASSERT_TRUE(write("./idle.flx", "<?xml version=\"1.0\"?><FlashFile FrameRate=\"24\"><Sprites Count=\"1\">" +
                                    hudtest::sprite("fox", {"Random0"}, {hudtest::box(10, 10, 1)}) +
                                    "</Sprites><Scenes Count=\"0\"></Scenes></FlashFile>"));
  FlashFile file;
  ASSERT_TRUE(file.Load("./idle.flx"));
  std::unique_ptr<SpriteNode> node(file.CreateSprite("fox"));
  ASSERT_NE(node, nullptr);
  SpreadElement fox;
  fox.SetRenderObject(node.get());
  WqEngine* engine = WqEngine::instance();
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    engine->enableIdleAnimation(on);
    for (int i = 0; i < 7; ++i) fox.Update(1.0f);  // past the idle delay
    EXPECT_EQ(node->IsPlaying(), on);
  }
  engine->enableIdleAnimation(true);
}

TEST_F(WiredBookScene, TheUsageLogHearsTheExitReason) {
  EXPECT_EQ(appGetTitleExitReasonHandler(), &ISCore_OnTitleExitReason);
}

}  // namespace
