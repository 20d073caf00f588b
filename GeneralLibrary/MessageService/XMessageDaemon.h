#pragma once
// The delayed publisher: hands out pooled message records that the sender
// fills in place, keeps each for its delay in seconds, then delivers it to
// every handler in key order. Messages and handlers live in fixed pools made
// once, so posting and delivering allocate nothing.
#include "GeneralLibrary/MessageService/MessagePublisher.h"
#include "GeneralLibrary/MessageService/MessageService.h"

#include <new>
#include <utility>

template <class M>
class XMessageDaemon : public MessagePublisher<M> {
public:
  using Proxy = MessageProxy<M>;
  using Handler = IMsgHandler<M>;
  // A handler block holds an object pointer and 16 bytes of the handler's own.
  static constexpr unsigned kHandlerBlockSize = (unsigned)sizeof(void*) + 16;

  XMessageDaemon(unsigned proxies, unsigned handlers)
      : mMessagePool(proxies), mHandlerPool(kHandlerBlockSize, handlers) {}

  // Waiting messages are discarded with the pool.
  ~XMessageDaemon() override {
    walkNewestFirst([this](Proxy* p) { discard(p); });
  }

  // False while messages are being delivered (a handler cannot post) and when
  // every envelope is in use. Otherwise *out is a zeroed record to fill in,
  // delivered by the first tick at which its delay has run out.
  bool postMessage(M** out, float delay) override {
    if (mDispatching || !out || mMessagePool.isFull()) return false;
    void* block = mMessagePool.Malloc();
    if (!block) return false;
    Proxy* p = new (block) Proxy();
    p->mDelay = delay;
    *out = &p->mMsg;
    return true;
  }

  // Walks the queue from the most recently posted message back, counts each
  // delay down and delivers the ones that are due.
  // A tick or flush from inside a delivery is ignored: the outer walk still
  // stands on the queue.
  void tickMsg(float dt) override {
    dispatch([dt](Proxy* p) { return (p->mDelay -= dt) <= 0.0f; });
  }

  // Delivers every waiting message now, most recently posted first.
  void flush() override {
    dispatch([](Proxy*) { return true; });
  }

  // Forgets h wherever it is filed and releases it into this daemon's
  // handler pool.
  void freeHandler(Handler* h) override {
    FXMPObject::sCurrentPool = &mHandlerPool;
    if (!h) return;
    this->forgetHandler(h);
    h->release();
  }

  // Builds a handler of type H in the handler pool; null when the pool is used
  // up. Give it back with freeHandler.
  template <class H, class... Args>
  H* createHandler(Args&&... args) {
    static_assert(sizeof(H) <= kHandlerBlockSize, "handler does not fit a handler block");
    FXMPObject::sCurrentPool = &mHandlerPool;
    void* block = mHandlerPool.Malloc();
    if (!block) return nullptr;
    return new (block) H(std::forward<Args>(args)...);
  }

  bool isDispatching() const { return mDispatching; }
  unsigned queuedCount() const { return mMessagePool.usedCount(); }
  unsigned capacity() const { return mMessagePool.maxBlockNum(); }
  unsigned freeHandlerBlocks() const { return mHandlerPool.freeCount(); }

private:
  // Visits every queued envelope, newest first; the visit may free the one it
  // is given.
  template <class Visit>
  void walkNewestFirst(Visit visit) {
    for (Proxy* p = mMessagePool.newest(); p;) {
      Proxy* older = FXMPList<Proxy>::older(p);
      visit(p);
      p = older;
    }
  }
  // Delivers and frees every envelope for which `due` holds.
  template <class Due>
  void dispatch(Due due) {
    if (mDispatching) return;
    mDispatching = true;
    walkNewestFirst([&](Proxy* p) {
      if (!due(p)) return;
      this->deliver(&p->mMsg);
      discard(p);
    });
    mDispatching = false;
  }
  void discard(Proxy* p) {
    p->~Proxy();
    mMessagePool.Free(p);
  }

  bool mDispatching = false;
  FXMPList<Proxy> mMessagePool;
  FXMemoryPool_Simple mHandlerPool;
};

// Creates an active daemon for message type M with room for `proxies` queued
// messages and `handlers` pooled handlers, and registers it with the message
// service (created on first use). Null when a publisher for M is already
// registered or the service refuses it. The caller owns the daemon: it keeps
// it in its list of publishers, removes it from the service and deletes it.
template <class M>
XMessageDaemon<M>* createMessageDaemon(unsigned proxies, unsigned handlers) {
  MessageService& service = MessageService::instance();
  if (service.getMessagePublisher(MessageProxy<M>::MsgTypeID)) return nullptr;
  auto* daemon = new XMessageDaemon<M>(proxies, handlers);
  if (!service.insertPublisher(daemon)) {
    delete daemon;
    return nullptr;
  }
  return daemon;
}
