/*
 * Keeps the device's event state in one mutex-guarded object and carries messages from producers
 * to listeners. Posting a message queues it, either for all registered listeners or for one
 * target, and deliverEvents later drains both queues and calls Notify on the thread that called
 * it. The hub classes read and change the same state, so a polled value can be newer than the last
 * event a listener has seen.
 */
#include "deviceplatform/Events.h"
#include "AudioInternal.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace Orvane {
namespace Tessel {

namespace {

// The device's event state. Producers (input sources, tests) may run on other
// threads, so everything is guarded; listeners are called without the lock
// held so that they may post or (un)register from Notify.
struct Targeted {
  // Taken from nextSeq when the event is posted; deliverEvents uses it to tell events that were
  // waiting when it started from later ones.
  std::uint64_t seq;
  // Not owned. The listener's destructor removes the entries that point to it.
  IEventListener* target;
  CEventMessage msg;
};

struct DeviceState {
  std::deque<CEventMessage> queue;
  std::deque<Targeted> targeted;  // events for one listener (a sound's), oldest first
  std::uint64_t nextSeq = 0;
  std::vector<IEventListener*> listeners;
  // Last posted values, updated at posting rather than at delivery.
  tButtonData liveButtons{0, 0};
  tAccelerometerData liveAccel{0, 0, 0, 0, 0};
  tAccelerometerMode accelMode = kAccelerometerModeDisable;
  std::uint32_t accelRate = 0;
  std::int32_t powerState = kPowerBattery;
  bool accelPresent = true;
  bool registrationFails = false;
};

struct Device {
  std::mutex lock;
  DeviceState state;
};

// Built on first use, so it is ready even if a static object elsewhere registers a listener during
// startup.
Device& device() {
  static Device d;
  return d;
}

// Runs f on the device state under the lock and returns what f returns.
template <class F>
auto withDevice(F f) {
  // The mutex isn't recursive: f must not call withDevice again or run listener code, or the
  // thread would block on itself.
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  return f(d.state);
}

// Takes the state instead of locking, so call it from inside a withDevice callback.
bool isRegistered(const DeviceState& d, IEventListener* listener) {
  return std::find(d.listeners.begin(), d.listeners.end(), listener) != d.listeners.end();
}

}  // namespace

// Every payload starts at zero, and the factories below fill in just the one that matches their
// type.
CEventMessage::CEventMessage()
    : mType(0), mButton{0, 0}, mTouch{0, 0, 0}, mAccel{0, 0, 0, 0, 0}, mAudio{0, 0, 0}, mValue(0) {}

CEventMessage CEventMessage::Button(std::uint32_t state, std::uint32_t transition) {
  CEventMessage m;
  m.mType = kButtonStateChanged;
  m.mButton = {state, transition};
  return m;
}
CEventMessage CEventMessage::Touch(std::uint16_t state, std::int16_t x, std::int16_t y) {
  CEventMessage m;
  m.mType = kTouchStateChanged;
  m.mTouch = {state, x, y};
  return m;
}
CEventMessage CEventMessage::Accelerometer(const tAccelerometerData& data) {
  CEventMessage m;
  m.mType = kAccelerometerDataChanged;
  m.mAccel = data;
  return m;
}
CEventMessage CEventMessage::Orientation(std::int32_t orientation) {
  CEventMessage m;
  m.mType = kOrientationChanged;
  m.mValue = orientation;
  return m;
}
CEventMessage CEventMessage::Power(std::int32_t state) {
  CEventMessage m;
  m.mType = kPowerStateChanged;
  m.mValue = state;
  return m;
}
CEventMessage CEventMessage::Audio(tEventType type, const tAudioMsgData& data) {
  CEventMessage m;
  m.mType = type;
  m.mAudio = data;
  return m;
}
CEventMessage CEventMessage::AudioTriggered() {
  CEventMessage m;
  m.mType = kAudioTriggeredEvent;
  return m;
}

// A message of another type yields zeros, which look the same as a real state with no buttons
// down; check the type first when that matters.
tButtonData CEventMessage::GetButtonState() const {
  return mType == kButtonStateChanged ? mButton : tButtonData{0, 0};
}
tTouchData CEventMessage::GetTouchState() const {
  return mType == kTouchStateChanged ? mTouch : tTouchData{0, 0, 0};
}
tAccelerometerData CEventMessage::GetAccelerometerData() const {
  return mType == kAccelerometerDataChanged ? mAccel : tAccelerometerData{0, 0, 0, 0, 0};
}
tAudioMsgData CEventMessage::GetAudioData() const {
  // Tests the group, not one exact type, because the Audio factory takes its type from the caller.
  return (mType & kEventGroupMask) == 0x10000400u ? mAudio : tAudioMsgData{0, 0, 0};
}
std::int32_t CEventMessage::GetOrientation() const {
  return mType == kOrientationChanged ? mValue : 0;
}
std::int32_t CEventMessage::GetPowerState() const {
  return mType == kPowerStateChanged ? mValue : 0;
}

// A null array forces the count to zero, so WantsEvent never indexes it.
IEventListener::IEventListener(const tEventType* types, std::uint32_t count)
    : mTypes(types), mCount(types ? count : 0) {}

IEventListener::~IEventListener() {
  // A listener deleted while still registered must not be called again.
  withDevice([this](DeviceState& d) {
    d.listeners.erase(std::remove(d.listeners.begin(), d.listeners.end(), this), d.listeners.end());
    d.targeted.erase(std::remove_if(d.targeted.begin(), d.targeted.end(),
                                    [this](const Targeted& t) { return t.target == this; }),
                     d.targeted.end());
  });
  host::audioForgetListener(this);
}

// An entry matches either the exact type or the type's whole group, so listing one group value
// subscribes to all events in it.
bool IEventListener::WantsEvent(tEventType type) const {
  for (std::uint32_t i = 0; i < mCount; ++i) {
    if (mTypes[i] == type || mTypes[i] == (type & kEventGroupMask)) return true;
  }
  return false;
}

CEventHub::CEventHub() = default;
CEventHub::~CEventHub() = default;
DP_DEFINE_PLATFORM_ALLOCATED(CEventHub)

int CEventHub::RegisterEventListener(IEventListener* listener, int) {
  if (!listener) return -1;
  return withDevice([listener](DeviceState& d) {
    if (d.registrationFails) return -1;
    // Registering twice succeeds but keeps one entry, so a message isn't delivered twice and a
    // single unregister is enough.
    if (!isRegistered(d, listener)) d.listeners.push_back(listener);
    return 0;
  });
}

// Returns -1 if the listener isn't registered. Events already queued for it through postEventTo
// stay queued, since they don't depend on registration.
int CEventHub::UnregisterEventListener(IEventListener* listener) {
  return withDevice([listener](DeviceState& d) {
    auto it = std::find(d.listeners.begin(), d.listeners.end(), listener);
    if (it == d.listeners.end()) return -1;
    d.listeners.erase(it);
    return 0;
  });
}

std::int32_t CPowerHub::GetPowerState() const {
  return withDevice([](DeviceState& d) { return d.powerState; });
}

tButtonData CButtonHub::GetButtonState() const {
  return withDevice([](DeviceState& d) { return d.liveButtons; });
}

bool CAccelerometerHub::IsAccelerometerPresent() const {
  return withDevice([](DeviceState& d) { return d.accelPresent; });
}
// Only records the mode; it succeeds even when the accelerometer is marked as absent.
int CAccelerometerHub::SetAccelerometerMode(tAccelerometerMode mode) {
  withDevice([mode](DeviceState& d) { d.accelMode = mode; });
  return 0;
}
tAccelerometerMode CAccelerometerHub::GetAccelerometerMode() const {
  return withDevice([](DeviceState& d) { return d.accelMode; });
}
int CAccelerometerHub::SetAccelerometerRate(std::uint32_t rate) {
  withDevice([rate](DeviceState& d) { d.accelRate = rate; });
  return 0;
}
std::uint32_t CAccelerometerHub::GetAccelerometerRate() const {
  return withDevice([](DeviceState& d) { return d.accelRate; });
}
tAccelerometerData CAccelerometerHub::GetAccelerometerData() const {
  return withDevice([](DeviceState& d) { return d.liveAccel; });
}

}  // namespace Tessel
}  // namespace Orvane

namespace host {

using namespace Orvane::Tessel;

// The live value and the queue change under one lock, so with several producers the polled state
// still matches the last queued message of that type.
void postEvent(const CEventMessage& msg) {
  withDevice([&msg](DeviceState& d) {
    switch (msg.GetEventType()) {
      case kButtonStateChanged: d.liveButtons = msg.GetButtonState(); break;
      case kAccelerometerDataChanged: d.liveAccel = msg.GetAccelerometerData(); break;
      case kPowerStateChanged: d.powerState = msg.GetPowerState(); break;
      default: break;
    }
    d.queue.push_back(msg);
  });
}

void postEventTo(IEventListener* listener, const CEventMessage& msg) {
  if (!listener) return;
  // Numbering and appending under the same lock keeps the deque sorted by seq, which lets
  // deliverEvents look at the front entry alone.
  withDevice([&](DeviceState& d) { d.targeted.push_back({d.nextSeq++, listener, msg}); });
}

// Targeted events go out first, then the broadcast batch. The result counts messages taken, not
// Notify calls: two targeted and three broadcast messages give 5 even if no listener wants them.
int deliverEvents() {
  std::deque<CEventMessage> batch;
  std::uint64_t targetedEnd = 0;
  withDevice([&](DeviceState& d) {
    // Swapping leaves the shared queue empty, so a message posted from Notify waits for the next
    // call instead of prolonging this one.
    batch.swap(d.queue);
    // If nextSeq is 7, events up to 6 may go out now, while one posted from Notify gets 7 and
    // stays queued.
    targetedEnd = d.nextSeq;
  });
  int delivered = 0;
  // One at a time under the lock: a listener deleted by an earlier Notify
  // takes its queued events with it.
  for (;;) {
    Targeted next{0, nullptr, CEventMessage()};
    bool have = withDevice([&](DeviceState& d) {
      if (d.targeted.empty() || d.targeted.front().seq >= targetedEnd) return false;
      next = d.targeted.front();
      d.targeted.pop_front();
      return true;
    });
    if (!have) break;
    if (next.target->WantsEvent(next.msg.GetEventType())) next.target->Notify(next.msg);
    ++delivered;
  }
  for (const CEventMessage& msg : batch) {
    // Snapshot per event: a listener may unregister itself or another one.
    std::vector<IEventListener*> targets = withDevice([](DeviceState& d) { return d.listeners; });
    for (IEventListener* listener : targets) {
      // The snapshot can still name a listener that an earlier Notify for this message
      // unregistered or deleted, so look it up again before using the pointer.
      if (!withDevice([listener](DeviceState& d) { return isRegistered(d, listener); })) continue;
      if (listener->WantsEvent(msg.GetEventType())) listener->Notify(msg);
    }
  }
  return delivered + static_cast<int>(batch.size());
}

// Drops queued events and registrations along with the live values; listeners aren't destroyed and
// must register again to receive broadcasts.
void resetEvents() {
  withDevice([](DeviceState& d) { d = DeviceState(); });
}

int registeredListenerCount() {
  return withDevice([](DeviceState& d) { return static_cast<int>(d.listeners.size()); });
}

void setAccelerometerPresent(bool present) {
  withDevice([&](DeviceState& d) { d.accelPresent = present; });
}
// While set, RegisterEventListener returns -1 even for a listener already on the list; existing
// registrations keep receiving events.
void setRegistrationFails(bool fails) {
  withDevice([&](DeviceState& d) { d.registrationFails = fails; });
}
// Changes the polled value without queueing a message, so listeners aren't notified; post a Power
// message to do both.
void setPowerState(std::int32_t state) {
  withDevice([&](DeviceState& d) { d.powerState = state; });
}
}  // namespace host
