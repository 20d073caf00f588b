#pragma once
// The four device listeners. They only record what the device tells them; the
// frame turns the record into input messages (IGameManager::ReadInput).
#include "deviceplatform/Events.h"

// Event-type tables handed to the listener constructors.
extern const Orvane::Tessel::tEventType kPowerHandledTypes[1];
extern const Orvane::Tessel::tEventType kMyHandledTypes[2];
extern const Orvane::Tessel::tEventType kMyAccelerometerTypes[1];
extern const Orvane::Tessel::tEventType kMicPhonetypes[1];

// Called at once from the power notification on a low battery; the game
// manager installs its PowerLow here.
using PowerLowHandler = void (*)();
void setPowerLowHandler(PowerLowHandler handler);

// What the four listeners share: their event-type table and the type of the
// last event they were given.
class RecordingListener : public Orvane::Tessel::IEventListener {
public:
  RecordingListener(const Orvane::Tessel::tEventType* types, unsigned count) : IEventListener(types, count) {}
  Orvane::Tessel::tEventType lastType() const { return mLastType; }

protected:
  Orvane::Tessel::tEventType mLastType = 0;
};

#define DEVICE_LISTENER(Name)                                                            \
  class Name : public RecordingListener {                                                \
  public:                                                                                \
    using RecordingListener::RecordingListener;                                          \
    Orvane::Tessel::tEventStatus Notify(const Orvane::Tessel::CEventMessage& msg) override; \
  };
DEVICE_LISTENER(MyBtnEventListener)
DEVICE_LISTENER(MyAccelerometerListener)
DEVICE_LISTENER(MyPowerListener)
DEVICE_LISTENER(MicPhoneListener)
#undef DEVICE_LISTENER
