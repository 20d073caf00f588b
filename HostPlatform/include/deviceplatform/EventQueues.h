#pragma once
// Listeners that keep the samples they receive until the application reads
// them: the simple way for a small application to poll touches and buttons.
#include "deviceplatform/Events.h"
#include "deviceplatform/Export.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Orvane {
namespace Tessel {

// One touch sample: 16 bytes, the state first (0 up, 1 down, 2 moved).
struct tTouchEventRecord {
  std::uint16_t touchState;
  std::int16_t x;
  std::int16_t y;
  std::uint16_t reserved;
  std::uint32_t timeSec;
  std::uint32_t timeUsec;
};
static_assert(sizeof(tTouchEventRecord) == 16, "touch samples are 16 bytes");

// One button sample: 16 bytes, the buttons held first.
struct tButtonEventRecord {
  std::uint32_t buttonState;
  std::uint32_t buttonTransition;
  std::uint32_t timeSec;
  std::uint32_t timeUsec;
};
static_assert(sizeof(tButtonEventRecord) == 16, "button samples are 16 bytes");

template <typename Record>
class CEventQueue : public IEventListener {
public:
  CEventQueue(const tEventType* types, std::uint32_t count) : IEventListener(types, count) {}
  // The samples received since the last call, oldest first; the queue is empty afterwards.
  std::vector<Record> GetQueue() {
    std::lock_guard<std::mutex> l(mLock);
    std::vector<Record> out;
    out.swap(mQueue);
    return out;
  }

protected:
  void push(const Record& r) {
    std::lock_guard<std::mutex> l(mLock);
    // A queue nobody reads must not grow without end.
    if (mQueue.size() >= kMaxQueued) mQueue.erase(mQueue.begin());
    mQueue.push_back(r);
  }

private:
  static constexpr std::size_t kMaxQueued = 256;
  std::mutex mLock;
  std::vector<Record> mQueue;
};

class DP_API CTouchEventQueue : public CEventQueue<tTouchEventRecord> {
public:
  CTouchEventQueue();
  tEventStatus Notify(const CEventMessage& msg) override;
};

class DP_API CButtonEventQueue : public CEventQueue<tButtonEventRecord> {
public:
  CButtonEventQueue();
  tEventStatus Notify(const CEventMessage& msg) override;
};

}  // namespace Tessel
}  // namespace Orvane
