// The device sensor driven by scripted accelerometer samples and microphone
// triggers through the input singleton, with its bands and thresholds read
// from small configuration files.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "Vireo/DeviceSensor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Vireo::DeviceSensor;

InputManager& input() { return Singleton<InputManager, Tag_Singleton_Auto>::instance(); }

// Loads a configuration whose "Root" node holds the given string properties.
void loadRoot(const std::vector<std::pair<std::string, std::string>>& props) {
  static sbtest::TempDir dir;
  std::string xml = R"(<?xml version="1.0"?><Config><Item name="Root" nodeType="childNode">)"
                    R"(<Props nodeType="nodeProperty">)";
  for (const auto& p : props) xml += R"(<P name=")" + p.first + R"(" type="string" value=")" + p.second + R"("/>)";
  xml += "</Props></Item></Config>";
  ASSERT_TRUE(sbtest::writeFile(dir.file("config.xml"), xml));
  gConfigFile.unload();
  ASSERT_TRUE(gConfigFile.load(dir.file("config.xml").c_str()));
}

// The first sensor of the run reads the shake levels; every test below sees
// the thresholds this one read.
class FirstSensor : public ::testing::Environment {
public:
  void SetUp() override {
    loadRoot({{"ShakeLevels", "2.5; 3.5,,5 9"}});
    DeviceSensor first(nullptr);
    gConfigFile.unload();
  }
};
const auto* const kFirst = ::testing::AddGlobalTestEnvironment(new FirstSensor);

struct Recorder : Vireo::DeviceSensorCallback {
  struct Shake {
    int level;
    float value;
  };
  std::vector<Shake> shakes;
  std::vector<int> tilts;
  int mics = 0;
  void onShakeDeviceNotify(int level, float value) override { shakes.push_back({level, value}); }
  void onTiltDeviceNotify(int dir) override { tilts.push_back(dir); }
  void onMicTriggerNotify() override { ++mics; }
};

class DeviceSensorTest : public ::testing::Test {
protected:
  void SetUp() override {
    gConfigFile.unload();
    input().accelerometer().setMode(0);
    input().update();
    input().update();
  }
  void TearDown() override { gConfigFile.unload(); }
  static void raw(int x, int y, int z) { input().accelerometer().setAccelData({x, y, z, 0, 0}); }
  Recorder rec;
};

TEST_F(DeviceSensorTest, ShakeLevelsAreReadOnceAndTiltKeysByEverySensor) {
  const float* t = DeviceSensor::ShakeThresholds();
  EXPECT_FLOAT_EQ(t[0], 2.5f);
  EXPECT_FLOAT_EQ(t[1], 3.5f);
  EXPECT_FLOAT_EQ(t[2], 5.0f);

  loadRoot({{"ShakeLevels", "0.1,0.2,0.3"}, {"AccTiltLevels", "3"}, {"TiltValueRange", "18 3, -3,-18"}});
  DeviceSensor later(&rec);
  EXPECT_FLOAT_EQ(DeviceSensor::ShakeThresholds()[0], 2.5f);
  ASSERT_EQ(later.TiltLevels(), 3);
  EXPECT_EQ(std::vector<int>(later.TiltTable(), later.TiltTable() + 8),
            (std::vector<int>{18, 13, 8, 3, -3, -8, -13, -18}));
}

// Tilt keys as a configuration may hold them, with the bands and table a
// sensor makes of them. The fuzz target's seeds are these texts.
struct TiltCase {
  const char* levels;
  const char* range;  // null: key absent
  int wantLevels;
  std::vector<int> table;
};
const TiltCase kTiltCases[] = {
    {nullptr, nullptr, 2, {18, 11, 4, -4, -11, -18}},
    {"0", "", 2, {18, 11, 4, -4, -11, -18}},  // empty range: the default
    {"many", nullptr, 2, {18, 11, 4, -4, -11, -18}},
    {"-3", nullptr, 2, {18, 11, 4, -4, -11, -18}},
    {"1", "18,,4", 1, {18, 0, 0, 0}},              // ",4" reads as 0
    {"2", "10,0", 2, {10, 5, 0, 0, 0, 0}},         // missing values are 0
    {"2", "-7,2,9,-1", 2, {-7, -3, 2, 9, 4, -1}},  // steps truncate toward zero
    {"2", "99999999999,0,-99999999999,0", 2, {INT32_MAX, 1073741824, 0, INT32_MIN, -1073741824, 0}},
    {"1000000", "20,0,0,-20", 64, {}},  // capped band count
};

TEST_F(DeviceSensorTest, TiltConfigurationCases) {
  for (const TiltCase& c : kTiltCases) {
    std::vector<std::pair<std::string, std::string>> props;
    if (c.levels) props.push_back({"AccTiltLevels", c.levels});
    if (c.range) props.push_back({"TiltValueRange", c.range});
    loadRoot(props);
    DeviceSensor s(&rec);
    EXPECT_EQ(s.TiltLevels(), c.wantLevels) << (c.levels ? c.levels : "-");
    if (!c.table.empty())
      EXPECT_EQ(std::vector<int>(s.TiltTable(), s.TiltTable() + c.table.size()), c.table) << (c.range ? c.range : "-");
    else
      EXPECT_EQ(s.TiltTable()[2 * 64 + 1], -20);
  }
}

TEST_F(DeviceSensorTest, TiltBandsAreReportedOnChangeOnly) {
  DeviceSensor s(&rec);
  s.EnableAccelerometer(true);
  EXPECT_EQ(input().accelerometer().getMode(), 1);
  raw(15, 0, 50);
  s.Tick(40);
  EXPECT_EQ(rec.tilts, (std::vector<int>{-2, 1000}));
  s.Tick(40);
  EXPECT_EQ(rec.tilts.size(), 2u);

  struct Step {
    int x, y;
    std::vector<int> reports;
  } steps[] = {
      {0, 0, {0}},    {0, -12, {1002}}, {0, 30, {1000}}, {18, 0, {-2}},  {19, 0, {0}},
      {11, 0, {-1}},  {5, 0, {}},       {4, 0, {0}},     {-4, -5, {1, 1001}}, {-17, -17, {2, 1002}},
      {-18, -18, {0, 1000}}, {-19, -19, {}},
  };
  for (const Step& st : steps) {
    rec.tilts.clear();
    raw(st.x, st.y, 50);
    s.Tick(40);
    EXPECT_EQ(rec.tilts, st.reports) << st.x << "," << st.y;
  }

  // Disabled: nothing at all; enabled again it goes on from the bands it had.
  rec.tilts.clear();
  s.EnableAccelerometer(false);
  EXPECT_EQ(input().accelerometer().getMode(), 0);
  raw(15, 15, 50);
  s.Tick(40);
  EXPECT_TRUE(rec.tilts.empty());
  s.EnableAccelerometer(true);
  raw(-19, 0, 50);
  s.Tick(40);
  EXPECT_TRUE(rec.tilts.empty()) << "both axes are still in the bands they reported before";
}

// Four still samples, then four that swing by `degrees` to either side of
// the still direction: the newer half moved, with strength 8 sin(angle / 2).
void swing(DeviceSensor& s, double degrees, bool stillFirst = true) {
  const double r = degrees * 3.14159265358979 / 180.0;
  const int side = (int)std::lround(1000 * std::sin(r)), up = (int)std::lround(1000 * std::cos(r));
  for (int i = 0; i < 8; ++i) {
    const bool still = stillFirst ? i < 4 : i >= 4;
    input().accelerometer().setAccelData({still ? 0 : (i % 2 ? side : -side), 0, still ? 1000 : up, 0, 0});
    s.Tick(20);  // two steps of 10 ms: one sample
  }
}

TEST_F(DeviceSensorTest, ShakeLevelsFromTheWindowsStrength) {
  struct Case {
    double degrees;
    int level;  // -1: none
  } cases[] = {{90, 2}, {60, 1}, {40, 0}, {20, -1}};
  for (const Case& c : cases) {
    DeviceSensor s(&rec);
    s.EnableAccelerometer(true);
    rec.shakes.clear();
    swing(s, c.degrees);
    const double strength = 8 * std::sin(c.degrees * 3.14159265358979 / 360.0);
    if (c.level < 0) {
      EXPECT_TRUE(rec.shakes.empty()) << c.degrees;
      EXPECT_EQ(s.SampleCount(), 8);
      continue;
    }
    ASSERT_EQ(rec.shakes.size(), 1u) << c.degrees;
    EXPECT_EQ(rec.shakes[0].level, c.level) << c.degrees;
    EXPECT_NEAR(rec.shakes[0].value, strength, 0.02) << c.degrees;
    EXPECT_EQ(s.SampleCount(), 0);  // the window starts again
  }

  // The older half moving more than the newer one is no shake.
  DeviceSensor calming(&rec);
  calming.EnableAccelerometer(true);
  rec.shakes.clear();
  swing(calming, 90, false);
  EXPECT_TRUE(rec.shakes.empty());
}

TEST_F(DeviceSensorTest, NoShakeBeforeEightSamples) {
  DeviceSensor s(&rec);
  s.EnableAccelerometer(true);
  // Seven samples, the last three swinging hard: no test yet.
  for (int i = 0; i < 7; ++i) {
    raw(i < 4 ? 0 : (i % 2 ? 1000 : -1000), 0, i < 4 ? 1000 : 0);
    s.Tick(20);
  }
  EXPECT_TRUE(rec.shakes.empty());
  EXPECT_EQ(s.SampleCount(), 7);
  s.Tick(20);
  EXPECT_EQ(rec.shakes.size(), 1u);
}

TEST_F(DeviceSensorTest, SamplingKeepsTwentyMillisecondPeriods) {
  DeviceSensor s(&rec);
  s.EnableAccelerometer(true);
  raw(0, 0, 1000);
  // Frames of 32 ms: 160 ms hold 8 periods of 20 ms.
  const int want[] = {1, 3, 4, 6, 8};
  for (int frame = 0; frame < 5; ++frame) {
    s.Tick(32);
    EXPECT_EQ(s.SampleCount(), want[frame]) << frame;
  }
  EXPECT_TRUE(rec.shakes.empty());

  // A long frame takes one sample per step, and what is left over stays
  // below one period.
  DeviceSensor slow(&rec);
  slow.EnableAccelerometer(true);
  slow.Tick(1000);
  EXPECT_EQ(slow.SampleCount(), 2);
  slow.Tick(30);  // nothing left over from the long frame: 15, then 30
  EXPECT_EQ(slow.SampleCount(), 3);
}

TEST_F(DeviceSensorTest, ZeroSampleGivesNoNaN) {
  DeviceSensor s(&rec);
  s.EnableAccelerometer(true);
  raw(1000, 0, 0);
  for (int i = 0; i < 4; ++i) s.Tick(20);
  raw(0, 0, 0);
  for (int i = 0; i < 4; ++i) s.Tick(20);
  ASSERT_EQ(rec.shakes.size(), 1u);
  EXPECT_FALSE(std::isnan(rec.shakes[0].value));
  tMath::tVector<float, 3> dir{1, 1, 1};
  raw(0, 0, 0);
  ASSERT_TRUE(s.GetDir(dir));
  EXPECT_EQ(dir.x, 0.0f);
  EXPECT_EQ(dir.z, 0.0f);
  raw(0, 300, 400);
  ASSERT_TRUE(s.GetDir(dir));
  EXPECT_NEAR(dir.y, 0.6f, 0.01f);
  EXPECT_NEAR(dir.z, 0.8f, 0.01f);
  s.EnableAccelerometer(false);
  EXPECT_FALSE(s.GetDir(dir));
}

TEST_F(DeviceSensorTest, MicrophoneTriggerOncePerFrameAndOnlyWhileEnabled) {
  DeviceSensor s(&rec);
  // Off: no trigger either.
  input().setMicrophoneTriggered();
  input().update();
  s.Tick(40);
  EXPECT_EQ(rec.mics, 0);

  s.EnableAccelerometer(true);
  s.Tick(40);
  EXPECT_EQ(rec.mics, 1);
  // A trigger that arrived after this frame's update waits for the next frame.
  input().setMicrophoneTriggered();
  s.Tick(40);
  EXPECT_EQ(rec.mics, 1);
  input().update();
  input().update();
  s.Tick(40);
  EXPECT_EQ(rec.mics, 1);

  // Without a receiver nothing is called and nothing breaks.
  DeviceSensor mute(nullptr);
  mute.EnableAccelerometer(true);
  input().setMicrophoneTriggered();
  input().update();
  raw(1000, 0, 0);
  for (int i = 0; i < 8; ++i) mute.Tick(20);
  EXPECT_EQ(rec.mics, 1);
}

struct FakeCapture : IAudioCaptureDevice {
  bool canStart = true, running = false;
  int starts = 0, stops = 0;
  bool startAudioCapture() override {
    ++starts;
    running = canStart;
    return canStart;
  }
  bool stopAudioCapture() override {
    ++stops;
    running = false;
    return true;
  }
  bool isAudioCaptureEnabled() override { return running; }
  bool setMicrophoneParam(int, int) override { return true; }
  bool getMicrophoneParam(int, int&) override { return true; }
};

TEST_F(DeviceSensorTest, MicrophoneCaptureIsReferenced) {
  FakeCapture dev;
  setAudioCaptureDevice(&dev);
  {
    DeviceSensor a(&rec), b(&rec);
    a.EnableMic(true);
    b.EnableMic(true);
    EXPECT_EQ(dev.starts, 1);
    a.EnableMic(false);
    EXPECT_TRUE(dev.running);
    b.EnableMic(false);
    EXPECT_FALSE(dev.running);
    b.EnableMic(false);  // nothing held: nothing released
    EXPECT_EQ(dev.stops, 1);

    dev.canStart = false;
    a.EnableMic(true);  // traced, nothing held
    EXPECT_EQ(input().captureCount(), 0);
  }
  setAudioCaptureDevice(nullptr);
}

// The seeds of the fuzz target device_sensor_config: the shake levels of the
// first sensor and each tilt case, one text per line. SB_WRITE_CORPUS=1
// writes them into the source tree.
TEST(DeviceSensorSeeds, AreTheTextsTheseTestsRead) {
  sbtest::Seeds seeds;
  for (const TiltCase& c : kTiltCases)
    seeds.push_back({"tilt" + std::to_string(seeds.size()) + ".txt",
                     std::string("2.5; 3.5,,5 9\n") + (c.levels ? c.levels : "") + "\n" + (c.range ? c.range : "")});
  sbtest::checkCorpus("device_sensor_config", seeds);
}

}  // namespace
