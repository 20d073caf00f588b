#pragma once
// The device's event side: event types, the event record with its readers, the
// listener base and the four services a title registers listeners with.
//
// On the host, events are queued (by the runner's input sources or by tests,
// from any thread) and delivered on the application thread between frames by
// host::deliverEvents(): each queued event goes to every registered listener
// whose type table names the event's type or its group.
#include "deviceplatform/Export.h"

#include <cstdint>

namespace Orvane {
namespace Tessel {

using tEventType = std::uint32_t;
using tEventStatus = int;

// Group constants (low byte 0) name every event of their kind.
constexpr tEventType kEventGroupMask = 0xFFFFFF00u;
constexpr tEventType kAllButtonEvents = 0x0100;
constexpr tEventType kButtonStateChanged = 0x0101;
constexpr tEventType kAllTouchEvents = 0x0200;
constexpr tEventType kTouchStateChanged = 0x0201;
constexpr tEventType kAllPowerEvents = 0x0300;
constexpr tEventType kPowerStateChanged = 0x0301;
constexpr tEventType kAllAccelerometerEvents = 0x0400;
constexpr tEventType kAccelerometerDataChanged = 0x0401;
constexpr tEventType kOrientationChanged = 0x0402;
constexpr tEventType kAllAudioEvents = 0x0500;
constexpr tEventType kAudioTriggeredEvent = 0x0501;

constexpr tEventStatus kEventStatusOK = 0;

// Button masks: one bit per button.
enum : std::uint32_t {
  kButtonUp = 0x0001,
  kButtonDown = 0x0002,
  kButtonRight = 0x0004,
  kButtonLeft = 0x0008,
  kButtonA = 0x0010,
  kButtonB = 0x0020,
  kButtonMenu = 0x0100,
  kButtonHint = 0x0200,
  kButtonPause = 0x1000,
  kButtonBrightness = 0x2000,
};

struct tButtonData {
  std::uint32_t buttonState;       // buttons held now
  std::uint32_t buttonTransition;  // buttons that changed with this event
};

struct tTouchData {
  std::uint16_t touchState;  // 0 released, otherwise touching
  std::int16_t x;
  std::int16_t y;
};

struct tAccelerometerData {
  std::int32_t accelX;
  std::int32_t accelY;
  std::int32_t accelZ;
  std::uint32_t timeSec;
  std::uint32_t timeUsec;
};

// A sound's event (Orvane::Tessel::CAudioHub): its id, its play time in
// milliseconds and the payload it was started with.
struct tAudioMsgData {
  unsigned long audioID;
  std::uint32_t timeMs;
  unsigned long payload;
};

using tAccelerometerMode = std::int32_t;
enum : tAccelerometerMode {
  kAccelerometerModeDisable = 0,
  kAccelerometerModeContinuous = 1,
  kAccelerometerModeOneShot = 2,
  kAccelerometerModeOrientation = 3,
};

// Power states; 3 is a low battery.
enum : std::int32_t {
  kPowerNull = 0,
  kPowerExternal = 1,
  kPowerBattery = 2,
  kPowerLow = 3,
  kPowerCritical = 4,
};

// One event with its payload; the readers return the payload of their kind
// (zeros for an event of another kind).
class DP_API CEventMessage {
public:
  CEventMessage();
  static CEventMessage Button(std::uint32_t state, std::uint32_t transition);
  static CEventMessage Touch(std::uint16_t state, std::int16_t x, std::int16_t y);
  static CEventMessage Accelerometer(const tAccelerometerData& data);
  static CEventMessage Orientation(std::int32_t orientation);
  static CEventMessage Power(std::int32_t state);
  static CEventMessage AudioTriggered();
  static CEventMessage Audio(tEventType type, const tAudioMsgData& data);

  tEventType GetEventType() const { return mType; }
  tButtonData GetButtonState() const;
  tTouchData GetTouchState() const;
  tAccelerometerData GetAccelerometerData() const;
  std::int32_t GetOrientation() const;
  std::int32_t GetPowerState() const;
  tAudioMsgData GetAudioData() const;

private:
  tEventType mType;
  tButtonData mButton;
  tTouchData mTouch;
  tAccelerometerData mAccel;
  tAudioMsgData mAudio;
  std::int32_t mValue;  // orientation or power state
};

// Base of every listener: constructed with the table of event types it wants
// (a type or a group constant per entry; the table must outlive the listener).
class DP_API IEventListener {
public:
  IEventListener(const tEventType* types, std::uint32_t count);
  virtual ~IEventListener();
  virtual tEventStatus Notify(const CEventMessage& msg) = 0;
  bool WantsEvent(tEventType type) const;

private:
  const tEventType* mTypes;
  std::uint32_t mCount;
};

// Registration returns 0 on success. A listener is delivered to once however
// many services it is registered with.
class DP_API CEventHub {
public:
  DP_PLATFORM_ALLOCATED
  CEventHub();
  virtual ~CEventHub();
  // The second argument (a priority on the device) does not change delivery here.
  int RegisterEventListener(IEventListener* listener, int priority = 0);
  int UnregisterEventListener(IEventListener* listener);
};

class DP_API CPowerHub : public CEventHub {
public:
  std::int32_t GetPowerState() const;
  tAudioMsgData GetAudioData() const;
};

class DP_API CButtonHub : public CEventHub {
public:
  // The live button state, as the device knows it now (not only as delivered).
  tButtonData GetButtonState() const;
};

class DP_API CAccelerometerHub : public CEventHub {
public:
  bool IsAccelerometerPresent() const;
  int SetAccelerometerMode(tAccelerometerMode mode);
  tAccelerometerMode GetAccelerometerMode() const;
  int SetAccelerometerRate(std::uint32_t rate);
  std::uint32_t GetAccelerometerRate() const;
  tAccelerometerData GetAccelerometerData() const;
};

}  // namespace Tessel
}  // namespace Orvane

namespace host {

// Queues an event for the next delivery; safe from any thread. Button events
// also update the live button state at once, as the hardware would.
DP_API void postEvent(const Orvane::Tessel::CEventMessage& msg);
// Queues an event for one listener only (a sound's listener); it is dropped
// when that listener is destroyed before the delivery.
DP_API void postEventTo(Orvane::Tessel::IEventListener* listener, const Orvane::Tessel::CEventMessage& msg);
// Delivers every queued event, oldest first, on the calling (application)
// thread; events posted meanwhile wait for the next call. Returns the count.
DP_API int deliverEvents();
// Drops queued events and registrations (a fresh device for tests).
DP_API void resetEvents();
DP_API int registeredListenerCount();

// Device facts the services report.
DP_API void setAccelerometerPresent(bool present);
DP_API void setRegistrationFails(bool fails);  // every Register call returns -1
DP_API void setPowerState(std::int32_t state);

}  // namespace host
