#pragma once
// Message type ids, handler keys, the receiving interface and the pooled
// envelope shared by every message publisher.
#include "GEBase/MemoryPool.h"

#include <cstdint>

// Next value of the process-wide type-id counter; the first id handed out is 1.
unsigned GenMessageTypeID();

// The key a publisher files a handler under; handlers are delivered to in
// ascending key order (first word, then second).
struct MsgHandlerKey {
  std::int32_t mHigh;
  std::int32_t mLow;

  bool operator<(const MsgHandlerKey& o) const {
    return mHigh != o.mHigh ? mHigh < o.mHigh : mLow < o.mLow;
  }
  bool operator==(const MsgHandlerKey& o) const { return mHigh == o.mHigh && mLow == o.mLow; }
};
constexpr MsgHandlerKey INVALID_MSG_HANDLER_KEY = {-1, -1};

template <class M>
class IMsgHandler {
public:
  virtual void onMessage(M* msg) = 0;
  // Gives the handler back to whoever made it. The default does nothing: the
  // handler's owner keeps it. Pooled handlers return their block to the pool
  // set in FXMPObject::sCurrentPool.
  virtual void release() {}
  virtual ~IMsgHandler() = default;
};

// A handler living in a publisher's handler pool (see XMessageDaemon::createHandler).
template <class M>
class XPooledMsgHandler : public IMsgHandler<M> {
public:
  void release() override {
    FXMemoryPool* pool = FXMPObject::sCurrentPool;
    void* block = dynamic_cast<void*>(this);
    this->~XPooledMsgHandler();  // virtual: runs the most derived destructor
    if (pool) pool->Free(block);
  }
};

// The pooled envelope of one queued message: the remaining delay in seconds,
// then the message itself.
template <class M>
struct MessageProxy {
  float mDelay = 0.0f;
  M mMsg{};

  static inline const unsigned MsgTypeID = GenMessageTypeID();
};
