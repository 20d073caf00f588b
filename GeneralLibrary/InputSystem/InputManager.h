/*
 * Holds the device input between the listeners, which write it at any moment, and the game, which
 * reads it once per frame. Each source keeps what was reported last apart from what the current
 * frame sees, and an update() call moves one into the other. InputManager owns the pad, touch
 * screen and accelerometer and adds the touch queue and microphone capture. Touch samples do not
 * reach the touch screen by themselves: they are taken from the queue and passed to setTpData
 * before an update.
 */
#pragma once
// The recorded device input: what the listeners last reported (button mask,
// touch samples, accelerometer sample and orientation, microphone trigger),
// turned into per-frame state by update().
#include "GEBase/Singleton.h"
#include "deviceplatform/Events.h"

#include <cstdint>
#include <deque>

struct TPData {
  std::int32_t x;
  std::int32_t y;
  bool pressed;
};

class GamePad {
public:
  // Takes the whole mask, not a change to it; readers other than raw() see it after the next
  // update().
  void setKeyValue(std::uint32_t mask) { mRaw = mask; }
  void update();
  void reset();

  std::uint32_t current() const { return mCurrent; }
  std::uint32_t pressed() const { return mPressed; }
  std::uint32_t released() const { return mReleased; }
  std::uint32_t previous() const { return mPrevious; }
  std::uint32_t previousPressed() const { return mPrevPressed; }
  std::uint32_t raw() const { return mRaw; }
  // With a mask of several keys, one match is enough; this holds for the pressed and released
  // tests too.
  bool isKeyHeld(std::uint32_t key) const { return (mCurrent & key) != 0; }
  bool isKeyPressed(std::uint32_t key) const { return (mPressed & key) != 0; }
  bool isKeyReleased(std::uint32_t key) const { return (mReleased & key) != 0; }

private:
  std::uint32_t mCurrent = 0;
  std::uint32_t mPressed = 0;
  std::uint32_t mReleased = 0;
  std::uint32_t mPrevious = 0;
  std::uint32_t mPrevPressed = 0;
  std::uint32_t mRaw = 0;
};

struct TouchPoint {
  int x;
  int y;
};

class TouchScreen {
public:
  // Holds a single sample: a second call before update() replaces the first, so a quick press and
  // release needs an update() after each.
  void setTpData(const TPData& data) { mPending = data; }
  void update();
  void reset();

  // Finger states over two updates: up then down is a hit, down then down is pressed, down then up
  // is released. A hit therefore lasts for one update.
  bool isPointerHit() const { return mCurrent.pressed && !mPrevious.pressed; }
  bool isPointerPressed() const { return mCurrent.pressed && mPrevious.pressed; }
  bool isPointerReleased() const { return !mCurrent.pressed && mPrevious.pressed; }
  bool isDragging() const { return isPointerPressed() && isMoving(); }
  bool isMoving() const { return mCurrent.x != mPrevious.x || mCurrent.y != mPrevious.y; }
  // A hit inside the box, bounds included.
  bool isPointerHitInRect(int minX, int minY, int maxX, int maxY) const;

  TouchPoint getPointerPosition() const { return {mCurrent.x, mCurrent.y}; }
  TouchPoint getPrevPointerPosition() const { return {mPrevious.x, mPrevious.y}; }
  // Movement since the last update: from (10, 20) to (13, 18) gives (3, -2). It is computed
  // whether or not the finger is down, so check isDragging() first.
  TouchPoint getOffset() const { return {mCurrent.x - mPrevious.x, mCurrent.y - mPrevious.y}; }
  bool isValid() const { return mCurrent.x != -1 && mCurrent.y != -1; }
  bool isPrevValid() const { return mPrevious.x != -1 && mPrevious.y != -1; }
  void validCheck() {}

private:
  TPData mCurrent{0, 0, false};
  TPData mPrevious{0, 0, false};
  TPData mPending{0, 0, false};
};

class GameAccelerometer {
public:
  GameAccelerometer();
  void init(Orvane::Tessel::CAccelerometerHub* service);
  void setMode(Orvane::Tessel::tAccelerometerMode mode);
  Orvane::Tessel::tAccelerometerMode getMode() const { return mMode; }
  void turnOn() { setMode(3); }
  void turnoff() { setMode(0); }
  void setRate(int rate);

  // Replaces the current sample at once, without waiting for update(). The previous sample moves
  // only in update(), so several samples in one frame are all measured against the same start.
  void setAccelData(const Orvane::Tessel::tAccelerometerData& data) { mCurrent = data; }
  void getAccelData(Orvane::Tessel::tAccelerometerData& out) const { out = mCurrent; }
  void getAccelDataDiff(Orvane::Tessel::tAccelerometerData& out) const;
  void update(float dt);

  // These four are not plain queries: a true result starts the cool-down they share, so asking
  // about one direction can silence the next. At the default range of 3, accelY of -3 is already a
  // left turn and 3 a right turn.
  bool isTurnLeft() { return tilt(mCurrent.accelY <= -mRange); }
  bool isTurnRight() { return tilt(mCurrent.accelY >= mRange); }
  bool isTurnUp() { return tilt(mCurrent.accelX >= mRange); }
  bool isTurnDown() { return tilt(mCurrent.accelX <= -mRange); }
  void setSensorRange(int range) { mRange = range; }
  void resetSensorRange() { mRange = 3; }

  // The flag is raised even when the orientation is the same as before, and stays up until
  // clearOrientationChanged().
  void setOrientation(std::int32_t orientation) {
    mOrientation = orientation;
    mOrientationChanged = true;
  }
  std::int32_t getOrientation() const { return mOrientation; }
  bool isOrientationChanged() const { return mOrientationChanged; }
  void clearOrientationChanged() { mOrientationChanged = false; }

private:
  bool tilt(bool condition);

  Orvane::Tessel::CAccelerometerHub* mService = nullptr;
  // Starts at 0, so the first setMode(3) from init() counts as a change and reaches the service.
  Orvane::Tessel::tAccelerometerMode mMode = 0;
  Orvane::Tessel::tAccelerometerData mPrevious;
  Orvane::Tessel::tAccelerometerData mCurrent;
  bool mOrientationChanged = false;
  std::int32_t mOrientation = 0;
  std::int32_t mRange = 3;
  // Time left, in the unit of the dt given to update(); tilts are reported again once it is 0 or
  // less.
  float mCoolDown = 0;
  float mCoolDownLength = 0;
};

// The values index mMicParams and are passed to the device as they are, so they must stay 0 to 3
// in step with the array and the loop in startAudioCapture().
enum MicrophoneParam {
  MicrophoneThreshold = 0,
  MicrophoneDuration = 1,
  MicrophoneClipCount = 2,
  MicrophoneRateAdjust = 3,
};

// The application object's microphone capture, seen from the input layer. The
// application object installs itself with setAudioCaptureDevice.
class IAudioCaptureDevice {
public:
  virtual ~IAudioCaptureDevice() = default;
  virtual bool startAudioCapture() = 0;
  // The capture count is dropped to 0 only when this returns true.
  virtual bool stopAudioCapture() = 0;
  virtual bool isAudioCaptureEnabled() = 0;
  virtual bool setMicrophoneParam(int param, int value) = 0;
  virtual bool getMicrophoneParam(int param, int& value) = 0;
};
// The pointer is stored without taking ownership; clear it with null before the device is
// destroyed.
void setAudioCaptureDevice(IAudioCaptureDevice* device);
IAudioCaptureDevice* getAudioCaptureDevice();

class InputManager : public Singleton<InputManager, Tag_Singleton_Auto> {
public:
  InputManager();

  void update();
  // Steps the touch screen alone, for feeding several queued samples in one frame. Each extra step
  // ages the state: without a new sample, a hit turns into pressed.
  void updateTouchInput() { mTouch.update(); }
  void reset();

  GamePad& gamePad() { return mPad; }
  TouchScreen& touchScreen() { return mTouch; }
  GameAccelerometer& accelerometer() { return mAccel; }

  // Listener side: what the device reported since the last frame.
  void queueTouchSample(const TPData& sample) { mTouchQueue.push_back(sample); }
  void takeTouchSamples(std::deque<TPData>& out);
  void discardTouchSamples() { mTouchQueue.clear(); }
  void setMicrophoneTriggered() { mMicTriggeredRaw = true; }
  // True for the one frame whose update() picked up the trigger; several triggers between two
  // updates count as one.
  bool isMicrophoneTriggered() const { return mMicTriggered; }
  // A trigger that arrived since this frame's update.
  bool isMicrophonePending() const { return mMicTriggeredRaw; }

  // Reference-counted microphone capture over the application object's.
  bool startAudioCapture();
  void releaseAudioCapture();
  bool stopAudioCapture();
  bool isAudioCaptureEnabled();
  bool getMicrophoneParam(MicrophoneParam p, int& value);
  bool setMicrophoneParam(MicrophoneParam p, int value);
  int captureCount() const { return mCaptureCount; }
  // Readable while capture is off, unlike getMicrophoneParam(); it may then be a starting value or
  // an older reading.
  int cachedMicrophoneParam(MicrophoneParam p) const { return mMicParams[p]; }

  // The child did something this frame: a key newly pressed, a microphone
  // trigger, a finger down (new or held) or a tilt. Idle timers start over.
  bool hadUserActivity();

private:
  bool mMicTriggered = false;
  bool mMicTriggeredRaw = false;
  GameAccelerometer mAccel;
  TouchScreen mTouch;
  GamePad mPad;
  // Users holding the capture; 0 means it is not held. Each successful start needs one release.
  int mCaptureCount = 0;
  int mMicParams[4] = {32767, 1000, 25, 100};
  // Grows with each sample until taken or discarded, so it must be emptied regularly, even when
  // touch is being ignored.
  std::deque<TPData> mTouchQueue;
};
