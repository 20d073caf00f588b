// The spread loading worker with spreads that are slow, that count the frames
// of their post step, and that are stopped half-way; and a worker thread that
// cannot be made.
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/tinythread.h"
#include "Loading/LoadableSpread.h"
#include "Loading/LoadingManager.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A spread whose activation waits until released (or until asked to stop),
// and whose page is ready on the `readyOn`-th PreparePage call.
struct SlowSpread : ILoadableSpread {
  std::atomic<bool> release{false};
  std::atomic<bool> activeStarted{false};
  std::atomic<bool> activeDone{false};
  std::atomic<bool> stoppedEarly{false};
  std::atomic<std::thread::id> activeThread{};
  int beforeActiveCalls = 0;
  bool activeBeforeMusicStop = false;
  int prepareCalls = 0;
  int readyOn = 1;
  int currentPage = -1;

  void BeforeActive() override {
    ++beforeActiveCalls;
    activeBeforeMusicStop = activeStarted;
  }
  void Active() override {
    activeThread = std::this_thread::get_id();
    activeStarted = true;
    while (!release) {
      if (tthread::this_thread::stop_requested()) {
        stoppedEarly = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    activeDone = true;
  }
  void SetCurrentPage(int index) override { currentPage = index; }
  bool PreparePage() override { return ++prepareCalls >= readyOn; }
};

class LoadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    FlashRenderManager::instance().Init(2);
    LoadingManager::SetThreadStarter(nullptr);
    // The device's real clock: the frames go on while the worker loads.
    host::Session::get().useVirtualClock(false);
  }
  void TearDown() override { LoadingManager::SetThreadStarter(nullptr); }
  sbtest::HostSandbox box;
};

TEST_F(LoadingTest, SlowSpreadLoadsOnTheWorkerWhileTheAnimationPlaysThenThePageIsPreparedOneSlicePerFrame) {
  LoadingManager m;  // each test has its own manager, made as the singleton is
  EXPECT_TRUE(m.IsFinised());  // before any load
  EXPECT_FALSE(m.IsShown());

  SlowSpread spread;
  spread.readyOn = 3;
  SpreadLoadParam param{&spread, 2};
  m.StartLoad(&param);
  EXPECT_FALSE(m.IsFinised());
  EXPECT_TRUE(m.IsShown());
  SceneGraph* game = FlashRenderManager::instance().GetSceneGraph(1);
  ASSERT_EQ(game->GetNode(0), (FlashNode*)m.GetLoadingScene());
  // The music stop ran on this thread, before the worker's activation.
  EXPECT_EQ(spread.beforeActiveCalls, 1);
  EXPECT_FALSE(spread.activeBeforeMusicStop);

  // While the worker is busy, frames only animate: no post step. (The worker
  // may take a while to be scheduled on a busy machine: wait for it, bounded.)
  for (int i = 0; i < 5; ++i) m.Update(0.016f);
  for (int i = 0; i < 5000 && !spread.activeStarted; ++i) {
    m.Update(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(spread.activeStarted);
  EXPECT_NE(spread.activeThread.load(), std::this_thread::get_id());
  EXPECT_EQ(spread.prepareCalls, 0);
  EXPECT_EQ(spread.currentPage, -1);
  EXPECT_FALSE(m.IsFinised());

  // The frame that notices the worker's end runs the first post step; the
  // third answers true, and that same frame finishes and removes the animation.
  spread.release = true;
  for (int i = 0; i < 10000 && m.HasWorker(); ++i) {
    EXPECT_EQ(spread.prepareCalls, 0);
    m.Update(0.016f);
    if (m.HasWorker()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(m.HasWorker());
  EXPECT_EQ(spread.prepareCalls, 1);
  EXPECT_EQ(spread.currentPage, 2);
  EXPECT_FALSE(m.IsFinised());
  m.Update(0.016f);
  EXPECT_FALSE(m.IsFinised());
  EXPECT_TRUE(m.IsShown());
  m.Update(0.016f);
  EXPECT_EQ(spread.prepareCalls, 3);
  EXPECT_TRUE(m.IsFinised());
  EXPECT_FALSE(m.IsShown());
  EXPECT_EQ(game->GetRoot()->GetChildCount(), 0);
  EXPECT_FALSE(spread.stoppedEarly);
}

TEST_F(LoadingTest, OnAVirtualClockTheLoadsSecondFrameWaitsForTheWorker) {
  // Headless runs and tests: whatever the worker's speed, the load runs in
  // its first frame and ends in its second.
  host::Session::get().useVirtualClock(true);
  LoadingManager m;
  SlowSpread spread;
  SpreadLoadParam param{&spread, 1};
  m.StartLoad(&param);
  // The worker is held until the second frame has begun, so that frame is
  // sure to find it still loading.
  std::promise<void> secondFrame;
  std::thread releaser([&spread, begun = secondFrame.get_future()] {
    begun.wait();
    spread.release = true;
  });
  m.Update(0.016f);
  EXPECT_FALSE(m.IsFinised());
  EXPECT_EQ(spread.prepareCalls, 0);
  EXPECT_FALSE(spread.activeDone);
  secondFrame.set_value();
  m.Update(0.016f);
  releaser.join();
  EXPECT_TRUE(spread.activeDone);
  EXPECT_FALSE(m.HasWorker());
  EXPECT_EQ(spread.prepareCalls, 1);
  EXPECT_EQ(spread.currentPage, 1);
  EXPECT_TRUE(m.IsFinised());
}

TEST_F(LoadingTest, StopWhileLoadingReturnsOnlyOnceTheWorkerIsGone) {
  LoadingManager m;
  m.StopLoad();  // no worker: nothing happens
  EXPECT_TRUE(m.IsFinised());

  SlowSpread spread;
  SpreadLoadParam param{&spread, 0};
  m.StartLoad(&param);
  while (!spread.activeStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m.StopLoad();
  EXPECT_TRUE(spread.stoppedEarly);  // the worker returned before StopLoad did
  EXPECT_FALSE(m.HasWorker());
  EXPECT_FALSE(m.IsFinised());  // the stop leaves the finished flag alone
}

TEST_F(LoadingTest, AWorkerThatCannotStartActivatesTheSpreadHereBeforeThePostStep) {
  struct Case {
    const char* name;
    LoadingManager::ThreadStarter starter;
  } cases[] = {
      {"no thread object", [](LoadingManager::WorkerFn, void*) -> tthread::thread* { return nullptr; }},
      // A thread object whose system thread was never made: over, and the
      // worker never ran.
      {"thread never ran", [](LoadingManager::WorkerFn, void*) -> tthread::thread* {
         tthread::thread* t = new tthread::thread([](void*) {}, nullptr);
         t->join();
         return t;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadingManager::SetThreadStarter(c.starter);
    LoadingManager m;
    SlowSpread spread;
    spread.release = true;
    SpreadLoadParam param{&spread, 1};
    m.StartLoad(&param);
    EXPECT_TRUE(spread.activeDone);
    EXPECT_EQ(spread.activeThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(m.HasWorker());
    m.Update(0.016f);
    EXPECT_EQ(spread.currentPage, 1);
    EXPECT_TRUE(m.IsFinised());
  }
}

}  // namespace
