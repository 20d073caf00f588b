// The spread page's state machine on a small book: the engine on a loaded
// book with scene and HUD doubles, the real sequencer for cues, the page's
// scene from the interactibles' scene file and a script manager whose
// instances log every call.
#include "Activities/ActivityBase.h"
#include "DataBase/Curriculum/CurriculaBase.h"
#include "GEBase/Rflx/RflxClass.h"
#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "IStage/ISMediaText.h"
#include "IStage/StoryTextLayer.h"
#include "DataBase/SpreadResource.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "InteractiblesFixture.h"
#include "VideoWriters.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "rendertest/GLTestSupport.h"
#include "MiniGames/DrawAndRecord/DrawAndRecord.h"
#include "MiniGames/MiniGameBase.h"
#include "SequencerSupport.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/PageActivityHost.h"
#include "Spreads/SpreadPage.h"
#include "UI/Drawing/DrawingInteractible.h"
#include "UI/SpreadUI.h"
#include "UI/UIManager.h"
#include "HudFixture.h"
#include "UserArchive/EngineArchiveLink.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"
#include "AchievementFixture.h"
#include "support/BookDoubles.h"
#include "support/BookFixture.h"

#include <algorithm>
#include <memory>

namespace {

using Vireo::WqEngine;
using enginetest::El;

struct FakeActivity : ActivityBase {
  bool finished = false;
  int updates = 0, pushDowns = 0;
  bool* destroyed = nullptr;
  void Update(float) override { ++updates; }
  void PushDown() override { ++pushDowns; }
  bool IsFinished() override { return finished; }
  bool ProcessInputs(const InputMessage&) override { return true; }
  void Destroy() override {
    if (destroyed) *destroyed = true;
  }
};

struct FakeGame : IMiniGameBase {
  explicit FakeGame(const ParamMap& p) : IMiniGameBase(p) {}
  bool over = false;
  int exits = 0;
  int enter() override { return 0; }
  int exit() override {
    ++exits;
    return 0;
  }
  int update(float) override { return 0; }
  bool isMiniGameOver() override { return over; }
};

// The interactibles fixture's Lua helpers, reached without its fixture.
struct Lua : itest::InteractiblesTest {
  using itest::InteractiblesTest::lua;
  using itest::InteractiblesTest::takeLog;
};

class PageTest : public seqtest::Sequencer {
protected:
  static void SetUpTestSuite() {
    rflx::initialize();
    file = new FlashFile();
    ASSERT_TRUE(file->LoadXmlFromMemory(itest::kSceneXml, (unsigned)std::string(itest::kSceneXml).size(), "Data"));
    static sbtest::TempDir dir;
    ASSERT_TRUE(sbtest::writeFile(dir.file("ScriptManager.lua"), sbtest::kRecordingScriptManagerLua));
    ASSERT_TRUE(ScriptManager::instance().Init(dir.file("ScriptManager.lua").c_str()));
    RegisterSpreadPageLua(ScriptManager::instance().GetLuaState());
    DrawingInteractible::RegisterToLua(ScriptManager::instance().GetLuaState());
  }
  static void TearDownTestSuite() {
    delete file;
    file = nullptr;
  }

  void SetUp() override {
    Sequencer::SetUp();
    // Spread 0: a plain page, an activity page, a mini-game page (game 0);
    // spread 1: one page. The reading path runs through all of them.
    using enginetest::write;
    ASSERT_TRUE(write("Book/book.xml", enginetest::bookXml({enginetest::reference("eRT_FlowChart", "flow.xml")},
                                                           {enginetest::spread("A", "a.xml"),
                                                            enginetest::spread("B", "b.xml")})));
    ASSERT_TRUE(write("Book/a.xml", enginetest::spreadDescription(
                                        {}, {booktest::page("P1"), booktest::page("P2"),
                                             booktest::page("P3").c(El("MiniGame").a("Id", "0"))})));
    ASSERT_TRUE(write("Book/b.xml", enginetest::spreadDescription({}, {booktest::page("Q1")})));
    int toB = 2;
    ASSERT_TRUE(write("Book/flow.xml", booktest::flowChartXml({booktest::start(0, 1),
                                                                booktest::range(1, "A", "P1", "P3", &toB),
                                                                booktest::range(2, "B", "Q1", "Q1", nullptr)})));
    engine = WqEngine::instance();
    openBook();
    if (HasFatalFailure()) return;
    engine->setGameScene(&scene);
    // The UI manager registers itself as the book's HUD; the double replaces it.
    UIManager::instance().SetInputEnabled(true);
    Vireo::SetBookUI(&ui);
    SpreadPage::ResetResumePromptCheck();
    sound("s.wav", 2000);
    package(0, "<Cues Old_Fmt=\"\"><Sequence Name=\"talk\"><SeqNode Type=\"Audio\" FilePath=\"s.wav\"/>"
               "</Sequence></Cues>");
    pageGameMakers().createActivity = [this](const std::string&) -> ActivityBase* {
      auto* a = new FakeActivity();
      a->destroyed = &activityDestroyed;
      activity = a;
      return a;
    };
    pageGameMakers().destroyActivity = [](ActivityBase* a) {
      a->Destroy();
      delete a;
    };
    pageGameMakers().createMiniGame = [this](const std::string& name, const IMiniGameBase::ParamMap& p,
                                             void*) -> IMiniGameBase* {
      gameParams = p;
      if (name != "Fake") return nullptr;
      game = new FakeGame(p);
      return game;
    };
    pageGameMakers().destroyMiniGame = [this](IMiniGameBase* g) {
      gameDestroyed = true;
      delete g;
    };
    Lua::lua("log = {} hooks = {}");
  }
  void TearDown() override {
    page.reset();
    UIManager::instance().RemoveUI("SPREAD_UI");
    ResetPageGameMakers();
    Vireo::SetBookUI(nullptr);
    engine->setGameScene(nullptr);
    WqEngine::shutDown();
    gConfigFile.unload();
    Sequencer::TearDown();
  }

  // The page at (spread, index) made current by the engine and activated.
  void show(int spread, int index, Vireo::EReadMode mode = Vireo::eRM_ReadAloud) {
    EXPECT_TRUE(engine->gotoPage(PageTurningPair{spread, index}));
    engine->applyPendingTurn();
    engine->setReadMode(mode, false);
    ASSERT_EQ(engine->getReadMode(), mode);
    page = std::make_unique<SpreadPage>();
    page->Init(engine->getPageResource(spread, index));
    page->m_introAnim = "_none_";
    page->m_outroAnim = "_none_";
    page->m_scriptFile = "page.lua";
    page->m_root = file->CreateScene("Page");
    page->Activate();
    // Two elements, as a page script would add them: the scene's hooks
    // reach the script once per element.
    page->m_scene->AddBasicInteractible("ball", false, 0, 0, 0, false);
    page->m_scene->AddBasicInteractible("crate", false, 0, 0, 0, false);
    log.clear();
  }
  // The book on disk opened by the engine; a fixture may start the engine
  // on it instead.
  virtual void openBook() { ASSERT_TRUE(engine->loadBook("Book/book.xml")); }
  // A configuration of "Root" keys and keys of the book "Demo".
  void configure(std::vector<El> root, std::vector<El> book, std::vector<El> bookNodes = {}) {
    El config("Config");
    config.c(enginetest::node("Root", std::move(root)));
    config.c(El("Item").a("name", "Book").a("nodeType", "childNode").c(
        enginetest::node("Demo", std::move(book), std::move(bookNodes))));
    ASSERT_TRUE(sbtest::writeFile(box.title.file("config.xml"), config.document()));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
    engine->setBookName("Demo");
  }
  // The config keys of mini-game 0 of the book "Demo".
  void configureGame(const std::string& name, const std::string& type) {
    configure({}, {}, {enginetest::node("MiniGame1", {enginetest::prop("Name", name), enginetest::prop("Type", type)})});
  }
  static std::vector<std::string> scriptLog() { return Lua::takeLog(); }
  static int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return (int)std::count_if(calls.begin(), calls.end(),
                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  bool uiGot(const std::string& event) const {
    return std::find(log.calls.begin(), log.calls.end(), "ui event " + event) != log.calls.end();
  }
  bool sceneTurnedTo(int s, int p) {
    engine->applyPendingTurn();
    const std::string want = "scene TurnToPage " + std::to_string(s) + "-" + std::to_string(p);
    return std::find(log.calls.begin(), log.calls.end(), want) != log.calls.end();
  }
  HSEQ_INSTID cue(int type, std::uint32_t flags = 4) {
    HSEQ_INSTID id = 0;
    EXPECT_EQ(ISSnd_PlaySequence("talk", 0, type, 0, flags, nullptr, false, nullptr, &id), 0);
    return id;
  }

  static FlashFile* file;
  enginetest::CallLog log;
  enginetest::Scene scene{log};
  enginetest::UI ui{log};
  WqEngine* engine = nullptr;
  std::unique_ptr<SpreadPage> page;
  // A curriculum that cannot load still goes to the activity.
  CurriculaBase curriculum;
  FakeActivity* activity = nullptr;
  bool activityDestroyed = false;
  FakeGame* game = nullptr;
  bool gameDestroyed = false;
  IMiniGameBase::ParamMap gameParams;
};
FlashFile* PageTest::file = nullptr;

TEST_F(PageTest, TheIntroEndsInReadingLandingActivityOrMiniGame) {
  struct Case {
    int pageIndex;
    Vireo::EReadMode mode;
    bool manual;  // the child asked for reading by hand (no automatic reading)
    bool curriculum;
    SpreadPageState after;
  };
  const Case cases[] = {
      {0, Vireo::eRM_ReadAloud, false, false, eSPS_ReadStory},
      {0, Vireo::eRM_NoNarration, false, false, eSPS_Landing},
      {0, Vireo::eRM_ReadAloud, true, false, eSPS_Landing},
      {1, Vireo::eRM_ReadAloud, false, true, eSPS_Activity},
      {2, Vireo::eRM_ReadAloud, false, false, eSPS_Minigame},
  };
  configureGame("Fake", "XUI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageIndex);
    show(0, c.pageIndex, c.mode);
    SpreadPage& p = *page;
    ASSERT_EQ(p.m_state, eSPS_Intro);
    if (c.curriculum) p.m_resource->m_curriculum = &curriculum;
    if (c.manual) p.manualReadStory();
    p.Update(0.016f);
    EXPECT_EQ(p.m_state, c.after);
    if (c.curriculum) {
      EXPECT_NE(p.m_activity, nullptr);
      p.m_resource->m_curriculum = nullptr;
    }
  }
}

// A cue that ends holds the intro until it has ended; one that loops never
// ends, so the page lands beside it, and it plays on.
TEST_F(PageTest, TheIntroWaitsForACueThatEndsNotForALoop) {
  show(0, 0, Vireo::eRM_NoNarration);
  SpreadPage& p = *page;
  const HSEQ_INSTID loop = cue(-1, 6), once = cue(-1);
  p.Update(0.016f);
  EXPECT_EQ(p.m_state, eSPS_Intro);
  ISSnd_StopSequenceByInstId(once, false);
  p.Update(0.016f);
  EXPECT_EQ(p.m_state, eSPS_Landing);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(loop));
}

TEST_F(PageTest, AReadingEndsByReadModeCancelAndSavedState) {
  struct Case {
    const char* name;
    Vireo::EReadMode mode;
    bool autoTurn;
    bool canceled;
    bool forcedFromLanding;
    SpreadPageState after;
    bool landingEntered;  // "LandingStart" reached the script
    bool autoTurnSent;
  };
  const Case cases[] = {
      {"read aloud, no auto turn", Vireo::eRM_ReadAloud, false, false, false, eSPS_Landing, true, false},
      {"read aloud, auto turn", Vireo::eRM_ReadAloud, true, false, false, eSPS_Landing, false, true},
      {"read to me", Vireo::eRM_ReadToMe, false, false, false, eSPS_Landing, false, true},
      {"read to me, canceled", Vireo::eRM_ReadToMe, false, true, false, eSPS_Landing, true, false},
      {"forced from landing", Vireo::eRM_ReadAloud, false, false, true, eSPS_Landing, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(0, 0, c.mode);
    SpreadPage& p = *page;
    engine->setAutoTurnPage(c.autoTurn);
    if (c.forcedFromLanding) {
      p.manualReadStory();
      p.Update(0.016f);
      ASSERT_EQ(p.m_state, eSPS_Landing);
      p.ForceReadStory();
      EXPECT_FALSE(p.m_autoRead);
    } else {
      p.Update(0.016f);
    }
    ASSERT_EQ(p.m_state, eSPS_ReadStory);
    p.m_storyCanceled = c.canceled;
    scriptLog();
    log.clear();
    p.Update(0.016f);  // skipped after a forced reading
    p.Update(0.016f);  // nothing plays: the reading ends
    const auto calls = scriptLog();
    EXPECT_EQ(p.m_state, c.after);
    EXPECT_EQ(count(calls, "ProcessEvent ReadStoryEnd"), 2);  // once per element
    EXPECT_EQ(count(calls, "ProcessEvent LandingStart") > 0, c.landingEntered);
    EXPECT_EQ(uiGot("AutoTurnPage 0"), c.autoTurnSent);
    EXPECT_FALSE(p.m_storyCanceled);
  }
}

TEST_F(PageTest, ReadToMeIgnoresTheSavedStateAndAPausedForceWaitsForTheResume) {
  show(0, 0, Vireo::eRM_ReadToMe);
  SpreadPage& p = *page;
  p.manualReadStory();
  p.Update(0.016f);
  ASSERT_EQ(p.m_state, eSPS_Landing);
  p.EnterPause();
  p.ForceReadStory();
  EXPECT_EQ(p.m_state, eSPS_Landing);
  EXPECT_TRUE(p.m_readRequested);
  p.ExitPause();
  EXPECT_EQ(p.m_state, eSPS_ReadStory);
  EXPECT_EQ(p.m_savedState, eSPS_Landing);
  log.clear();
  p.Update(0.016f);
  p.Update(0.016f);
  // Read to me follows its own rules: the HUD turns the page.
  EXPECT_TRUE(uiGot("AutoTurnPage 0"));
  EXPECT_EQ(p.m_savedState, eSPS_Landing);
}

TEST_F(PageTest, TheOutroGoesToTheResumePageElseTheNextPage) {
  show(0, 0, Vireo::eRM_ReadAloud);
  SpreadPage& p = *page;
  engine->setLastPage(1, 0);
  p.SetState(eSPS_Outro);
  p.Update(0.016f);
  EXPECT_TRUE(sceneTurnedTo(1, 0));

  show(0, 0, Vireo::eRM_ReadAloud);
  SpreadPage& q = *page;
  q.SetState(eSPS_Outro);
  q.Update(0.016f);
  EXPECT_TRUE(sceneTurnedTo(0, 1));

  show(0, 0, Vireo::eRM_ReadToMe);
  SpreadPage& r = *page;
  r.SetState(eSPS_Outro);
  r.Update(0.016f);
  EXPECT_TRUE(sceneTurnedTo(0, 1));
}

TEST_F(PageTest, InputIsMaskedSwallowedWhilePausedAndCancelsTheStoryOnce) {
  show(0, 0, Vireo::eRM_ReadToMe);
  SpreadPage& p = *page;
  scriptLog();
  // A key outside the four low key bits is consumed and reaches nobody.
  EXPECT_TRUE(p.ProcessInputs(InputMessage::make(IMT_KeyPressed, 0x10, 0)));
  EXPECT_FALSE(p.m_storyCanceled);
  EXPECT_EQ(count(scriptLog(), "OnEvent"), 0);

  // The first touch of the visit, even in the intro, cancels the story once.
  EXPECT_FALSE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
  EXPECT_FALSE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
  EXPECT_EQ(count(scriptLog(), "OnEvent OnCanelStory 1"), 1);

  p.EnterPause();
  EXPECT_TRUE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
  p.ExitPause();

  p.SetInputEnabled(false);
  EXPECT_FALSE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
}

TEST_F(PageTest, PageEventsAndIdleTime) {
  show(0, 0, Vireo::eRM_NoNarration);
  SpreadPage& p = *page;
  p.Update(0.016f);
  ASSERT_EQ(p.m_state, eSPS_Landing);
  scriptLog();
  p.Update(0.5f);
  p.Update(0.25f);
  auto calls = scriptLog();
  EXPECT_EQ(count(calls, "OnEvent OnIdle 500"), 1);
  EXPECT_EQ(count(calls, "OnEvent OnIdle 750"), 1);
  p.SentEventToScript("ResetIdleTime", 0);
  p.SentEventToScript("EnableStory", 0);
  EXPECT_FALSE(p.m_storyEnabled);
  p.Update(0.1f);
  calls = scriptLog();
  EXPECT_EQ(count(calls, "OnEvent OnIdle 100"), 1);
  EXPECT_EQ(count(calls, "OnEvent ResetIdleTime"), 0);
  EXPECT_EQ(count(calls, "OnEvent EnableStory"), 0);
}

struct Microphone : IAudioCaptureDevice {
  bool on = false;
  bool startAudioCapture() override { return on = true; }
  bool stopAudioCapture() override {
    on = false;
    return true;
  }
  bool isAudioCaptureEnabled() override { return on; }
  bool setMicrophoneParam(int, int) override { return true; }
  bool getMicrophoneParam(int, int& value) override {
    value = 0;
    return true;
  }
};

TEST_F(PageTest, SensorsAreOnAtLandingAndReleasedOnEveryWayOut) {
  InputManager& in = InputManager::instance();
  Microphone mic;
  setAudioCaptureDevice(&mic);
  for (bool byOutro : {true, false}) {
    SCOPED_TRACE(byOutro ? "outro" : "deactivation");
    show(0, 0, Vireo::eRM_NoNarration);
    SpreadPage& p = *page;
    engine->enableAccelerometer(true);
    engine->enableMic(true);
    const int captures = in.captureCount();
    p.Update(0.016f);
    ASSERT_EQ(p.m_state, eSPS_Landing);
    EXPECT_EQ(in.accelerometer().getMode(), 1);
    EXPECT_EQ(in.captureCount(), captures + 1);
    // The script asking again takes no second reference.
    p.m_scene->EnableMic(true);
    EXPECT_EQ(in.captureCount(), captures + 1);
    if (byOutro) {
      p.SetState(eSPS_Outro);
      EXPECT_EQ(count(scriptLog(), "DeleteAllDynamicInteractibles"), 1);
    } else {
      p.Desactivate();
    }
    EXPECT_EQ(in.accelerometer().getMode(), 0);
    EXPECT_EQ(in.captureCount(), captures);
    EXPECT_FALSE(engine->isAccelerometerEnabled());
    EXPECT_FALSE(engine->isMicEnabled());
    EXPECT_FALSE(mic.on);
  }
  setAudioCaptureDevice(nullptr);
}

// A finished activity waits for a speech cue to end, not for the music nor
// for a cue that loops (it never ends).
TEST_F(PageTest, AFinishedActivityWaitsForSpeechButNotForMusicNorALoop) {
  show(0, 1);
  SpreadPage& p = *page;
  p.m_resource->m_curriculum = &curriculum;
  p.Update(0.016f);
  p.m_resource->m_curriculum = nullptr;
  ASSERT_EQ(p.m_state, eSPS_Activity);
  ASSERT_NE(p.m_activity, nullptr);
  p.Update(0.016f);
  EXPECT_EQ(activity->updates, 1);

  p.ExitActivity();
  EXPECT_EQ(activity->pushDowns, 1);
  EXPECT_FALSE(UIManager::instance().IsInputEnabled());

  activity->finished = true;
  HSEQ_INSTID music = cue(1);
  HSEQ_INSTID speech = cue(2);
  HSEQ_INSTID loop = cue(2, 2 | 4);
  p.Update(0.016f);
  EXPECT_FALSE(activityDestroyed);
  EXPECT_EQ(p.m_state, eSPS_Activity);
  ISSnd_StopSequenceByInstId(speech, false);
  p.Update(0.016f);
  EXPECT_TRUE(activityDestroyed);
  EXPECT_EQ(p.m_activity, nullptr);
  EXPECT_EQ(p.m_state, eSPS_Outro);
  EXPECT_TRUE(UIManager::instance().IsInputEnabled());
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(music));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(loop));
  ISSnd_StopAllSequencer();
}

TEST_F(PageTest, AMiniGameRunsUntilOverAndAnUnknownOneLeadsToTheOutro) {
  // A save record holding badge 1, where the started-flags are kept.
  PlayerProfile profile(box.data.file("Book.dat"));
  EngineArchiveLink archive(&profile);
  archtest::addAchievement(*profile.data_of<ArchiveAchievement>(), 1, 1);
  Vireo::SetEngineArchive(&archive);
  struct Uninstall {
    ~Uninstall() { Vireo::SetEngineArchive(nullptr); }
  } uninstall;
  configureGame("Fake", "XUI");
  show(0, 2);
  SpreadPage& p = *page;
  p.Update(0.016f);
  ASSERT_EQ(p.m_state, eSPS_Minigame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(gameParams["GameNum"], "MiniGame1");
  EXPECT_EQ(gameParams["GameName"], "Fake");
  EXPECT_EQ(gameParams["GameType"], "XUI");
  EXPECT_TRUE(WqEngine::GetBadgeContentBoolValue(1, "_MINIGAME_0"));  // the intro may be skipped next time
  p.ExitMiniGame();
  EXPECT_EQ(game->exits, 1);
  EXPECT_FALSE(UIManager::instance().IsInputEnabled());
  game->over = true;
  // A normal cue still playing holds the finished game; a loop does not.
  HSEQ_INSTID normal = cue(0);
  HSEQ_INSTID loop = cue(0, 2 | 4);
  p.Update(0.016f);
  EXPECT_FALSE(gameDestroyed);
  EXPECT_EQ(p.m_state, eSPS_Minigame);
  ISSnd_StopSequenceByInstId(normal, false);
  p.Update(0.016f);
  EXPECT_TRUE(gameDestroyed);
  EXPECT_EQ(p.m_state, eSPS_Outro);
  EXPECT_TRUE(UIManager::instance().IsInputEnabled());
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(loop));
  ISSnd_StopSequenceByInstId(loop, false);

  for (const auto& [name, type] : {std::pair<const char*, const char*>{"Nobody", "XUI"}, {"Fake", "GE2D"}}) {
    SCOPED_TRACE(std::string(name) + " " + type);
    configureGame(name, type);
    game = nullptr;
    ASSERT_TRUE(WqEngine::SetBadgeContentBoolValue(1, "_MINIGAME_0", false));
    show(0, 2);
    SpreadPage& q = *page;
    q.Update(0.016f);
    EXPECT_EQ(game, nullptr);
    EXPECT_EQ(q.m_state, eSPS_Outro);
    // Nothing started: the next visit's intro still plays out.
    EXPECT_FALSE(WqEngine::GetBadgeContentBoolValue(1, "_MINIGAME_0"));
  }
}

TEST_F(PageTest, AMiniGamePageNamesThePicturesItsGameDecodesAsItStarts) {
  struct Case {
    int page;
    const char* name;
    const char* type;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{2, "DrawAndRecord", "XUI", DrawAndRecord::PicturePaths()},
                        Case{2, "DrawAndRecord", "GE2D", {}},  // not run inside the page
                        Case{2, "Fake", "XUI", {}},            // a game with no pictures
                        Case{0, "DrawAndRecord", "XUI", {}}}) {  // a page without a game
    SCOPED_TRACE(std::to_string(c.page) + " " + c.name + " " + c.type);
    configureGame(c.name, c.type);
    SpreadPage p;
    p.Init(engine->getPageResource(0, c.page));
    EXPECT_EQ(p.MiniGamePictures(), c.expected);
  }
  EXPECT_EQ(DrawAndRecord::PicturePaths().size(), (std::size_t)DrawAndRecord::kPictures);
}

TEST_F(PageTest, ACollisionReachesTheScriptOnceForEachElementWithItsRecord) {
  show(0, 0, Vireo::eRM_NoNarration);
  SpreadPage& p = *page;
  InteractibleSpreadPage& s = *p.m_scene;
  Lua::lua(
      "hooks.OnPhyCollisioned = function(self, name, info, kind) "
      "  log[#log + 1] = name .. ' ' .. info.normalX .. ' ' .. info.pointY .. ' ' .. kind end");
  scriptLog();
  InteractibleSpreadPage::CollisionPhysInfo info;
  info.normalX = 1.0f;
  info.pointY = 50.0f;
  s.OnPhyCollisioned(s.GetSpreadElement("ball"), s.GetSpreadElement("crate"), info);
  const auto calls = scriptLog();
  EXPECT_EQ(count(calls, "ball 1 50 0"), 1);
  EXPECT_EQ(count(calls, "crate 1 50 0"), 1);
}

TEST_F(PageTest, AScriptAddsADrawingElementThatOnlyTheDrawingLookupFinds) {
  show(0, 0, Vireo::eRM_NoNarration);
  InteractibleSpreadPage& s = *page->m_scene;
  Lua::lua(
      "hooks.OnEvent = function(self, name) "
      "  local page = self.scene "
      "  page:AddDrawingInteractible('pad') "
      "  local pad = page:GetDrawingInteractible('pad') "
      "  log[#log + 1] = 'got ' .. tostring(pad ~= nil) .. ' ' .. tostring(pad and pad:IsFinish()) "
      "    .. ' ' .. tostring(page:GetElement('pad')) .. ' ' .. tostring(page:GetDrawingInteractible('ball')) "
      "    .. ' ' .. tostring(page:GetDrawingInteractible('nobody')) .. ' ' .. tostring(page:GetElement('ball') ~= nil) "
      "end");
  scriptLog();
  s.SendEvent("draw", 0);
  EXPECT_EQ(count(scriptLog(), "got true false nil nil nil true"), 1);
  ASSERT_NE(s.GetDrawingInteractible("pad"), nullptr);
  EXPECT_STREQ(s.GetDrawingInteractible("pad")->GetName(), "pad");
  EXPECT_EQ(s.GetSpreadElement("pad"), nullptr);
  EXPECT_EQ(s.GetDrawingInteractible("crate"), nullptr);
}

TEST_F(PageTest, TheScriptsTerminateCallsOnAWholePage) {
  show(0, 0, Vireo::eRM_NoNarration);
  page->Update(0.016f);
  ASSERT_EQ(page->m_state, eSPS_Landing);
  Lua::lua(
      "hooks.OnTerminate = function(self) "
      "  local page = self.scene "
      "  page:SetGravityForce(5) "
      "  page:EnableScenePhysics(false) "
      "  log[#log + 1] = 'terminate ' .. tostring(page:IsPlayingLipSink()) .. ' ' .. page:GetLipSyncSignalCount() "
      "end");
  scriptLog();
  page->Desactivate();
  EXPECT_EQ(count(scriptLog(), "terminate false 0"), 1);
  EXPECT_EQ(page->m_scene, nullptr);
}

// A story text of the page's scene, where the engine's word light and the
// page's reading find it: the node "P<page>L<level>" of the current page,
// its words drawn with a real font on the headless context.
ISMediaText* addStoryText(const std::string& title, FlashScene& root, StoryText& text) {
  EXPECT_TRUE(sbtest::glContext().IsValid());
  static bool started = (RH_InitRenderSystem(), true);
  (void)started;
  WqEngine& e = *WqEngine::instance();
  EXPECT_TRUE(sbtest::installDefaultFont(title, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  const std::string name = "P" + std::to_string(e.getCurrentPage() + 1) + "L" + std::to_string((int)e.getReadLevel());
  auto* node = new ISMediaText();
  node->SetName(name.c_str());
  root.AddChild(node, true);
  StoryTextFrameInfos key;  // the node's font comes with its keyframe
  key.Size = 17;
  key.Width = 400;
  key.Height = 100;
  key.anchor = {0, 0};
  key.ApplyDataToNode(nullptr, node);
  node->SetStoryText(&text);
  return node;
}

// Whatever the page's script starts on its page as the page goes (its
// OnTerminate), nothing of the scene is kept once it is gone: the engine's
// lit words and the reading's word are let go before the scene is deleted, a
// reading or a pause it asks for is refused and said, and the page comes
// back and goes again whole.
TEST_F(PageTest, WhatTheScriptStartsAsThePageGoesGoesWithTheScene) {
  StoryText text("one two three", "0.5;1.0;1.5", nullptr, "X:0,Y:0,Width:400,Height:100");
  engine->setReadLevel((Vireo::ELevelId)1);
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    show(0, 0, Vireo::eRM_ReadAloud);
    scene.spread.current = page.get();
    ISMediaText* story = addStoryText(box.title.path(), *page->m_root, text);
    ASSERT_EQ(page->GetCurrentMediaText(), story);
    // The engine lights a word of it when asked.
    engine->playWordHighLight("two");
    ASSERT_EQ(engine->getHighlightedWords().size(), 1u);
    engine->stopWordHighLight();
    WqEngine::RegisterToLua(ScriptManager::instance().GetLuaState());
    Lua::lua(
        "hooks.OnTerminate = function(self) "
        "  VroInstance:PlayWordHighLight('two') VroInstance:PlayWordHighLight('three') "
        "  VroInstance:ForceReadStory() VroInstance:ReadStory() VroInstance:EnterPause() "
        "  self.scene:StartLipSync('talk', 0) "
        "  log[#log + 1] = 'terminate' "
        "end");
    scriptLog();
    testing::internal::CaptureStdout();
    page->Desactivate();
    const std::string said = testing::internal::GetCapturedStdout();
    scene.spread.current = nullptr;
    EXPECT_EQ(count(scriptLog(), "terminate"), 1);
    EXPECT_TRUE(engine->getHighlightedWords().empty());
    EXPECT_EQ(page->m_highlighter.GetCurrentWord(), nullptr);
    EXPECT_EQ(page->m_highlighter.GetMediaText(), nullptr);
    EXPECT_FALSE(page->m_paused);
    EXPECT_EQ(page->m_state, eSPS_None);
    EXPECT_NE(said.find("ForceReadStory: the reading refused: the page is going (its OnTerminate runs)"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("refused"), said.rfind("refused")) << said;
  }
}

// A call refused as the page goes is named as the script made it, with only
// what it did not do: StopStory still stops the reading, SetReadMode still
// sets the mode.
TEST_F(PageTest, ARefusalAsThePageGoesNamesTheScriptsCallAndOnlyWhatWasNotDone) {
  struct Case {
    const char* calls;
    Vireo::EReadMode mode;
    const char* said;
  };
  const Case cases[] = {
      {"VroInstance:StopStory()", Vireo::eRM_ReadAloud, ": StopStory: the change of the page's state refused: "},
      {"VroInstance:SetReadMode(1, false)", Vireo::eRM_NoNarration, ": SetReadMode: the reading refused: "},
  };
  WqEngine::RegisterToLua(ScriptManager::instance().GetLuaState());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    show(0, 0, c.mode);
    scene.spread.current = page.get();
    page->Update(0.016f);
    ASSERT_EQ(page->m_state, c.mode == Vireo::eRM_ReadAloud ? eSPS_ReadStory : eSPS_Landing);
    Lua::lua(std::string("hooks.OnTerminate = function(self) ") + c.calls + " end");
    testing::internal::CaptureStdout();
    page->Desactivate();
    const std::string said = testing::internal::GetCapturedStdout();
    scene.spread.current = nullptr;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find("refused"), said.rfind("refused")) << said;
  }
  EXPECT_EQ(engine->getReadMode(), Vireo::eRM_ReadAloud);
}

TEST_F(PageTest, ALipSyncCueWithoutANameOrPackageIsRefusedNotFatal) {
  show(0, 0, Vireo::eRM_NoNarration);
  InteractibleSpreadPage& s = *page->m_scene;
  Lua::lua(
      "hooks.OnEvent = function(self, name) "
      "  local page = self.scene "
      "  page:StartLipSync('', 0) "
      "  page:StartLipSync('one', 6) "
      "  page:StartLipSync('one', -1) "
      "  page:StartLipSync('one', 1e300) "
      "  log[#log + 1] = 'lip ' .. tostring(page:IsPlayingLipSink()) "
      "end");
  scriptLog();
  s.SendEvent("lips", 0);
  EXPECT_EQ(count(scriptLog(), "lip false"), 1);
}

TEST_F(PageTest, ThePageHasAPhysicsWorldThatStandsStillUntilLanding) {
  show(0, 0, Vireo::eRM_NoNarration);
  SpreadPage& p = *page;
  ASSERT_NE(p.m_scene->GetPhysicsScene(), nullptr);
  EXPECT_FALSE(p.m_scene->IsPhysicsEnabled());
  p.Update(0.016f);
  EXPECT_TRUE(p.m_scene->IsPhysicsEnabled());
  p.SetState(eSPS_Outro);
  EXPECT_FALSE(p.m_scene->IsPhysicsEnabled());
  // The lip-sync cue name needs a read level that exists.
  EXPECT_EQ(p.LipSyncCueName(), "");
}

TEST_F(PageTest, TheTitleRegistersFullPagesAndTheActivityHost) {
  RegisterSpreadPages();
  std::unique_ptr<ISpreadPage> made(CreateSpreadPage());
  EXPECT_NE(dynamic_cast<SpreadPage*>(made.get()), nullptr);
  EXPECT_EQ(ActivityServices::Host(), &pageActivityHost());
  // No HUD page is shown: an activity finds no buttons.
  EXPECT_EQ(pageActivityHost().GetUIButton("Exit"), nullptr);
  SetSpreadPageFactory(nullptr);
  ActivityServices::SetHost(nullptr);
}

// The spread HUD over the page, loaded from the HUD tests' scene file, that
// keeps every message it is given and consumes it when told to.
struct Hud : SpreadUI {
  bool consume = false;
  std::vector<InputMessage> seen;
  bool ProcessInputs(const InputMessage& msg) override {
    seen.push_back(msg);
    return consume;
  }
};

class HudPageTest : public PageTest {
protected:
  Hud* makeHud() {
    EXPECT_TRUE(enginetest::write("ui/HUD_Mini.flx", hudtest::hudXml()));
    configure({enginetest::prop("UIBasePath", "ui/")}, {});
    auto* made = new Hud();
    if (!UIManager::instance().CreateUI(made, "SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true)) {
      delete made;
      return nullptr;
    }
    return made;
  }
  // The page in Landing with its nodes laid out, so a touch can find the ball.
  void land() {
    show(0, 0, Vireo::eRM_NoNarration);
    page->Update(0.016f);
    ASSERT_EQ(page->m_state, eSPS_Landing);
    page->m_root->Update(0.0f, true);
    scriptLog();
  }
  bool touchBall() { return page->ProcessInputs(itest::touch(IMT_TouchDown, 110, 110)); }
};

TEST_F(HudPageTest, TheHudSeesTheMaskedMessageFirstAndWhatItTakesGoesNoFurther) {
  Hud* hud = makeHud();
  ASSERT_NE(hud, nullptr);
  hud->consume = true;
  // In read to me, a touch the HUD takes does not cancel the story.
  show(0, 0, Vireo::eRM_ReadToMe);
  EXPECT_TRUE(page->ProcessInputs(InputMessage::make(IMT_KeyPressed, 0x13, 0)));
  ASSERT_EQ(hud->seen.size(), 1u);
  EXPECT_EQ(hud->seen[0].keys, 0x3u);
  EXPECT_TRUE(page->ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
  EXPECT_FALSE(page->m_storyCanceled);
  EXPECT_EQ(count(scriptLog(), "OnEvent OnCanelStory"), 0);

  // In Landing a touch the HUD takes never reaches the page's elements; one it
  // leaves does.
  land();
  EXPECT_TRUE(touchBall());
  EXPECT_EQ(count(scriptLog(), "OnElementTouched"), 0);
  hud->consume = false;
  touchBall();
  EXPECT_EQ(count(scriptLog(), "OnElementTouched"), 1);

  // A HUD switched off (an activity being left) is passed by.
  hud->seen.clear();
  UIManager::instance().SetInputEnabled(false);
  touchBall();
  EXPECT_TRUE(hud->seen.empty());
}

TEST_F(HudPageTest, WhileTheResumePromptShowsTheHudStillHearsButThePageSwallowsTheRest) {
  Hud* hud = makeHud();
  ASSERT_NE(hud, nullptr);
  land();
  hud->ShowResumePrompt();
  ASSERT_TRUE(page->IsResumePromptVisible());
  EXPECT_TRUE(touchBall());
  EXPECT_EQ(hud->seen.size(), 1u);
  EXPECT_EQ(count(scriptLog(), "OnElementTouched"), 0);
  // The landing still reports its idle time.
  page->Update(0.1f);
  EXPECT_EQ(count(scriptLog(), "OnEvent OnIdle 100"), 1);
}

TEST_F(HudPageTest, ABreakableVideoTakesEveryMessageBeforeTheHudAndATouchStopsIt) {
  Hud* hud = makeHud();
  ASSERT_NE(hud, nullptr);
  // The host's stand-in player plays a file for the length written beside it.
  ASSERT_TRUE(enginetest::write("Video/clip.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 5000, {0xFF0000}, 0))));
  show(0, 0, Vireo::eRM_ReadToMe);
  SpreadPage& p = *page;
  ASSERT_TRUE(engine->playVideo("clip.mp4", true));
  EXPECT_TRUE(p.ProcessInputs(InputMessage::make(IMT_KeyPressed, 0x1, 0)));
  EXPECT_TRUE(p.ProcessInputs(itest::touch(IMT_TouchUp, 5, 5)));
  EXPECT_TRUE(engine->isVideoPlaying());
  EXPECT_TRUE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));
  EXPECT_FALSE(engine->isVideoPlaying());
  EXPECT_TRUE(hud->seen.empty());
  EXPECT_FALSE(p.m_storyCanceled);

  // A video that may not be interrupted holds nothing back and plays on.
  ASSERT_TRUE(engine->playVideo("clip.mp4", false));
  EXPECT_FALSE(p.ProcessInputs(itest::touch(IMT_TouchDown, 5, 5)));  // the intro's answer
  EXPECT_EQ(hud->seen.size(), 1u);
  EXPECT_TRUE(p.m_storyCanceled);
  EXPECT_TRUE(engine->isVideoPlaying());
  engine->stopVideo();
}

// The engine started on the book, with story texts for the second page of
// spread 0 at every level, and level names of which the third is too long
// for a cue name.
class StoryPageTest : public PageTest {
protected:
  void openBook() override {
    configure({}, {enginetest::prop("BookStructPath", "Book/book.xml"), enginetest::prop("StoryTextMdd", "Story"),
                   enginetest::prop("BookLvString", "1 Two " + longName())});
    std::vector<std::pair<std::string, StoryText>> entries;
    for (int level = 1; level <= 3; ++level) entries.push_back({"0_2_L" + std::to_string(level) + "_Story", StoryText()});
    const std::vector<unsigned char> bytes = encodeStoryTextFile(0, entries);
    ASSERT_TRUE(enginetest::write("Data/Demo/Languages/Story_US.stb", std::string(bytes.begin(), bytes.end())));
    WqEngine::startUp();
    ASSERT_EQ(engine->spreadNum(), 2);
  }
  static std::string longName() { return std::string(120, 'x'); }
  static std::string sequence(const std::string& name) {
    return "<Sequence Name=\"" + name + "\"><SeqNode Type=\"Audio\" FilePath=\"s.wav\"/></Sequence>";
  }
};

TEST_F(StoryPageTest, TheLipSyncCueIsNamedBySpreadPageAndLevelNameWhenTheNameFits) {
  const std::string tooLong = "1_1_" + longName() + "_Story_TXT";  // 134 characters
  package(0, "<Cues Old_Fmt=\"\">" + sequence("1_1_1_Story_TXT") + sequence("1_1_Two_Story_TXT") +
                 sequence(tooLong) + "</Cues>");
  struct Case {
    int level;
    const char* name;
  };
  for (const Case& c : {Case{1, "1_1_1_Story_TXT"}, Case{2, "1_1_Two_Story_TXT"}, Case{3, ""}}) {
    SCOPED_TRACE(c.level);
    engine->setReadLevel((Vireo::ELevelId)c.level);
    ASSERT_EQ(engine->getReadLevel(), c.level);
    show(1, 0, Vireo::eRM_ReadAloud);
    SpreadPage& p = *page;
    p.Update(0.016f);
    ASSERT_EQ(p.m_state, eSPS_ReadStory);
    EXPECT_EQ(p.LipSyncCueName(), c.name);
    const bool lipSync = *c.name != 0;
    EXPECT_EQ(p.m_scene->IsPlayingLipSink(), lipSync);
    // The reading lasts as long as its lip sync; without one it ends at once.
    p.Update(0.016f);
    EXPECT_EQ(p.m_state, lipSync ? eSPS_ReadStory : eSPS_Landing);
  }
}

TEST_F(StoryPageTest, APageWithoutANarrationCueReadsWithoutLipSyncAndReportsNothing) {
  package(0, "<Cues Old_Fmt=\"\">" + sequence("0_1_1_Story_TXT") + "</Cues>");
  engine->setReadLevel((Vireo::ELevelId)1);
  testing::internal::CaptureStdout();
  show(1, 0, Vireo::eRM_ReadAloud);
  SpreadPage& p = *page;
  p.Update(0.016f);
  ASSERT_EQ(p.m_state, eSPS_ReadStory);
  EXPECT_EQ(p.LipSyncCueName(), "1_1_1_Story_TXT");
  EXPECT_FALSE(p.m_scene->IsPlayingLipSink());
  p.Update(0.016f);
  EXPECT_EQ(p.m_state, eSPS_Landing);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("failed"), std::string::npos);
}

TEST_F(StoryPageTest, AfterTheLastStoryPageReadToMeStartsAgainFromTheFirstPageReadingAloud) {
  struct Case {
    int pageIndex;  // page 1 has story text, page 0 none
    bool lastStoryPage;
    int turnedTo;  // page index in spread 0
    Vireo::EReadMode modeAfter;
  };
  const Case cases[] = {
      {1, true, 0, Vireo::eRM_ReadAloud},
      {0, true, 1, Vireo::eRM_ReadToMe},
      {0, false, 1, Vireo::eRM_ReadToMe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageIndex) + (c.lastStoryPage ? " last" : ""));
    show(0, c.pageIndex, Vireo::eRM_ReadToMe);
    SpreadPage& p = *page;
    p.m_resource->m_lastStoryPage = c.lastStoryPage;
    p.SetState(eSPS_Outro);
    p.Update(0.016f);
    EXPECT_TRUE(sceneTurnedTo(0, c.turnedTo));
    EXPECT_EQ(engine->getReadMode(), c.modeAfter);
    p.m_resource->m_lastStoryPage = false;
  }
}

}  // namespace
