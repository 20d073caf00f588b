#pragma once
// The registry of message publishers, one per message type, ticked once per
// frame by the game manager. It does not own the publishers.
#include "GEBase/Singleton.h"

#include <map>

class MessagePublisherBase;

class MessageService : public Singleton<MessageService, Tag_Singleton_Manual> {
public:
  // False for null, for the type id with all bits set and for an id already
  // registered.
  bool insertPublisher(MessagePublisherBase* p);
  MessagePublisherBase* getMessagePublisher(unsigned id) const;
  bool removePublisher(unsigned id);
  bool removePublisher(MessagePublisherBase* p);
  // tickMsg(dt) on every active publisher, in ascending type-id order. A
  // publisher may remove publishers while it is ticked.
  void tick(float dt);
  unsigned publisherCount() const { return (unsigned)mPublishers.size(); }

private:
  friend class Singleton<MessageService, Tag_Singleton_Manual>;
  MessageService() = default;
  ~MessageService() = default;

  std::map<unsigned, MessagePublisherBase*> mPublishers;
};
