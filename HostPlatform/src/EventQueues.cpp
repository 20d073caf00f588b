/*
 * Turns touch and button messages into timestamped records. Each Notify lets through just its own
 * event group, copies the payload out of the message, stamps it with the host session's clock and
 * pushes it onto the queue.
 */
#include "deviceplatform/EventQueues.h"
#include "deviceplatform/HostSession.h"

namespace Orvane {
namespace Tessel {

namespace {
const tEventType kTouchTypes[] = {kAllTouchEvents};
const tEventType kButtonTypes[] = {kAllButtonEvents};

// Both parts come from a single clock reading, so they can't straddle a second boundary: 2500000
// microseconds give sec 2 and usec 500000.
void stamp(std::uint32_t& sec, std::uint32_t& usec) {
  const std::uint64_t now = host::Session::get().nowUsecs();
  sec = (std::uint32_t)(now / 1000000);
  usec = (std::uint32_t)(now % 1000000);
}
}  // namespace

CTouchEventQueue::CTouchEventQueue() : CEventQueue(kTouchTypes, 1) {}

tEventStatus CTouchEventQueue::Notify(const CEventMessage& msg) {
  if ((msg.GetEventType() & kEventGroupMask) != kAllTouchEvents) return kEventStatusOK;
  const tTouchData t = msg.GetTouchState();
  tTouchEventRecord r{t.touchState, t.x, t.y, 0, 0, 0};
  stamp(r.timeSec, r.timeUsec);
  push(r);
  return kEventStatusOK;
}

CButtonEventQueue::CButtonEventQueue() : CEventQueue(kButtonTypes, 1) {}

tEventStatus CButtonEventQueue::Notify(const CEventMessage& msg) {
  if ((msg.GetEventType() & kEventGroupMask) != kAllButtonEvents) return kEventStatusOK;
  const tButtonData b = msg.GetButtonState();
  tButtonEventRecord r{b.buttonState, b.buttonTransition, 0, 0};
  stamp(r.timeSec, r.timeUsec);
  push(r);
  return kEventStatusOK;
}

}  // namespace Tessel
}  // namespace Orvane
