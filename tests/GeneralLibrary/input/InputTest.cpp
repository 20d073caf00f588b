// Device events injected through the host's event side, recorded by the
// listeners, turned into input messages by the game manager.
#include "GEBase/Trace.h"
#include "GeneralLibrary/BaseFramework/IGameManager.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/InputSystem/DeviceListeners.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "deviceplatform/Events.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace Orvane::Tessel;

namespace {

using Msg = std::tuple<int, unsigned, int>;  // type, keys, value (or x | y << 16)

// Touch messages carry a position instead of a value. Both coordinates are packed into one int, so
// x 10 and y 20 give 10 + 20 * 65536 = 1310730. The mask keeps a negative x from overwriting the
// half that holds y. The range test relies on the touch types being consecutive in the enum.
Msg asTuple(const InputMessage& m) {
  if (m.type >= IMT_TouchDown && m.type <= IMT_TouchDrag)
    return Msg(m.type, m.keys, (m.pos.x & 0xFFFF) | (m.pos.y << 16));
  return Msg(m.type, m.keys, m.value);
}
// Does not mask x, so it is meant for expected positions with x from 0 to 65535.
int xy(int x, int y) { return x | (y << 16); }

struct RecordingManager : IGameManager {
  bool InputMsgHandler(const InputMessage& msg) override {
    // Recorded before the base class decides what to do with it, so messages show up even when no
    // state is there to take them.
    seen.push_back(asTuple(msg));
    return IGameManager::InputMsgHandler(msg);
  }
  std::vector<Msg> frame(float dt = 0.016f) {
    seen.clear();
    // The events must reach the listeners before Update, which builds its messages from what they
    // have recorded. The other way round, each input would show up a frame late.
    host::deliverEvents();
    Update(dt);
    return seen;
  }
  std::vector<Msg> seen;
};

struct Input : testing::Test {
  void SetUp() override {
    // The input manager is a single instance shared by all tests, so samples, the last touch, keys
    // and the orientation flag left by an earlier test are wiped before the listeners are
    // registered.
    host::resetEvents();
    InputManager::instance().discardTouchSamples();
    InputManager::instance().touchScreen().setTpData(TPData{0, 0, false});
    InputManager::instance().reset();
    InputManager::instance().gamePad().setKeyValue(0);
    InputManager::instance().accelerometer().clearOrientationChanged();
    // Registered as the application object does it.
    ASSERT_EQ(buttons.RegisterEventListener(&btn), 0);
    ASSERT_EQ(accelHub.RegisterEventListener(&accel), 0);
    ASSERT_EQ(power.RegisterEventListener(&pwr), 0);
    m.frame();  // settle: nothing pressed, nothing touched
  }
  void TearDown() override {
    // The handler is set globally and would otherwise still be called in later tests.
    setPowerLowHandler(nullptr);
    host::resetEvents();
  }
  void touch(bool down, int x, int y) {
    host::postEvent(CEventMessage::Touch(down ? 1 : 0, (std::int16_t)x, (std::int16_t)y));
  }
  void keys(unsigned mask) { host::postEvent(CEventMessage::Button(mask, 0)); }

  CButtonHub buttons;
  CAccelerometerHub accelHub;
  CPowerHub power;
  MyBtnEventListener btn{kMyHandledTypes, 2};
  MyAccelerometerListener accel{kMyAccelerometerTypes, 1};
  MyPowerListener pwr{kPowerHandledTypes, 1};
  RecordingManager m;
};

TEST_F(Input, TapBetweenTwoFramesGivesDownThenUpAtTheRecordedPositions) {
  touch(true, 10, 20);
  touch(false, 12, 22);
  // Both samples yield a message although they arrive in the same frame, and the up has the
  // position of the release, not that of the press.
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_TouchDown, 0, xy(10, 20)),
                                          Msg(IMT_TouchUp, 0, xy(12, 22))}));
  EXPECT_TRUE(m.frame().empty());
}

TEST_F(Input, TwoPressedSamplesInOneFrameGiveDownThenOneDrag) {
  // Pressed a frame early, so that the frame under test has only KeyHeld for it. The touch
  // messages then carry the same mask in their keys.
  keys(0x10);
  m.frame();
  touch(true, 100, 50);
  touch(true, 104, 58);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyHeld, 0x10, 0), Msg(IMT_TouchDown, 0x10, xy(100, 50)),
                                          Msg(IMT_TouchDrag, 0x10, xy(104, 58))}));
  // No new sample: the last one repeats, no touch message and no drag.
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyHeld, 0x10, 0)}));
  touch(true, 110, 60);
  EXPECT_EQ(m.frame().back(), Msg(IMT_TouchDrag, 0x10, xy(110, 60)));
}

TEST_F(Input, EveryMoveOfASlowFrameGivesItsOwnDragInOrder) {
  // A quick stroke whose samples a long frame gathers: each move is its own
  // drag at its own point, between the down and the up; a repeated point is
  // no move. The next frame's first sample, a move, drags too.
  touch(true, 240, 96);
  // Four samples give three drags, because the second 116 does not move the point.
  for (int y : {106, 116, 116, 126}) touch(true, 240, y);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_TouchDown, 0, xy(240, 96)), Msg(IMT_TouchDrag, 0, xy(240, 106)),
                                          Msg(IMT_TouchDrag, 0, xy(240, 116)), Msg(IMT_TouchDrag, 0, xy(240, 126))}));
  // Compared with 126, the last point of the frame before, so even the first sample of a new frame
  // can be a drag.
  touch(true, 240, 136);
  touch(true, 240, 146);
  // Released where the last drag ended, so there is an up but no further drag.
  touch(false, 240, 146);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_TouchDrag, 0, xy(240, 136)), Msg(IMT_TouchDrag, 0, xy(240, 146)),
                                          Msg(IMT_TouchUp, 0, xy(240, 146))}));
  EXPECT_TRUE(m.frame().empty());
}

TEST_F(Input, HeldKeyGivesPressedHeldEachFrameThenReleased) {
  keys(0x4);
  // The frame of the press gives both messages. In the frame of the release there is no KeyHeld,
  // and KeyReleased names the bit that went away although the current mask is already 0.
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyPressed, 4, 0), Msg(IMT_KeyHeld, 4, 0)}));
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyHeld, 4, 0)}));
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyHeld, 4, 0)}));
  keys(0);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_KeyReleased, 4, 0)}));
  EXPECT_TRUE(m.frame().empty());
}

TEST_F(Input, IgnoredKeyMaskCannotSilenceMenuPauseAndBrightness) {
  m.SetIgnoredKeys(0xFFFFFFFFu);
  keys(0xFFFF);
  std::vector<Msg> got = m.frame();
  std::vector<Msg> want;
  // Only these three bits get past the mask. Keys are handled in ascending order, and each gets
  // its pressed and held messages before the next one.
  for (unsigned bit : {0x100u, 0x1000u, 0x2000u}) {
    want.push_back(Msg(IMT_KeyPressed, bit, 0));
    want.push_back(Msg(IMT_KeyHeld, bit, 0));
  }
  EXPECT_EQ(got, want);
}

TEST_F(Input, OrientationAccelerometerAndTouchWithoutPositionAreRecorded) {
  host::postEvent(CEventMessage::Orientation(2));
  tAccelerometerData sample{2, -4, 9, 1, 2};
  host::postEvent(CEventMessage::Accelerometer(sample));
  touch(true, -1, 30);  // a pressed sample without a position counts as released
  testing::internal::CaptureStdout();
  // Only the orientation makes a message. The accelerometer sample is stored for polling, and the
  // touch without a position is no press.
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_OrientationChanged, 0, 2)}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "orientation:\t2\n");
  EXPECT_TRUE(m.frame().empty());  // flag cleared
  GameAccelerometer& a = InputManager::instance().accelerometer();
  tAccelerometerData got{};
  a.getAccelData(got);
  EXPECT_EQ(got.accelZ, 9);
  EXPECT_TRUE(a.isTurnLeft());  // y -4 <= -3
  EXPECT_FALSE(a.isTurnRight());
  EXPECT_FALSE(a.isTurnUp());
  a.getAccelDataDiff(got);  // previous is still the construction value
  // The current y of -4 minus a previous y of -1 gives -3.
  EXPECT_EQ(got.accelY, -3);
  EXPECT_FALSE(InputManager::instance().touchScreen().isValid());
}

TEST_F(Input, HaltedInputReportsOnlyThatSomethingHappened) {
  m.SetInputHaltCount(2);
  keys(1);
  touch(true, 5, 5);
  // A key and a touch starting in the same frame are reported by a single message with the value
  // 1. A touch alone, further down, gives 4.
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_InputHalted, 0, 1)}));
  // The mask has not changed since the last frame, so the key is no new event.
  keys(1);
  touch(false, 5, 5);
  touch(true, 6, 6);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{}));  // first sample is a release; the rest dropped
  // Ends the touch, so that the one at 7, 7 counts as a new press.
  touch(false, 6, 6);
  m.frame();
  touch(true, 7, 7);
  EXPECT_EQ(m.frame(), (std::vector<Msg>{Msg(IMT_InputHalted, 0, 4)}));
  m.ReleaseInputHaltedCount();
  m.ReleaseInputHaltedCount();
  EXPECT_EQ(m.GetInputHaltCount(), 0);
  // An extra release leaves the count at 0 and does not make it negative.
  m.ReleaseInputHaltedCount();
  EXPECT_EQ(m.GetInputHaltCount(), 0);
}

TEST_F(Input, LowPowerCallsTheHandlerAtOnceAndUnregisteredListenersHearNothing) {
  static int lows = 0;
  // Static so that the lambda can reach it without a capture, and set to zero again because its
  // value survives a repeated run of the test.
  lows = 0;
  setPowerLowHandler([] { ++lows; });
  host::postEvent(CEventMessage::Power(kPowerBattery));
  host::postEvent(CEventMessage::Power(kPowerLow));
  // No Update is needed: the handler is called while the events are delivered, and only for the
  // low power event.
  host::deliverEvents();
  EXPECT_EQ(lows, 1);
  EXPECT_EQ(power.GetPowerState(), kPowerLow);
  // Touches come in through the same listener as the buttons, so removing it silences both.
  ASSERT_EQ(buttons.UnregisterEventListener(&btn), 0);
  touch(true, 1, 1);
  EXPECT_TRUE(m.frame().empty());
}

TEST_F(Input, SceneIgnoresInputWhileASceneChangeIsPending) {
  struct Scene : IScene {
    bool InputMsgHandler(const InputMessage& msg) override {
      got.push_back(msg.type);
      return true;
    }
    std::vector<int> got;
  } first, second;
  IGameState state(1);
  ASSERT_TRUE(m.LaunchGameState(&state));
  ASSERT_TRUE(state.PushScene(&first, RA_Suspend, false));
  for (int i = 0; i < 4; ++i) m.frame();  // launch, transition, scene enters, scene runs
  keys(1);
  m.frame();
  EXPECT_EQ(first.got, (std::vector<int>{IMT_KeyPressed, IMT_KeyHeld}));
  ASSERT_TRUE(state.PushScene(&second, RA_Suspend, false));
  // The release and the touch would both make messages for the running scene if no push were
  // queued.
  keys(0);
  touch(true, 3, 3);
  m.frame();  // messages are read before the state applies the request: swallowed
  EXPECT_EQ(first.got.size(), 2u);
  EXPECT_TRUE(second.got.empty());
  // The scenes are locals, so the state lets go of them while they still exist.
  state.ExitState();
}

TEST(GameAccelerometer, InitAndModesDriveTheService) {
  host::resetEvents();
  CAccelerometerHub hub;
  GameAccelerometer a;
  a.init(&hub);
  // Read back from the hub, which shows that the calls reach the service. The rate changes along
  // with the mode.
  EXPECT_EQ(hub.GetAccelerometerMode(), 3);
  EXPECT_EQ(hub.GetAccelerometerRate(), 1u);
  a.setMode(1);
  EXPECT_EQ(hub.GetAccelerometerRate(), 3u);
  a.turnoff();
  EXPECT_EQ(hub.GetAccelerometerMode(), 0);
  EXPECT_EQ(hub.GetAccelerometerRate(), 1u);
}

// Refuses a start while running and a stop while stopped, and counts only successful starts, so an
// unbalanced call by the input manager would show. The parameter index is used unchecked and must
// be from 0 to 3.
struct FakeCapture : IAudioCaptureDevice {
  bool startAudioCapture() override {
    if (running || failStart) return false;
    running = true;
    ++starts;
    return true;
  }
  bool stopAudioCapture() override {
    if (!running) return false;
    running = false;
    return true;
  }
  bool isAudioCaptureEnabled() override { return running; }
  bool setMicrophoneParam(int p, int v) override {
    params[p] = v;
    return true;
  }
  bool getMicrophoneParam(int p, int& v) override {
    v = params[p];
    return true;
  }
  bool running = false, failStart = false;
  int starts = 0;
  // The values differ, so a cached 3 can only have come from index 2.
  int params[4] = {1, 2, 3, 4};
};

TEST(MicrophoneCapture, IsReferenceCountedOverTheDevice) {
  FakeCapture dev;
  setAudioCaptureDevice(&dev);
  InputManager& in = InputManager::instance();
  int v = 0;
  EXPECT_FALSE(in.getMicrophoneParam(MicrophoneDuration, v));  // not enabled
  // A failed start must not count as a user, or a later release would stop a device that was never
  // started.
  dev.failStart = true;
  EXPECT_FALSE(in.startAudioCapture());
  EXPECT_EQ(in.captureCount(), 0);
  EXPECT_EQ(in.cachedMicrophoneParam(MicrophoneClipCount), 3);  // read even on failure
  dev.failStart = false;
  EXPECT_TRUE(in.startAudioCapture());
  // The second start raises only the count, and the device's own start runs once for both. The
  // first release therefore leaves it running, and the second one stops it.
  EXPECT_TRUE(in.startAudioCapture());
  in.releaseAudioCapture();
  EXPECT_TRUE(dev.running);
  EXPECT_EQ(in.captureCount(), 1);
  EXPECT_TRUE(in.setMicrophoneParam(MicrophoneThreshold, 500));
  EXPECT_EQ(in.cachedMicrophoneParam(MicrophoneThreshold), 500);
  in.releaseAudioCapture();
  EXPECT_FALSE(dev.running);
  EXPECT_FALSE(in.isAudioCaptureEnabled());
  EXPECT_EQ(dev.starts, 1);
  setAudioCaptureDevice(nullptr);
}

}  // namespace
