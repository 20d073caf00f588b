/*
 * Checks audio capture by driving a simulated microphone and a session clock that the tests move
 * by hand, so recordings get exact lengths without real waiting. A test sets the input, starts a
 * capture, advances the clock, stops the capture by its handle and then reads the file back to
 * judge its size and samples. The input must be in place, and the clock moved, before the stop
 * that ends the capture. Other tests follow refused recordings through the debug sink, triggers
 * through the event queue, and service calls through a journal.
 */
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"
#include "support/SessionJournal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace T = Orvane::Tessel;

// Counts whatever is delivered to it, without looking at the message. The type list is static, so
// it already exists when the base constructor receives it, before this object's own members are
// set up.
struct MicListener : T::IEventListener {
  static constexpr T::tEventType kTypes[1] = {T::kAudioTriggeredEvent};
  MicListener() : IEventListener(kTypes, 1) {}
  int triggers = 0;
  T::tEventStatus Notify(const T::CEventMessage&) override {
    ++triggers;
    return 0;
  }
};

// Reads four bytes, lowest first: 80 3E 00 00 gives 0x80 + 0x3E00 = 16000. Each char goes through
// uint8_t so that a byte above 7F is not sign-extended over the others, and the top byte is
// widened before its shift to keep it out of int's sign bit. The length is not checked here, so
// callers assert the size first.
std::uint32_t le32(const std::string& s, size_t at) {
  return (std::uint8_t)s[at] | (std::uint8_t)s[at + 1] << 8 | (std::uint8_t)s[at + 2] << 16 |
         (std::uint32_t)(std::uint8_t)s[at + 3] << 24;
}

// The microphone is the device's, shared by the process: each test starts
// with a silent, not live one and leaves it so, an assertion failed or not.
class CameraHub : public testing::Test {
protected:
  void SetUp() override { quiet(); }
  void TearDown() override { quiet(); }
  static void quiet() {
    host::setLiveMicrophone(false);
    host::setMicrophoneInput({});
  }
};

TEST_F(CameraHub, RecordsTheCaptureTimeIntoAWavFileWithinItsLimit) {
  sbtest::HostSandbox box;
  host::setMicrophoneInput({100, -100});
  T::CCameraHub camera;
  std::string path = box.data.file("voice.wav");
  std::uint32_t h = camera.StartAudioCapture(path, nullptr, 0, 0);
  ASSERT_NE(h, 0u);
  // The clock counts microseconds: half a second at 16000 samples a second makes 8000 samples of
  // two bytes each.
  host::Session::get().advanceClock(500000);
  EXPECT_EQ(camera.StopAudioCapture(h), 0);
  // A handle is good for one stop; the second finds no capture and answers -1.
  EXPECT_EQ(camera.StopAudioCapture(h), -1);
  std::string wav = sbtest::readFile(path);
  ASSERT_EQ(wav.size(), 44u + 8000u * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 24), 16000u);
  // Equal to the rate above only by arithmetic: this is the data size in bytes, 8000 * 2.
  EXPECT_EQ(le32(wav, 40), 16000u);
  // Bytes 46 and 47 hold the second sample, so this shows that the input pattern is taken in order
  // and keeps its sign.
  EXPECT_EQ((std::int16_t)((std::uint8_t)wav[46] | (std::uint8_t)wav[47] << 8), -100);

  // The limit is in milliseconds: 250 allows 4000 samples although two seconds pass. The path is
  // reused, so the size also shows that the longer first recording was replaced.
  std::uint32_t limited = camera.StartAudioCapture(path, nullptr, 250, 0);
  host::Session::get().advanceClock(2000000);
  camera.StopAudioCapture(limited);
  EXPECT_EQ(sbtest::readFile(path).size(), 44u + 4000u * 2);
}

// A recording that cannot be written is named with the door's reason, each
// way of opening: a folder the player may not enter, a folder at its name.
TEST_F(CameraHub, ARecordingNotWrittenIsNamedWithItsReason) {
  sbtest::HostSandbox box;
  const std::string folder = box.data.file("7/StoryBook/RecordAudios/");
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(box.data.file("7/StoryBook/0_2.wav"));
  // Mismatches are gathered as text and returned rather than asserted inside, so the folder's mode
  // and the sink are restored whatever the cases answer.
  const std::string failed = sbtest::inEachWayOfOpening([&](const std::string&) {
    std::string said;
    // The sink holds a reference to a local string, so it must be removed before this body
    // returns.
    host::Session::get().setDebugSink([&said](unsigned, int, const std::string& text) { said += text + "\n"; });
    T::CCameraHub camera;
    std::string wrong;
    const struct {
      std::string path, why;
    } cases[] = {
        {folder + "0_1.wav", "its folder: it may not be opened (permissions)"},
        {box.data.file("7/StoryBook/0_2.wav"), "it is a folder, not a regular file"},
    };
    ::chmod(folder.c_str(), 0);
    for (const auto& c : cases) {
      said.clear();
      const std::uint32_t h = camera.StartAudioCapture(c.path, nullptr, 0, 0);
      host::Session::get().advanceClock(100000);
      // The whole text is compared, so a missing, extra or reordered message counts as wrong, as
      // does a stop that reports success.
      if (camera.StopAudioCapture(h) != -1 ||
          said != "camera: cannot write recording " + c.path + "\ncamera: recording " + c.path + " not written: " +
                      c.why + "\n")
        wrong += c.path + ": " + said;
    }
    ::chmod(folder.c_str(), 0755);
    host::Session::get().setDebugSink(nullptr);
    return wrong;
  });
  EXPECT_EQ(failed, "");
}

TEST_F(CameraHub, ALiveMicrophoneRecordsWhatWasHeardWithinTimeAndLimit) {
  sbtest::HostSandbox box;
  host::setMicrophoneInput({100, -100});  // not heard while the microphone is live
  host::setLiveMicrophone(true);
  T::CCameraHub camera;
  const std::string path = box.data.file("live.wav");
  const std::vector<std::int16_t> heard(4000, 321);
  host::hearMicrophone(heard.data(), heard.size());  // before any capture: lost
  std::uint32_t h = camera.StartAudioCapture(path, nullptr, 0, 0);
  host::hearMicrophone(heard.data(), heard.size());
  // Time alone would allow 8000 samples, but a live capture is not padded: it holds the 4000 heard
  // since it started.
  host::Session::get().advanceClock(500000);  // half a second, more than was heard
  camera.StopAudioCapture(h);
  std::string wav = sbtest::readFile(path);
  ASSERT_EQ(wav.size(), 44u + 4000u * 2);
  EXPECT_EQ((std::int16_t)((std::uint8_t)wav[44] | (std::uint8_t)wav[45] << 8), 321);

  // Here the limit is the smallest bound: 1600 samples, against 4000 heard and 8000 by the clock.
  h = camera.StartAudioCapture(path, nullptr, 100, 0);  // a tenth of a second at most
  host::hearMicrophone(heard.data(), heard.size());
  host::Session::get().advanceClock(500000);
  camera.StopAudioCapture(h);
  EXPECT_EQ(sbtest::readFile(path).size(), 44u + 1600u * 2);
}

TEST_F(CameraHub, TriggerReachesTheListenerOnlyWhileItsCaptureRuns) {
  host::resetEvents();
  // Declared before the camera, so it outlives the hub that is handed its address.
  MicListener mic;
  T::CCameraHub camera;
  host::raiseAudioTrigger();
  host::deliverEvents();
  EXPECT_EQ(mic.triggers, 0);
  std::uint32_t h = camera.StartAudioCapture("", &mic, 0, 0);
  EXPECT_EQ(host::runningCaptureCount(), 1);
  host::raiseAudioTrigger();
  host::deliverEvents();
  EXPECT_EQ(mic.triggers, 1);
  camera.StopAudioCapture(h);
  // The listener still exists here; only the capture has ended, so an unchanged count shows that
  // the stop cut it off.
  host::raiseAudioTrigger();
  host::deliverEvents();
  EXPECT_EQ(mic.triggers, 1);
  EXPECT_EQ(host::runningCaptureCount(), 0);
}

TEST_F(CameraHub, MicrophoneParametersAndServiceJournal) {
  sbtest::startJournal();
  T::CCameraHub camera;
  EXPECT_EQ(camera.GetMicrophoneParam(0), 32767);
  EXPECT_EQ(camera.SetMicrophoneParam(1, 500), 1);
  EXPECT_EQ(camera.GetMicrophoneParam(1), 500);
  EXPECT_EQ(camera.SetMicrophoneParam(9, 1), 0);
  T::CDisplayHub display;
  display.EnableOpenGL(nullptr);
  EXPECT_TRUE(display.IsOpenGLEnabled());
  T::CAudioHub audio;
  audio.StopAllAudio();
  std::vector<std::string> expected{"EnableOpenGL", "StopAllAudio"};
  // The whole list is compared in order, so the microphone calls and the IsOpenGLEnabled query
  // must leave no entries.
  EXPECT_EQ(sbtest::journalWithoutTimes(), expected);
}

}  // namespace
