/*
 * Exercises message delivery from posting up to the service that ticks the publishers. A post
 * lends out a record that the caller fills in afterwards, and a later tick passes each due record
 * to the handlers in key order. Recorders append what they get to a global list, which is cleared
 * before use and compared with the expected order. The last tests cover the shared registry, where
 * publishers are looked up and ticked by message type id and have to be removed before they go
 * away.
 */
#include "GeneralLibrary/MessageService/AppMsg.h"
#include "GeneralLibrary/MessageService/XMessageDaemon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Received {
  std::string who;
  std::uint32_t value;
  bool operator==(const Received& o) const { return who == o.who && value == o.value; }
};
std::vector<Received> gReceived;

struct Recorder : IMsgHandler<AppMsg> {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  void onMessage(AppMsg* m) override { gReceived.push_back({name, m->mWords[0]}); }
  std::string name;
};

struct DaemonTest : testing::Test {
  void SetUp() override { gReceived.clear(); }
  // Room for 32 queued messages and 50 pooled handlers; the tests that fill up the queue and the
  // pool rely on these numbers.
  XMessageDaemon<AppMsg> daemon{32, 50};
  Recorder h{"h"};

  void post(std::uint32_t value, float delay) {
    AppMsg* m = nullptr;
    ASSERT_TRUE(daemon.postMessage(&m, delay));
    // Written after the post, which works because delivery waits for a tick even with a delay of
    // 0.
    m->mWords[0] = value;
  }
  std::vector<std::uint32_t> values() const {
    std::vector<std::uint32_t> v;
    for (auto& r : gReceived) v.push_back(r.value);
    return v;
  }
};

TEST_F(DaemonTest, DueMessagesAreDeliveredNewestFirstAtTheNextTick) {
  daemon.addHandler({0, 1}, &h);
  post(1, 0.f);
  post(2, 0.f);
  post(3, 0.f);
  EXPECT_TRUE(gReceived.empty());
  daemon.tickMsg(0.f);
  // The queue is walked from the newest post backwards, so messages that fall due in the same tick
  // arrive in reverse.
  EXPECT_EQ(values(), (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_EQ(daemon.queuedCount(), 0u);
}

TEST_F(DaemonTest, DelayedMessageWaitsUntilItsDelayHasRunOut) {
  daemon.addHandler({0, 1}, &h);
  post(9, 0.25f);
  daemon.tickMsg(0.1f);
  daemon.tickMsg(0.1f);
  EXPECT_TRUE(gReceived.empty());
  // After two ticks 0.05 of the 0.25 is left, and the third takes it below zero, so the message
  // goes out.
  daemon.tickMsg(0.1f);
  EXPECT_EQ(values(), (std::vector<std::uint32_t>{9}));
}

TEST_F(DaemonTest, PostedRecordHasItsTailZeroed) {
  AppMsg* m = nullptr;
  ASSERT_TRUE(daemon.postMessage(&m, 0.f));
  // Dirties the whole record, so that the zeros checked below must come from the second post and
  // not from fresh memory.
  for (auto& w : m->mWords) w = 0xFFFFFFFFu;
  daemon.tickMsg(0.f);
  ASSERT_TRUE(daemon.postMessage(&m, 0.f));  // the same envelope comes back
  EXPECT_EQ(m->mWords[8], 0u);
  EXPECT_EQ(m->mWords[9], 0u);
}

TEST_F(DaemonTest, FullQueueRefusesThe33rdPost) {
  // The delay keeps all 32 in the queue, which leaves no record for the next post.
  for (int i = 0; i < 32; ++i) post(i, 1.f);
  AppMsg* m = nullptr;
  EXPECT_FALSE(daemon.postMessage(&m, 0.f));
  EXPECT_EQ(m, nullptr);
  daemon.flush();  // delivers all regardless of delay (no handler here)
  EXPECT_EQ(daemon.queuedCount(), 0u);
  EXPECT_TRUE(daemon.postMessage(&m, 0.f));
}

TEST_F(DaemonTest, HandlersRunInKeyOrderAndCannotPostOrRetickDuringDelivery) {
  struct Poster : IMsgHandler<AppMsg> {
    XMessageDaemon<AppMsg>* d;
    // Starts as true, so the false checked below proves that the handler ran and that its post was
    // refused.
    bool posted = true;
    void onMessage(AppMsg*) override {
      AppMsg* m = nullptr;
      posted = d->postMessage(&m, 0.f);
      d->tickMsg(1.f);  // ignored: the outer walk still runs
      d->flush();
    }
  } poster;
  poster.d = &daemon;
  Recorder late("late"), early("early");
  // Added in reverse to show that delivery sorts by key, the first number before the second: {1,
  // 0}, {1, 5}, {2, 0}.
  daemon.addHandler({2, 0}, &late);
  daemon.addHandler({1, 5}, &poster);
  daemon.addHandler({1, 0}, &early);
  EXPECT_FALSE(daemon.addHandler({1, 0}, &h));
  EXPECT_FALSE(daemon.addHandler(INVALID_MSG_HANDLER_KEY, &h));
  post(4, 0.f);
  // Not due in this tick. Had the nested flush taken effect, this message would have been
  // delivered too and the queue would be empty.
  post(5, 5.f);
  daemon.tickMsg(0.f);
  EXPECT_FALSE(poster.posted);
  EXPECT_EQ(gReceived, (std::vector<Received>{{"early", 4}, {"late", 4}}));
  EXPECT_EQ(daemon.queuedCount(), 1u);
}

TEST_F(DaemonTest, HandlerMayRemoveItselfDuringDelivery) {
  struct Leaver : IMsgHandler<AppMsg> {
    XMessageDaemon<AppMsg>* d;
    int calls = 0;
    void onMessage(AppMsg*) override {
      ++calls;
      // Removal takes effect at once: message 2 still goes on to the next handler, and message 1
      // no longer reaches this one.
      d->removeHandler({0, 0});
    }
  } leaver;
  leaver.d = &daemon;
  daemon.addHandler({0, 0}, &leaver);
  daemon.addHandler({0, 1}, &h);
  post(1, 0.f);
  post(2, 0.f);
  daemon.tickMsg(0.f);
  EXPECT_EQ(leaver.calls, 1);
  EXPECT_EQ(values(), (std::vector<std::uint32_t>{2, 1}));
  EXPECT_EQ(daemon.handlerCount(), 1u);
}

TEST_F(DaemonTest, PooledHandlersComeFromAndReturnToTheHandlerPool) {
  struct Pooled : XPooledMsgHandler<AppMsg> {
    // The counter goes up and down with construction and destruction, which shows that the daemon
    // runs both and does not merely hand out memory.
    explicit Pooled(int* alive) : alive(alive) { ++*alive; }
    ~Pooled() override { --*alive; }
    void onMessage(AppMsg* m) override { gReceived.push_back({"pooled", m->mWords[0]}); }
    int* alive;
  };
  int alive = 0;
  std::vector<Pooled*> made;
  while (Pooled* p = daemon.createHandler<Pooled>(&alive)) made.push_back(p);
  EXPECT_EQ(made.size(), 50u);
  EXPECT_EQ(alive, 50);

  daemon.addHandler({0, 0}, made[0]);
  // Freed while still registered. The daemon drops the key too, so the tick below does not call a
  // destroyed handler.
  daemon.freeHandler(made[0]);  // also forgets it
  EXPECT_EQ(alive, 49);
  EXPECT_EQ(daemon.handlerCount(), 0u);
  EXPECT_EQ(FXMPObject::sCurrentPool->freeCount(), 1u);
  post(1, 0.f);
  daemon.tickMsg(0.f);
  EXPECT_TRUE(gReceived.empty());
  // Starts at 1 because the first handler has already been given back.
  for (size_t i = 1; i < made.size(); ++i) daemon.freeHandler(made[i]);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(daemon.freeHandlerBlocks(), 50u);
}

// A message type of this test alone.
struct OtherMsg {
  int v;
};

struct Ticking : MessagePublisherBase {
  Ticking(unsigned id, std::vector<unsigned>* log) : id(id), log(log) {}
  void tickMsg(float) override { log->push_back(id); }
  unsigned getMessageTypeID() const override { return id; }
  unsigned id;
  std::vector<unsigned>* log;
};

TEST(MessageServiceTest, RegistryRefusesBadPublishersAndTicksActiveOnesInIdOrder) {
  MessageService& s = MessageService::instance();
  std::vector<unsigned> log;
  Ticking p30(30, &log), p10(10, &log), p20(20, &log), dup(10, &log), bad(0xFFFFFFFFu, &log);
  EXPECT_TRUE(s.insertPublisher(&p30));
  EXPECT_TRUE(s.insertPublisher(&p10));
  EXPECT_TRUE(s.insertPublisher(&p20));
  EXPECT_FALSE(s.insertPublisher(&dup));
  EXPECT_FALSE(s.insertPublisher(&bad));
  EXPECT_FALSE(s.insertPublisher(nullptr));
  EXPECT_EQ(s.getMessagePublisher(10), &p10);
  EXPECT_EQ(s.getMessagePublisher(11), nullptr);

  p20.setActive(false);
  s.tick(0.f);
  // Inserted as 30, 10, 20 but ticked by ascending id; 20 is inactive and skipped, though it stays
  // registered and can still be removed.
  EXPECT_EQ(log, (std::vector<unsigned>{10, 30}));

  EXPECT_TRUE(s.removePublisher(&p10));
  EXPECT_FALSE(s.removePublisher(10u));
  EXPECT_FALSE(s.removePublisher(nullptr));
  EXPECT_TRUE(s.removePublisher(20u));
  EXPECT_TRUE(s.removePublisher(30u));
  // The registry is a single shared instance and these publishers are locals, so none of them may
  // stay behind.
  EXPECT_EQ(s.publisherCount(), 0u);
}

TEST(MessageServiceTest, ADaemonIsRegisteredOncePerMessageType) {
  unsigned appId = MessageProxy<AppMsg>::MsgTypeID;
  unsigned otherId = MessageProxy<OtherMsg>::MsgTypeID;
  EXPECT_NE(appId, 0u);
  EXPECT_NE(appId, otherId);
  EXPECT_EQ(sizeof(MessageProxy<AppMsg>), 44u);

  XMessageDaemon<AppMsg>* d = createMessageDaemon<AppMsg>(32, 50);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getMessageTypeID(), appId);
  EXPECT_TRUE(d->isActive());
  // The id belongs to the message type, so a second daemon for the same type is refused even with
  // equal sizes.
  EXPECT_EQ(createMessageDaemon<AppMsg>(32, 50), nullptr);

  // Ticking the service ticks the daemon.
  Recorder r("r");
  d->addHandler({0, 0}, &r);
  AppMsg* m = nullptr;
  gReceived.clear();
  ASSERT_TRUE(d->postMessage(&m, 0.f));
  m->mWords[0] = 77;
  MessageService::instance().tick(0.016f);
  EXPECT_EQ(gReceived, (std::vector<Received>{{"r", 77}}));

  // Removal does not free the daemon, which still belongs to the caller. It has to come before the
  // delete, or the service would go on ticking a dead object.
  EXPECT_TRUE(MessageService::instance().removePublisher(d));
  delete d;
}

TEST(MessageServiceDeathTest, ZeroQueueSizeIsFatal) {
  // In this style the child process runs the test binary again from the start instead of
  // continuing from the fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(createMessageDaemon<OtherMsg>(0, 4), "mMaxBlockNum");
}

}  // namespace
