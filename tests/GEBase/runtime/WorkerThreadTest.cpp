#include "GEBase/tinythread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Polls like the loading manager does, with a bound so a fault fails instead of hanging.
bool waitUntil(const std::function<bool()>& cond) {
  for (int i = 0; i < 5000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return cond();
}

void returnAtOnce(void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }

TEST(WorkerThread, FunctionThatReturnsAtOnceEndsTheThread) {
  std::atomic<int> ran{0};
  auto t = std::make_unique<tthread::thread>(returnAtOnce, &ran);
  EXPECT_TRUE(waitUntil([&] { return !t->joinable(); }));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(t->get_id(), 0u);
  t->join();  // does not wait
  t.reset();
  // Polled to the end and deleted without a join: nothing left behind either.
  auto u = std::make_unique<tthread::thread>(returnAtOnce, &ran);
  EXPECT_TRUE(waitUntil([&] { return !u->joinable(); }));
  u.reset();
  EXPECT_EQ(ran, 2);
}

// A busy worker that allocates and takes a shared lock all the time, as a
// loader does, and checks for a stop between steps.
struct Busy {
  std::mutex shared;
  std::atomic<bool> started{false};
  std::atomic<long> steps{0};
  bool sawStop = false;
};
void busyLoop(void* p) {
  Busy* b = static_cast<Busy*>(p);
  b->started = true;
  while (!tthread::this_thread::stop_requested()) {
    std::lock_guard<std::mutex> lock(b->shared);
    std::unique_ptr<char[]> scratch(new char[4096]);
    scratch[0] = 1;
    ++b->steps;
  }
  b->sawStop = true;
}

TEST(WorkerThread, StopWhileBusyEndsCleanlyAndLeavesNothingLocked) {
  Busy b;
  tthread::thread t(busyLoop, &b);
  ASSERT_TRUE(waitUntil([&] { return b.started.load() && b.steps > 100; }));
  EXPECT_TRUE(t.joinable());
  t.stop();
  EXPECT_TRUE(t.stop_requested());
  EXPECT_FALSE(t.joinable());
  EXPECT_TRUE(b.sawStop);
  t.join();  // what the loading manager does after stop(): returns at once
  // The lock the worker used is free and the heap is usable.
  EXPECT_TRUE(b.shared.try_lock());
  b.shared.unlock();
  std::unique_ptr<int[]> more(new int[1000]);
  EXPECT_FALSE(tthread::this_thread::stop_requested());  // main thread is no worker
}

struct Gate {
  std::atomic<bool> open{false};
  std::atomic<bool> finished{false};
  std::atomic<unsigned> idInside{0};
};
void waitAtGate(void* p) {
  Gate* g = static_cast<Gate*>(p);
  g->idInside = tthread::this_thread::get_id();
  while (!g->open) std::this_thread::sleep_for(1ms);
  g->finished = true;
}

TEST(WorkerThread, DetachThenJoinDoesNotWaitAndTheObjectMayGo) {
  Gate g;
  auto t = std::make_unique<tthread::thread>(waitAtGate, &g);
  t->detach();
  EXPECT_FALSE(t->joinable());
  t->join();
  t.reset();  // the worker still runs, past its owner
  g.open = true;
  EXPECT_TRUE(waitUntil([&] { return g.finished.load(); }));
}

TEST(WorkerThread, ThreadNumbersAreDistinctStableAndZeroAfterJoin) {
  Gate g1, g2;
  tthread::thread a(waitAtGate, &g1);
  tthread::thread b(waitAtGate, &g2);
  unsigned ida = a.get_id(), idb = b.get_id();
  EXPECT_NE(ida, 0u);
  EXPECT_NE(idb, 0u);
  EXPECT_NE(ida, idb);
  EXPECT_EQ(a.get_id(), ida);
  EXPECT_NE(tthread::this_thread::get_id(), ida);
  ASSERT_TRUE(waitUntil([&] { return g1.idInside != 0u; }));
  EXPECT_EQ(g1.idInside.load(), ida);
  g1.open = g2.open = true;
  a.join();
  b.join();
  EXPECT_EQ(a.get_id(), 0u);
  EXPECT_GT(tthread::thread::hardware_concurrency(), 0u);
}

TEST(WorkerThreadDeathTest, DeletingARunningThreadEndsTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        Gate g;
        tthread::thread t(waitAtGate, &g);
      },
      "");
}

}  // namespace
