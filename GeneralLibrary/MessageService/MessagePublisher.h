#pragma once
// Publishers are registered with the MessageService, one per message type, and
// ticked once per frame while active.
#include "GeneralLibrary/MessageService/MessageTypes.h"

#include <map>

class MessagePublisherBase {
public:
  virtual ~MessagePublisherBase() = default;
  virtual void tickMsg(float dt) = 0;
  virtual unsigned getMessageTypeID() const = 0;

  bool isActive() const { return mActive; }
  void setActive(bool active) { mActive = active; }

protected:
  bool mActive = true;
};

template <class M>
class MessagePublisher : public MessagePublisherBase {
public:
  using Handler = IMsgHandler<M>;

  // Empties the handler map; the handlers are not deleted.
  ~MessagePublisher() override { mHandlers.clear(); }

  unsigned getMessageTypeID() const override { return MessageProxy<M>::MsgTypeID; }
  virtual void freeHandler(Handler* h) { (void)h; }
  // Hands out a message record to fill in; false when none can be queued now.
  virtual bool postMessage(M** out, float delay) = 0;
  virtual void flush() = 0;

  // Files h under key. False for a null handler, the invalid key or a key
  // already in use.
  bool addHandler(const MsgHandlerKey& key, Handler* h) {
    if (!h || key == INVALID_MSG_HANDLER_KEY) return false;
    return mHandlers.emplace(key, h).second;
  }
  // Safe from inside a delivery: the entry is only blanked then and dropped
  // when the delivery is over.
  bool removeHandler(const MsgHandlerKey& key) {
    auto it = mHandlers.find(key);
    if (it == mHandlers.end() || !it->second) return false;
    if (mDelivering) {
      it->second = nullptr;
      mHandlersBlanked = true;
    } else {
      mHandlers.erase(it);
    }
    return true;
  }
  Handler* getHandler(const MsgHandlerKey& key) const {
    auto it = mHandlers.find(key);
    return it == mHandlers.end() ? nullptr : it->second;
  }
  unsigned handlerCount() const {
    unsigned n = 0;
    for (auto& e : mHandlers) n += e.second != nullptr;
    return n;
  }

protected:
  // Every handler, in key order.
  void deliver(M* msg) {
    bool outer = !mDelivering;
    mDelivering = true;
    for (auto& e : mHandlers)
      if (e.second) e.second->onMessage(msg);
    if (outer) {
      mDelivering = false;
      dropBlankedHandlers();
    }
  }
  // Removes every entry that holds h.
  void forgetHandler(Handler* h) {
    for (auto& e : mHandlers)
      if (e.second == h) {
        e.second = nullptr;
        mHandlersBlanked = true;
      }
    if (!mDelivering) dropBlankedHandlers();
  }

  std::map<MsgHandlerKey, Handler*> mHandlers;

private:
  void dropBlankedHandlers() {
    if (!mHandlersBlanked) return;
    for (auto it = mHandlers.begin(); it != mHandlers.end();)
      it = it->second ? std::next(it) : mHandlers.erase(it);
    mHandlersBlanked = false;
  }

  bool mDelivering = false;
  bool mHandlersBlanked = false;
};
