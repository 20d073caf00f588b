/*
 * Samples the accelerometer at a fixed interval, looks for shakes in a window of eight normalized
 * samples, and maps the raw x and y values to tilt bands through a table built from the
 * configuration. DeviceSensor::Tick drives it with two half steps of DeviceSensor_imp::tick, which
 * checks the microphone, feeds the shake window and then compares the bands with the last ones
 * reported. The parsing and table functions take plain text and arrays, so they work without a
 * sensor. The shake thresholds are static and shared by all sensors, while the window, the table
 * and the last bands belong to one.
 */
#include "Vireo/DeviceSensor.h"

#include "GEBase/Math/FloatHack.h"
#include "GEBase/RingBuffer.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"
#include "GeneralLibrary/InputSystem/InputManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vireo {

namespace {
const char* const kSource = "Vireo/DeviceSensor";
using Vec3 = tMath::tVector<float, 3>;

// More bands than the raw range has units only adds empty bands; the cap
// keeps a mistyped configuration from sizing a huge table.
constexpr int kMaxTiltLevels = 64;
constexpr int kDefaultTiltLevels = 2;
const char* const kDefaultTiltRange = "18,4,-4,-18";

InputManager& input() { return Singleton<InputManager, Tag_Singleton_Auto>::instance(); }

// Only the first 63 characters of a configuration text count.
std::string cut(const char* text) { return std::string(text ? text : "").substr(0, 63); }

std::string configText(const char* key) {
  std::string text;
  if (!gConfigFile.getProperty_String(key, text)) text.clear();
  return cut(text.c_str());
}

int clampToInt(std::int64_t v) {
  return (int)std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX);
}

float lengthOf(const Vec3& v) { return FloatHack::FastSqrt1(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector has no direction: it stays zero instead of becoming NaN.
Vec3 normalized(const Vec3& v) {
  const float len = lengthOf(v);
  if (!(len > 0.0f)) return Vec3{0.0f, 0.0f, 0.0f};
  return v / len;
}
}  // namespace

class DeviceSensor_imp {
public:
  static float levelThreshold[3];
  static bool levelsRead;

  explicit DeviceSensor_imp(DeviceSensorCallback* receiver) : m_callback(receiver) {
    // The flag is set once per run, so a later change of Root.ShakeLevels does not reach sensors
    // made afterwards.
    if (!levelsRead) {
      levelsRead = true;
      readShakeLevels();
    }
    // The level count has to be read first, because buildTiltTable divides the range by it.
    readTiltLevels();
    buildTiltTable();
  }

  void tick(int t, bool reportMic);
  int band(int v) const;

  RingBuffer<Vec3, 8> m_samples;
  DeviceSensorCallback* m_callback;
  int m_sampleInterval = 20;
  int m_elapsed = 0;
  std::vector<int> m_tiltTable;
  int m_tiltLevels = kDefaultTiltLevels;
  int m_lastTiltX = -1;
  int m_lastTiltY = -1;

private:
  static void readShakeLevels();
  void readTiltLevels();
  void buildTiltTable();
  void shakeTest();
};

float DeviceSensor_imp::levelThreshold[3] = {1.0f, 4.0f, 7.0f};
bool DeviceSensor_imp::levelsRead = false;

void DeviceSensor_imp::readShakeLevels() {
  ReadShakeLevels(configText("Root.ShakeLevels").c_str(), levelThreshold);
}

void DeviceSensor_imp::readTiltLevels() { m_tiltLevels = ReadTiltLevels(configText("Root.AccTiltLevels").c_str()); }

void DeviceSensor_imp::buildTiltTable() {
  std::string text = configText("Root.TiltValueRange");
  if (text.empty()) text = kDefaultTiltRange;
  int range[4];
  ReadTiltRange(text.c_str(), range);
  BuildTiltTable(m_tiltLevels, range, m_tiltTable);
}

int DeviceSensor_imp::band(int v) const { return TiltBand(m_tiltTable, m_tiltLevels, v); }

// Called on the built-in thresholds, "2;5" replaces the first two, returns 2 and leaves 7 as the
// top one.
int ReadShakeLevels(const char* text, float levels[3]) {
  const std::string t = cut(text);
  int count = 0;
  std::size_t i = 0;
  while (i < t.size() && count < 3) {
    i = t.find_first_not_of(",; ", i);
    if (i == std::string::npos) break;
    std::size_t end = t.find_first_of(",; ", i);
    if (end == std::string::npos) end = t.size();
    levels[count++] = (float)parseDecimalReal(t.substr(i, end - i).c_str());
    i = end;
  }
  return count;
}

int ReadTiltLevels(const char* text) {
  const std::int64_t n = parseDecimalInteger(cut(text).c_str());
  return n <= 0 ? kDefaultTiltLevels : (int)std::min<std::int64_t>(n, kMaxTiltLevels);
}

void ReadTiltRange(const char* text, int range[4]) {
  const std::string t = cut(text);
  for (int i = 0; i < 4; ++i) range[i] = 0;
  int count = 0;
  std::size_t start = 0;
  // The index runs one past the last character, so the end of the text closes the last piece as a
  // separator would. An empty piece at the end is not counted: "18,4," gives 18, 4, 0, 0.
  for (std::size_t i = 0; i <= t.size() && count < 4; ++i) {
    const bool atEnd = i == t.size();
    if (!atEnd && t[i] != ',' && t[i] != ' ') continue;
    if (i == start) {
      if (atEnd) break;
      continue;  // the separator begins the next piece
    }
    range[count++] = clampToInt(parseDecimalInteger(t.substr(start, i - start).c_str()));
    start = i + 1;
  }
}

void BuildTiltTable(int levels, const int range[4], std::vector<int>& table) {
  const int n = std::clamp(levels, 1, kMaxTiltLevels);
  table.clear();
  table.reserve((std::size_t)(2 * (n + 1)));
  for (int pair = 0; pair < 2; ++pair) {
    const std::int64_t a = range[2 * pair], b = range[2 * pair + 1];
    // The difference of two ints can overflow an int, hence the 64 bits. From 18 to 4 in 3 levels
    // the step is -14 / 3 = -4, which gives 18, 14, 10; pushing b itself then ends the row at
    // exactly 4, so the last band takes up the remainder.
    const std::int64_t step = (b - a) / n;
    for (int i = 0; i < n; ++i) table.push_back(clampToInt(a + i * step));
    table.push_back((int)b);
  }
}

// A band includes its first limit and excludes its second, so the limits must fall along each row.
// The default table is 18, 11, 4, -4, -11, -18 with two levels: 12 gives -2, 11 gives -1, 4 gives
// 0, -4 gives 1 and -12 gives 2.
int TiltBand(const std::vector<int>& table, int levels, int v) {
  const int n = levels;
  // A table too short for the level count answers 0 instead of being read past its end.
  if (n <= 0 || table.size() < (std::size_t)(2 * (n + 1))) return 0;
  const int* t = table.data();
  for (int i = 0; i < n; ++i) {
    if (t[i] >= v && v > t[i + 1]) return i - n;
    if (t[n + 1 + i] >= v && v > t[n + 2 + i]) return i + 1;
  }
  return 0;
}

// Adds up how far each of the eight samples lies from their normalized mean, split into the first
// and the last four. A steady tablet gives distances near 0; scattered directions raise the sum.
void DeviceSensor_imp::shakeTest() {
  Vec3 sum{0.0f, 0.0f, 0.0f};
  for (const Vec3& s : m_samples) sum += s;
  Vec3 mean = sum / 8.0f;
  const float len = lengthOf(mean);
  mean = len > 0.0f ? mean / len : Vec3{0.0f, 0.0f, 0.0f};

  float older = 0.0f, newer = 0.0f;
  int index = 0;
  for (const Vec3& s : m_samples) {
    const Vec3 d = mean - s;
    const float dist = FloatHack::FastSqrt1(d.x * d.x + d.y * d.y + d.z * d.z);
    (index++ < 4 ? older : newer) += dist;
  }
  const float strength = older + newer;
  // Only movement that grows within the window counts, so a shake that is dying down, or an even
  // spread, reports nothing.
  if (!(older < newer)) return;
  int level;
  // Tested from the highest level down, and a threshold must be exceeded: with 1, 4 and 7 a
  // strength of 5 is level 1, and exactly 7 is still level 1.
  if (strength > levelThreshold[2]) level = 2;
  else if (strength > levelThreshold[1]) level = 1;
  else if (strength > levelThreshold[0]) level = 0;
  else return;
  if (m_callback) m_callback->onShakeDeviceNotify(level, strength);
  // Emptying the window makes the next shake wait for eight new samples, so one movement is not
  // reported again from the same data.
  m_samples.resize(0);
}

void DeviceSensor_imp::tick(int t, bool reportMic) {
  InputManager& in = input();
  // This comes before the accelerometer mode check, so a trigger is reported even when the mode is
  // not 1.
  if (reportMic && in.isMicrophoneTriggered() && !in.isMicrophonePending() && m_callback)
    m_callback->onMicTriggerNotify();
  GameAccelerometer& acc = in.accelerometer();
  if (acc.getMode() != 1) return;
  Orvane::Tessel::tAccelerometerData raw;
  acc.getAccelData(raw);

  m_elapsed += std::max(t, 0);
  if (m_elapsed >= m_sampleInterval) {
    // With 15 ms saved and a step of 50 ms, 65 - 20 leaves 45, which is then cut to 5: one sample
    // is taken and the remainder counts toward the next.
    m_elapsed -= m_sampleInterval;
    // One sample per step: time beyond another whole period is dropped
    // rather than left to pile up.
    if (m_elapsed >= m_sampleInterval) m_elapsed %= m_sampleInterval;
    m_samples.push(normalized(Vec3{(float)raw.accelX, (float)raw.accelY, (float)raw.accelZ}));
    if (m_samples.full()) shakeTest();
  }

  // The bands use the raw values, not the normalized ones, and are checked on each step, even when
  // no sample was due.
  const int bx = band(raw.accelX);
  if (bx != m_lastTiltX) {
    m_lastTiltX = bx;
    if (m_callback) m_callback->onTiltDeviceNotify(bx);
    GE_TRACE(kSource, "Tilt : %d\n", bx);
  }
  const int by = band(raw.accelY);
  if (by != m_lastTiltY) {
    m_lastTiltY = by;
    // Both axes share one callback. Bands stay within -64..64, so the offset keeps y apart from x:
    // y band -2 arrives as 998.
    if (m_callback) m_callback->onTiltDeviceNotify(by + 1000);
    GE_TRACE(kSource, "Tilt : %d\n", by + 1000);
  }
}

DeviceSensor::DeviceSensor(DeviceSensorCallback* receiver) : m_imp(new DeviceSensor_imp(receiver)) {}

DeviceSensor::~DeviceSensor() { delete m_imp; }

void DeviceSensor::EnableAccelerometer(bool on) {
  m_accelerometerOn = on;
  input().accelerometer().setMode(on ? 1 : 0);
}

void DeviceSensor::EnableMic(bool on) {
  InputManager& in = input();
  if (on) {
    if (!in.startAudioCapture()) GE_TRACE(kSource, "Start Audio Capture failed!");
  } else if (in.isAudioCaptureEnabled()) {
    in.releaseAudioCapture();
  }
}

void DeviceSensor::Tick(int ms) {
  // The microphone trigger is reported from the steps below, so it too depends on this flag.
  if (!m_accelerometerOn) return;
  const int half = ms >> 1;
  // A microphone trigger is one event of the frame, reported once.
  m_imp->tick(half, true);
  m_imp->tick(half, false);
}

// Tests the input layer's mode, not this sensor's own flag, and leaves out untouched when it
// returns false.
bool DeviceSensor::GetDir(tMath::tVector<float, 3>& out) const {
  GameAccelerometer& acc = input().accelerometer();
  if (acc.getMode() != 1) return false;
  Orvane::Tessel::tAccelerometerData raw;
  acc.getAccelData(raw);
  out = normalized(Vec3{(float)raw.accelX, (float)raw.accelY, (float)raw.accelZ});
  return true;
}

const float* DeviceSensor::ShakeThresholds() { return DeviceSensor_imp::levelThreshold; }
const int* DeviceSensor::TiltTable() const { return m_imp->m_tiltTable.data(); }
int DeviceSensor::TiltLevels() const { return m_imp->m_tiltLevels; }
int DeviceSensor::SampleCount() const { return (int)m_imp->m_samples.size(); }

}  // namespace Vireo
