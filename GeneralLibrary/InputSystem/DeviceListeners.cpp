/*
 * Passes device events to InputManager as they arrive: touch samples are queued, the button mask
 * and accelerometer sample overwrite the last ones, and the microphone trigger is latched. Each
 * Notify first records the event type, which lastType() returns, and ends by returning 1. Low
 * power is the exception: it calls the installed handler straight from the notification instead of
 * leaving work for the frame.
 */
#include "GeneralLibrary/InputSystem/DeviceListeners.h"

#include "GeneralLibrary/InputSystem/InputManager.h"

#include <cstdio>

using namespace Orvane::Tessel;

const tEventType kPowerHandledTypes[1] = {kAllPowerEvents};
const tEventType kMyHandledTypes[2] = {kAllButtonEvents, kAllTouchEvents};
const tEventType kMyAccelerometerTypes[1] = {kAllAccelerometerEvents};
const tEventType kMicPhonetypes[1] = {kAudioTriggeredEvent};

namespace {
PowerLowHandler gPowerLow = nullptr;
}

void setPowerLowHandler(PowerLowHandler handler) { gPowerLow = handler; }

tEventStatus MyBtnEventListener::Notify(const CEventMessage& msg) {
  mLastType = msg.GetEventType();
  InputManager& input = InputManager::instance();
  if (mLastType == kTouchStateChanged) {
    tTouchData t = msg.GetTouchState();
    // Queued rather than overwritten, so a press and a release arriving between two frames both
    // survive.
    input.queueTouchSample(TPData{t.x, t.y, t.touchState != 0});
  } else {
    input.gamePad().setKeyValue(msg.GetButtonState().buttonState);
  }
  return 1;
}

tEventStatus MyAccelerometerListener::Notify(const CEventMessage& msg) {
  mLastType = msg.GetEventType();
  GameAccelerometer& accel = InputManager::instance().accelerometer();
  if (mLastType == kOrientationChanged) {
    std::printf("orientation:\t%d\n", msg.GetOrientation());
    accel.setOrientation(msg.GetOrientation());
  } else if (mLastType == kAccelerometerDataChanged) {
    accel.setAccelData(msg.GetAccelerometerData());
  }
  return 1;
}

tEventStatus MyPowerListener::Notify(const CEventMessage& msg) {
  mLastType = msg.GetEventType();
  // With no handler installed, a low-power event leaves only its type behind.
  if (mLastType == kPowerStateChanged && msg.GetPowerState() == kPowerLow && gPowerLow) gPowerLow();
  return 1;
}

tEventStatus MicPhoneListener::Notify(const CEventMessage& msg) {
  mLastType = msg.GetEventType();
  std::printf("MicPhoneListener got a MSg ");
  InputManager::instance().setMicrophoneTriggered();
  return 1;
}
