/*
 * Turns recorded device input into per-frame state by keeping the last frame beside the current
 * one and comparing the two. InputManager::update steps the pad, the touch screen and the
 * microphone trigger; the accelerometer has its own update, which needs the elapsed time.
 * Microphone capture is counted here, so the device is started by the first user and stopped by
 * the last.
 */
#include "GeneralLibrary/InputSystem/InputManager.h"

using namespace Orvane::Tessel;

// The edges must be taken before mCurrent is overwritten. With mCurrent 0b0011 and mRaw 0b0110,
// pressed becomes 0b0100 and released 0b0001.
void GamePad::update() {
  mPrevPressed = mPressed;
  mPrevious = mCurrent;
  mPressed = mRaw & ~mCurrent;
  mReleased = mCurrent & ~mRaw;
  mCurrent = mRaw;
}

// mRaw is kept, so a key still held down counts as newly pressed at the next update.
void GamePad::reset() {
  mCurrent = mPressed = mReleased = mPrevious = mPrevPressed = 0;
}

void TouchScreen::update() {
  mPrevious = mCurrent;
  mCurrent = mPending;
  // A coordinate of -1 marks a point off the screen, so such a sample counts as finger up.
  if (mCurrent.pressed && (mCurrent.x == -1 || mCurrent.y == -1)) mCurrent.pressed = false;
}

void TouchScreen::reset() {
  mCurrent = {0, 0, false};
  mPrevious = {0, 0, false};
}

bool TouchScreen::isPointerHitInRect(int minX, int minY, int maxX, int maxY) const {
  return isPointerHit() && mCurrent.x >= minX && mCurrent.y >= minY && mCurrent.x <= maxX &&
         mCurrent.y <= maxY;
}

GameAccelerometer::GameAccelerometer() : mPrevious{0, -1, -1, 0, 0}, mCurrent{0, -1, -1, 0, 0} {}

void GameAccelerometer::init(CAccelerometerHub* service) {
  mService = service;
  setRate(1);
  setMode(3);
}

void GameAccelerometer::setMode(tAccelerometerMode mode) {
  // Repeating the current mode sends nothing to the service. Without a service the mode is still
  // remembered.
  if (mode == mMode) return;
  mMode = mode;
  if (!mService) return;
  mService->SetAccelerometerMode(mode);
  mService->SetAccelerometerRate(mode == 1 ? 3 : 1);
}

void GameAccelerometer::setRate(int rate) {
  if (mService) mService->SetAccelerometerRate(static_cast<std::uint32_t>(rate));
}

// Each field is subtracted on its own with no carry, so timeSec and timeUsec must be read
// together.
void GameAccelerometer::getAccelDataDiff(tAccelerometerData& out) const {
  out.accelX = mCurrent.accelX - mPrevious.accelX;
  out.accelY = mCurrent.accelY - mPrevious.accelY;
  out.accelZ = mCurrent.accelZ - mPrevious.accelZ;
  out.timeSec = mCurrent.timeSec - mPrevious.timeSec;
  out.timeUsec = mCurrent.timeUsec - mPrevious.timeUsec;
}

void GameAccelerometer::update(float dt) {
  mPrevious = mCurrent;
  if (mCoolDown > 0) mCoolDown -= dt;
}

// A reported tilt starts the cool-down, which mutes all four directions until update() has run it
// down. With a length of 0 each call reports for as long as the condition holds.
bool GameAccelerometer::tilt(bool condition) {
  if (mCoolDown > 0 || !condition) return false;
  mCoolDown = mCoolDownLength;
  return true;
}

namespace {
IAudioCaptureDevice* gCaptureDevice = nullptr;
}

void setAudioCaptureDevice(IAudioCaptureDevice* device) { gCaptureDevice = device; }
IAudioCaptureDevice* getAudioCaptureDevice() { return gCaptureDevice; }

InputManager::InputManager() = default;

void InputManager::update() {
  mPad.update();
  mTouch.update();
  mMicTriggered = mMicTriggeredRaw;
  mMicTriggeredRaw = false;
}

bool InputManager::hadUserActivity() {
  return mPad.pressed() != 0 || mMicTriggered || mTouch.isPointerHit() || mTouch.isPointerPressed() ||
         mAccel.isTurnLeft() || mAccel.isTurnRight() || mAccel.isTurnUp() || mAccel.isTurnDown();
}

void InputManager::reset() {
  mPad.reset();
  mTouch.reset();
}

void InputManager::takeTouchSamples(std::deque<TPData>& out) {
  // Cleared first so that the swap leaves the queue empty; the caller's old samples are dropped.
  out.clear();
  out.swap(mTouchQueue);
}

bool InputManager::startAudioCapture() {
  if (mCaptureCount > 0) {
    ++mCaptureCount;
    return true;
  }
  IAudioCaptureDevice* dev = gCaptureDevice;
  bool started = dev && dev->startAudioCapture();
  if (dev) {
    // The parameters are read even when starting failed, which refreshes the cached values.
    for (int i = 0; i < 4; ++i) dev->getMicrophoneParam(i, mMicParams[i]);
  }
  if (!started) return false;
  mCaptureCount = 1;
  return true;
}

void InputManager::releaseAudioCapture() {
  if (mCaptureCount > 1) {
    --mCaptureCount;
  } else if (mCaptureCount == 1) {
    // If the device refuses to stop, the count stays 1 and a later release tries again.
    if (gCaptureDevice && gCaptureDevice->stopAudioCapture()) mCaptureCount = 0;
  }
}

bool InputManager::stopAudioCapture() {
  // Stops for all users at once, whatever the count.
  if (gCaptureDevice && gCaptureDevice->stopAudioCapture()) mCaptureCount = 0;
  return true;
}

bool InputManager::isAudioCaptureEnabled() {
  return gCaptureDevice && gCaptureDevice->isAudioCaptureEnabled() && mCaptureCount != 0;
}

bool InputManager::getMicrophoneParam(MicrophoneParam p, int& value) {
  if (!isAudioCaptureEnabled()) return false;
  return gCaptureDevice->getMicrophoneParam(p, value);
}

bool InputManager::setMicrophoneParam(MicrophoneParam p, int value) {
  if (!isAudioCaptureEnabled()) return false;
  if (!gCaptureDevice->setMicrophoneParam(p, value)) return false;
  if (!isAudioCaptureEnabled()) return false;
  // Caches what the device reports back, which may differ from the value asked for.
  return gCaptureDevice->getMicrophoneParam(p, mMicParams[p]);
}
