#pragma once
// Turns the tablet's accelerometer and microphone into three events for a
// receiver: a shake (with a strength level), a change of tilt band per axis,
// and a microphone trigger. The owner enables it, ticks it once per frame
// with the elapsed milliseconds and deletes it with itself; every event is
// delivered from inside Tick, on the main thread.
#include "GEBase/Math/tMath.h"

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
