/*
 * Keeps one publisher per message type in a map keyed by type id and ticks the active ones in
 * ascending id order.
 */
#include "GeneralLibrary/MessageService/MessageService.h"

#include "GeneralLibrary/MessageService/MessagePublisher.h"

namespace {
// Constant-initialised, so type ids taken by static initialisers of any
// module count from the same start.
unsigned MessageTypeIDGenerator = 0;
}  // namespace

unsigned GenMessageTypeID() { return ++MessageTypeIDGenerator; }

bool MessageService::insertPublisher(MessagePublisherBase* p) {
  if (!p) return false;
  unsigned id = p->getMessageTypeID();
  if (id == 0xFFFFFFFFu) return false;
  return mPublishers.emplace(id, p).second;
}

MessagePublisherBase* MessageService::getMessagePublisher(unsigned id) const {
  auto it = mPublishers.find(id);
  return it == mPublishers.end() ? nullptr : it->second;
}

bool MessageService::removePublisher(unsigned id) { return mPublishers.erase(id) != 0; }

bool MessageService::removePublisher(MessagePublisherBase* p) {
  return p ? removePublisher(p->getMessageTypeID()) : false;
}

void MessageService::tick(float dt) {
  for (auto it = mPublishers.begin(); it != mPublishers.end();) {
    // The id is copied because the ticked publisher may remove itself, which would leave the
    // iterator dangling; the next entry is looked up afresh. If publisher 1 removes 1 and 2,
    // upper_bound(1) lands on 3.
    unsigned id = it->first;
    if (it->second->isActive()) it->second->tickMsg(dt);
    it = mPublishers.upper_bound(id);
  }
}
