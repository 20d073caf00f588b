// The application object and the frame over an application's lifetime, from
// construction and start-up to exit: each test on an application of its own.
#include "GEBase/System.h"
#include "GERender/GLPort.h"
#include "GERender/ImageDataCache.h"
#include "GeneralLibrary/BaseFramework/AppGameManager.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/BaseFramework/IScene.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"
#include "deviceplatform/AppManager.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "support/SoundFile.h"
#include "support/TestSupport.h"
#include "support/SessionJournal.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;
int gUpdates = 0;
long gUpdateResult = 0;
int gExitReason = -1;
std::vector<InputMessage> gMessages;

long onEnter() {
  gCalls.push_back("enter");
  return 0;
}
long onExit() {
  gCalls.push_back("exit");
  return 0;
}
long onUpdate(const float&) {
  ++gUpdates;
  return gUpdateResult;
}
long onRender() {
  // The first call comes before the configuration is loaded.
  if (gCalls.empty()) gCalls.push_back(gConfigFile.getRoot() ? "render-after-config" : "render-before-config");
  return 0;
}
long onMsg(const InputMessage& m) {
  gMessages.push_back(m);
  return 0;
}
long onError(const char*, bool) { return 0; }
long onResize(int, int, int, int) { return 0; }
long onPowerLow() {
  gCalls.push_back("powerlow");
  return 0;
}
long onSuspend() {
  gCalls.push_back("suspend");
  return 0;
}
long onResume() {
  gCalls.push_back("resume");
  return 0;
}

long startTinyTitle() {
  appSetEnterCallback(onEnter);
  appSetExitCallback(onExit);
  appSetUpdateCallback(onUpdate);
  appSetRenderCallback(onRender);
  appSetMsgHandleCallback(onMsg);
  appSetErrorCallback(onError);
  appSetResizeCallback(onResize);
  appPowerLowCallback(onPowerLow);
  appSuspendCallback(onSuspend);
  appResumeCallback(onResume);
  appSetTitleExitReasonHandler([](int reason) { gExitReason = reason; });
  return 0;
}

struct CountingState : IGameState {
  CountingState() : IGameState(0) {}
  int entered = 0;
  void OnEnterState() override { ++entered; }
};

int gSwaps = 0;

// A title folder as the device gives it, in a sandbox of its own.
struct TinyTitle {
  TinyTitle() {
    ::mkdir((box.title.path() + "Data").c_str(), 0755);
    ::mkdir((box.title.path() + "Data/Tiny").c_str(), 0755);
    sbtest::writeFile(box.title.file("Data/AppName.txt"), "Tiny extra words\n");
    // The default font, so the frame's overlays are drawn.
    // (A copy: the title opens no file whose real path is outside its folder.)
    sbtest::installDefaultFont(box.title.path(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    sbtest::writeFile(box.title.file("Data/Tiny/config.xml"),
                      R"(<Config><Item name="Debug" nodeType="childNode"><Props nodeType="nodeProperty">
                           <P name="ImageCacheMaxSizeMB" type="unsigned int" value="25"/>
                           <P name="EnableMicrophoneDebug" type="bool" value="true"/>
                           <P name="ShowFPS" type="bool" value="true"/>
                         </Props></Item></Config>)");
    char cwd[PATH_MAX];
    startDir = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
  }
  sbtest::HostSandbox box;
  std::string startDir;
};

// The application as the device runs it: made, entered and its device
// started once for the process, on first use by a test. Exiting ends the
// engine's managers for good, so the one test of the exit runs in a process
// of its own (AppExit). Each test leaves the application as it found it.
struct EnteredApp : testing::Test {
  struct Lifetime {
    Lifetime() {
      appSetInitHook(startTinyTitle);
      app = std::make_unique<EgApp>(nullptr);
      app->Enter();
      enterCalls = gCalls;
      app->initDevice();
      GLPort::SetSwapHook([] { ++gSwaps; });
    }
    ~Lifetime() {
      app->Exit();
      GLPort::SetSwapHook(nullptr);
    }
    TinyTitle title;
    std::unique_ptr<EgApp> app;
    std::vector<std::string> enterCalls;  // the title's callbacks during Enter
    std::list<CountingState> states;      // launched by the tests, ended by the exit
  };
  static Lifetime& lifetime() {
    static Lifetime one;
    return one;
  }
  void SetUp() override {
    app = lifetime().app.get();
    gCalls.clear();
    gMessages.clear();
    gUpdateResult = 0;
  }
  void TearDown() override {
    host::setRegistrationFails(false);
    appSetUpdateCallback(onUpdate);
  }
  void frame(double seconds) {
    host::Session::get().advanceClock((std::uint64_t)(seconds * 1e6));
    host::deliverEvents();
    app->Update();
  }
  EgApp* app = nullptr;
  sbtest::HostSandbox& box = lifetime().title.box;
};

TEST_F(EnteredApp, ConstructionRegistersTheTitleAndTheScreenSize) {
  EXPECT_EQ(GetTheApp(), app);
  EXPECT_EQ(GScreenWidth, 480);
  EXPECT_EQ(GScreenHeight, 272);
  EXPECT_NE(appEnter, nullptr);
  EXPECT_NE(appResume, nullptr);
}

TEST_F(EnteredApp, EnterStartsTheEngineInOrderFromTheTitleFolder) {
  EXPECT_EQ(lifetime().enterCalls, (std::vector<std::string>{"render-before-config", "enter"}));
  AppGameManager& m = AppGameManager::instance();
  EXPECT_EQ(m.GetAppName(), "Tiny");
  EXPECT_EQ(m.PublisherCount(), 1u);  // the application-message daemon
  EXPECT_TRUE(m.IsShowingFPS());
  EXPECT_FALSE(m.IsShowingStat());
  EXPECT_TRUE(GMicrophoneDebugEnabled);
  EXPECT_EQ(GImgMaxMemory, 10u * 1048576u);  // 25 MB is lowered to 10
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof(cwd)));
  EXPECT_EQ(std::string(cwd) + "/", box.title.path());
  EXPECT_TRUE(app->GetOpenGLConfig() && app->GetOpenGLConfig()->IsValid());
}

TEST_F(EnteredApp, AFrameWithNoElapsedTimeDoesNothing) {
  frame(0.0);  // the time that passed since the last frame
  int updates = gUpdates, swaps = gSwaps;
  frame(0.0);
  frame(0.0000005);
  EXPECT_EQ(gUpdates, updates);
  EXPECT_EQ(gSwaps, swaps);
  frame(1.0 / 60);
  EXPECT_EQ(gUpdates, updates + 1);
  EXPECT_EQ(gSwaps, swaps + 1);
}

TEST_F(EnteredApp, LaunchedStateEntersOneFrameLateAndUpdateResultFollowsTheTick) {
  AppGameManager& m = AppGameManager::instance();
  // The state stays the manager's current one after the test.
  CountingState& state = lifetime().states.emplace_back();
  ASSERT_TRUE(m.LaunchGameState(&state));
  EXPECT_FALSE(m.LaunchGameState(&state));  // one launch at a time
  EXPECT_EQ(state.entered, 0);
  // The state tick's own result shows while the title has no update callback;
  // with one, the callback's result is the frame's.
  appSetUpdateCallback(nullptr);
  EXPECT_FALSE(m.Update(1.0f / 60));  // launch frame: entered
  EXPECT_EQ(state.entered, 1);
  EXPECT_FALSE(m.Update(1.0f / 60));  // transition frame: done
  EXPECT_TRUE(m.Update(1.0f / 60));   // running
  appSetUpdateCallback(onUpdate);
  EXPECT_TRUE(m.Update(1.0f / 60));
  gUpdateResult = -1;
  EXPECT_FALSE(m.Update(1.0f / 60));
  gUpdateResult = 0;
}

TEST_F(EnteredApp, APausedFrameOnlyAdvancesTheCounters) {
  AppGameManager& m = AppGameManager::instance();
  int updates = gUpdates;
  std::uint32_t frames = sys::getFrameCount();
  m.Pause();
  EXPECT_TRUE(m.Update(0.1f));
  m.Resume();
  EXPECT_EQ(gUpdates, updates);
  EXPECT_EQ(sys::getFrameCount(), frames);
}

TEST_F(EnteredApp, FrameRateIsMeasuredOverHalfASecond) {
  AppGameManager& m = AppGameManager::instance();
  m.ShowFPS(false);
  m.ShowFPS(true);
  for (int i = 0; i < 15; ++i) m.Update(1.0f / 32);
  EXPECT_EQ(m.GetFrameRate(), 0.0f);
  m.Update(1.0f / 32);
  EXPECT_FLOAT_EQ(m.GetFrameRate(), 32.0f);
}

TEST_F(EnteredApp, TraceMessagesKeepTheNewestTen) {
  AppGameManager& m = AppGameManager::instance();
  for (int i = 0; i < 12; ++i) m.AddTraceMsg("message %d", i);
  ASSERT_EQ(m.TraceMessages().size(), 10u);
  EXPECT_EQ(m.TraceMessages().front(), "message 2");
  EXPECT_EQ(m.TraceMessages().back(), "message 11");
  frame(1.0 / 60);  // drawn with the default font
  std::uint8_t pixel[4];
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) {
      glReadPixels(x, 271 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      if (pixel[0] > 150 && pixel[1] < 80) ++red;
    }
  EXPECT_GT(red, 20);  // red overlay text at the top left
  m.ClearTraceMsg();
  EXPECT_TRUE(m.TraceMessages().empty());
}

TEST_F(EnteredApp, DebugKeyFourCyclesTheMicrophoneItem) {
  AppGameManager& m = AppGameManager::instance();
  GMicrophoneDebugItem = -1;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    m.InputMsgHandler(InputMessage::make(1, 4, 0));
    seen.push_back(GMicrophoneDebugItem);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, -1}));
}

TEST_F(EnteredApp, DebugKeyOfStatisticsDumpsTheProfileEvenIntoAnUnwritableFolder) {
  AppGameManager& m = AppGameManager::instance();
  bool before = m.IsShowingStat();
  host::Session::get().setDataRoot("/proc/not-writable");
  m.InputMsgHandler(InputMessage::make(1, 0x200, 0));
  host::Session::get().setDataRoot(box.data.path());
  EXPECT_NE(m.IsShowingStat(), before);
  m.InputMsgHandler(InputMessage::make(1, 0x200, 0));
}

TEST_F(EnteredApp, InputReachesTheTitleCallbackFirst) {
  gMessages.clear();
  host::postEvent(Orvane::Tessel::CEventMessage::Touch(1, 30, 40));
  frame(1.0 / 60);
  // The finger lifted again, as the test found the screen.
  host::postEvent(Orvane::Tessel::CEventMessage::Touch(0, 30, 40));
  frame(1.0 / 60);
  ASSERT_FALSE(gMessages.empty());
  EXPECT_EQ(gMessages[0].type, 4);
  EXPECT_EQ(gMessages[0].pos.x, 30);
  EXPECT_EQ(gMessages[0].pos.y, 40);
}

TEST_F(EnteredApp, LowPowerCallsTheTitleFromTheNotification) {
  gCalls.clear();
  host::postEvent(Orvane::Tessel::CEventMessage::Power(Orvane::Tessel::kPowerLow));
  host::deliverEvents();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"powerlow"}));
}

TEST_F(EnteredApp, SuspendStopsTheClockAndTheCaptureResumeRestartsBoth) {
  std::string voice = box.data.file("voice.wav");
  ASSERT_TRUE(app->startAudioCapture(voice, 0));
  host::Session::get().advanceClock(250000);
  float before = sys::getTime();
  gCalls.clear();
  app->Suspend();
  EXPECT_EQ(host::runningCaptureCount(), 0);
  EXPECT_TRUE(app->isAudioCaptureEnabled());  // the handle marks the interrupted capture
  sbtest::Sound kept;
  EXPECT_TRUE(sbtest::readSound(voice, kept));  // what was recorded is kept
  EXPECT_GT(kept.frames(), 0);
  struct stat st;
  host::Session::get().advanceClock(5000000);
  app->Resume();
  EXPECT_NEAR(sys::getTime(), before, 1e-3);  // the suspended time is taken out
  EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_EQ(host::runningCaptureCount(), 1);  // listening again, without a file
  EXPECT_EQ(::stat(voice.c_str(), &st), 0);
  EXPECT_TRUE(app->stopAudioCapture());
  EXPECT_FALSE(app->stopAudioCapture());
}

TEST_F(EnteredApp, ACaptureWithATimeLimitEndsByItselfAndKeepsItsRecording) {
  std::string voice = box.data.file("limited.wav");
  ASSERT_TRUE(app->startAudioCapture(voice, 2));
  host::Session::get().advanceClock(1500000);
  EXPECT_TRUE(app->isAudioCaptureEnabled());
  host::Session::get().advanceClock(1000000);
  EXPECT_FALSE(app->isAudioCaptureEnabled());
  EXPECT_EQ(host::runningCaptureCount(), 0);
  sbtest::Sound kept;
  ASSERT_TRUE(sbtest::readSound(voice, kept));
  EXPECT_EQ(kept.frames(), 2 * 16000);  // two seconds, not the 2.5 that passed
  EXPECT_FALSE(app->stopAudioCapture());
  // Without a limit the capture runs until it is stopped.
  ASSERT_TRUE(app->startAudioCapture(voice, 0));
  host::Session::get().advanceClock(60000000);
  EXPECT_TRUE(app->isAudioCaptureEnabled());
  EXPECT_TRUE(app->stopAudioCapture());
}

TEST_F(EnteredApp, AFailedRegistrationOnResumeSkipsTheRest) {
  app->Suspend();
  host::setRegistrationFails(true);
  gCalls.clear();
  testing::internal::CaptureStdout();
  app->Resume();
  std::string out = testing::internal::GetCapturedStdout();
  host::setRegistrationFails(false);
  EXPECT_NE(out.find("FAILURE to load event manager!"), std::string::npos);
  EXPECT_TRUE(gCalls.empty());  // no resume callback
  app->Suspend();
  app->Resume();
  EXPECT_EQ(gCalls.back(), "resume");
}

// The exit, in a process of its own: an application made, entered with its
// device started and then exited as the application manager does it.
void exitTearsDownInOrderAndRestoresTheDirectory() {
  TinyTitle title;
  appSetInitHook(startTinyTitle);
  EgApp* app = new EgApp(nullptr);
  app->Enter();
  app->initDevice();
  CAppManager::Instance()->SetExitState(4);
  sbtest::startJournal();
  gCalls.clear();
  app->Exit();
  EXPECT_EQ(gExitReason, 3);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"exit"}));
  EXPECT_TRUE((Singleton<AppGameManager, Tag_Singleton_Manual>::isDestroyed()));
  EXPECT_EQ(host::registeredListenerCount(), 0);
  EXPECT_EQ(sbtest::journalWithoutTimes(), (std::vector<std::string>{"StopAllAudio", "EnableInactivity 1"}));
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof(cwd)));
  EXPECT_EQ(std::string(cwd), title.startDir);
  delete app;
  EXPECT_EQ(GetTheApp(), nullptr);
}

// The constructor starts the title through the hook handed down to it, once;
// with none it registers nothing. In a process of its own, as an application
// object made here would take the place of the shared one.
void constructionCallsTheStartHookItWasHanded() {
  static int starts = 0;
  appSetInitHook(nullptr);
  appSetEnterCallback(nullptr);
  delete new EgApp(nullptr);
  EXPECT_EQ(appEnter, nullptr);
  appSetInitHook([]() -> long {
    ++starts;
    return startTinyTitle();
  });
  EgApp* app = new EgApp(nullptr);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(appEnter, &onEnter);
  EXPECT_EQ(appResume, &onResume);
  delete app;
  EXPECT_EQ(starts, 1);
}

// The title folder is entered and held by a path of any length; one that
// cannot be entered stops the start with a line naming it, the application
// manager asked to end the title, and the hold in place kept.
void theTitleFolderIsEnteredByAPathOfAnyLengthOrTheStartStops() {
  TinyTitle title;
  std::string deep = title.box.data.path();
  while (deep.size() < 282) {
    deep += std::string(60, 't') + "/";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  host::Session::get().setTitlePath(deep);
  appSetInitHook(startTinyTitle);
  {
    EgApp app(nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app.PushWorkingPath());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("set current path to " + deep.substr(0, deep.size() - 1) + "\r\n"), std::string::npos) << out;
    EXPECT_EQ(host::door::heldTitleFolder() + "/", deep);
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(std::string(cwd) + "/", deep);
    std::free(cwd);
    app.PopWorkingPath();
  }
  const std::string missing = title.box.data.path() + "missing/";
  host::Session::get().setTitlePath(missing);
  ASSERT_TRUE(host::door::holdTitleFolder(title.box.title.path().c_str()));
  sbtest::startJournal();
  EgApp app(nullptr);
  testing::internal::CaptureStdout();
  app.Enter();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("the title folder " + missing + " cannot be entered"), std::string::npos) << out;
  EXPECT_EQ(host::door::heldTitleFolder(), title.box.title.path().substr(0, title.box.title.path().size() - 1));
  const std::vector<std::string> calls = sbtest::journalWithoutTimes();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PopApp"), calls.end());
  char* cwd = ::getcwd(nullptr, 0);
  EXPECT_EQ(std::string(cwd ? cwd : ""), title.startDir);
  std::free(cwd);
}

// Runs `body` in a child process that runs this test alone from the start
// (its failures print there).
void inAProcessOfItsOwn(void (*body)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(AppStart, ConstructionCallsTheStartHookItWasHanded) {
  inAProcessOfItsOwn(constructionCallsTheStartHookItWasHanded);
}

TEST(AppStart, TheTitleFolderIsEnteredByAPathOfAnyLengthOrTheStartStops) {
  inAProcessOfItsOwn(theTitleFolderIsEnteredByAPathOfAnyLengthOrTheStartStops);
}

TEST(AppExit, ExitTearsDownInOrderAndRestoresTheDirectory) {
  inAProcessOfItsOwn(exitTearsDownInOrderAndRestoresTheDirectory);
}

}  // namespace
