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

class MyBtnEventListener : public Orvane::Tessel::IEventListener {
public:
  MyBtnEventListener(const Orvane::Tessel::tEventType* types, unsigned count);
  Orvane::Tessel::tEventStatus Notify(const Orvane::Tessel::CEventMessage& msg) override;
  Orvane::Tessel::tEventType lastType() const { return mLastType; }

private:
  Orvane::Tessel::tEventType mLastType = 0;
};

class MyAccelerometerListener : public Orvane::Tessel::IEventListener {
public:
  MyAccelerometerListener(const Orvane::Tessel::tEventType* types, unsigned count);
  Orvane::Tessel::tEventStatus Notify(const Orvane::Tessel::CEventMessage& msg) override;

private:
  Orvane::Tessel::tEventType mLastType = 0;
};

class MyPowerListener : public Orvane::Tessel::IEventListener {
public:
  MyPowerListener(const Orvane::Tessel::tEventType* types, unsigned count);
  Orvane::Tessel::tEventStatus Notify(const Orvane::Tessel::CEventMessage& msg) override;

private:
  Orvane::Tessel::tEventType mLastType = 0;
};

class MicPhoneListener : public Orvane::Tessel::IEventListener {
public:
  MicPhoneListener(const Orvane::Tessel::tEventType* types, unsigned count);
  Orvane::Tessel::tEventStatus Notify(const Orvane::Tessel::CEventMessage& msg) override;

private:
  Orvane::Tessel::tEventType mLastType = 0;
};
