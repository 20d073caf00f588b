#pragma once
// Turns the tablet's accelerometer and microphone into three events for a
// receiver: a shake (with a strength level), a change of tilt band per axis,
// and a microphone trigger. The owner enables it, ticks it once per frame
// with the elapsed milliseconds and deletes it with itself; every event is
// delivered from inside Tick, on the main thread.
#include "GEBase/Math/tMath.h"

#include <vector>

namespace Vireo {

class DeviceSensorCallback {
public:
  // A shake of level 0, 1 or 2 with its measured strength.
  virtual void onShakeDeviceNotify(int level, float value) = 0;
  // The tilt band of an axis changed: x bands are -n..n, y bands 1000 + band.
  virtual void onTiltDeviceNotify(int dir) = 0;
  virtual void onMicTriggerNotify() = 0;

protected:
  ~DeviceSensorCallback() = default;
};

class DeviceSensor_imp;

// The sensor's configuration texts, read as a sensor reads them (only the
// first 63 characters count).
// "Root.ShakeLevels": up to three numbers split at runs of ',', ';' and ' ';
// returns how many were read into `levels` (the others are left as they were).
int ReadShakeLevels(const char* text, float levels[3]);
// "Root.AccTiltLevels": bands per direction; 2 for an empty, zero, negative
// or non-numeric text, at most 64.
int ReadTiltLevels(const char* text);
// "Root.TiltValueRange": four integers, each piece ended by ',' or ' '; a
// separator right after another starts the next piece. Missing values are 0.
void ReadTiltRange(const char* text, int range[4]);
// The band limits: for each pair (outer, inner) of the range, n steps from
// the first value and then the second value itself; 2 (n + 1) entries.
void BuildTiltTable(int levels, const int range[4], std::vector<int>& table);
// The band of a raw value in such a table: -n..-1, 1..n, or 0 in no band.
int TiltBand(const std::vector<int>& table, int levels, int value);

class DeviceSensor {
public:
  // Reads the shake thresholds (first sensor of the run only) and the tilt
  // bands from the configuration. The receiver is not owned.
  explicit DeviceSensor(DeviceSensorCallback* receiver);
  // Leaves the accelerometer mode and the microphone capture as they are.
  ~DeviceSensor();
  DeviceSensor(const DeviceSensor&) = delete;
  DeviceSensor& operator=(const DeviceSensor&) = delete;

  // Stores the flag and switches the input layer's accelerometer mode (1 on, 0 off).
  void EnableAccelerometer(bool on);
  // Takes (on) or drops (off) a reference on the input layer's audio capture.
  void EnableMic(bool on);
  // Two sampling steps of ms / 2 each; nothing at all while the accelerometer
  // flag is off.
  void Tick(int ms);
  // The current raw sample as a unit vector, while the accelerometer mode is 1.
  bool GetDir(tMath::tVector<float, 3>& out) const;

  // The thresholds of the three shake levels, shared by every sensor.
  static const float* ShakeThresholds();
  // The band limits: the first direction's n + 1 values, then the second's.
  const int* TiltTable() const;
  int TiltLevels() const;
  // Accelerometer samples in the shake window (0..8).
  int SampleCount() const;

private:
  DeviceSensor_imp* m_imp;
  bool m_accelerometerOn = false;
};

}  // namespace Vireo
