/*
 * Runs a function on a POSIX thread and tracks it through a State shared by the thread object and
 * its worker. The constructor passes a heap-allocated StartRecord to wrapper_function(), which
 * runs the function, marks the State done and frees the record. mDone decides joinable(), while
 * mHandleHeld tells separately whether the system's handle still has to be joined or detached.
 */
#include "GEBase/tinythread.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <map>
#include <mutex>

namespace tthread {

struct thread::State {
  std::mutex mLock;  // guards mDone
  bool mDone = false;
  std::atomic<bool> mStopRequested{false};
};

namespace {

struct StartRecord {
  void (*fn)(void*);
  void* arg;
  std::shared_ptr<thread::State> state;
};

thread_local thread::State* tCurrentState = nullptr;

void* wrapper_function(void* p) {
  StartRecord* record = static_cast<StartRecord*>(p);
  tCurrentState = record->state.get();
  record->fn(record->arg);
  tCurrentState = nullptr;
  // The worker's own reference keeps the State and its mutex alive even if the thread object is
  // deleted once mDone is set.
  std::shared_ptr<thread::State> state = std::move(record->state);
  {
    std::lock_guard<std::mutex> lock(state->mLock);
    state->mDone = true;
  }
  delete record;
  return nullptr;
}

std::mutex& idMapLock() {
  static std::mutex* lock = new std::mutex;  // outlives every other static
  return *lock;
}
std::map<pthread_t, unsigned>& idMap() {
  static std::map<pthread_t, unsigned> map;
  return map;
}
unsigned idCount = 1;

}  // namespace

thread::thread(void (*fn)(void*), void* arg) : mState(std::make_shared<State>()) {
  // Held until the handle fields are set, so a worker that returns at once cannot be marked done
  // before then.
  std::lock_guard<std::mutex> lock(mState->mLock);
  StartRecord* record = new StartRecord{fn, arg, mState};
  if (::pthread_create(&mPthread, nullptr, wrapper_function, record) != 0 || !mPthread) {
    mPthread = pthread_t{};
    // Nothing runs, so joinable() must be false or the destructor would end the program.
    mState->mDone = true;
    delete record;
    return;
  }
  mHandleHeld = true;
}

thread::~thread() {
  if (joinable()) std::terminate();
  // The function returned but nobody joined: let the system reclaim the thread.
  if (mHandleHeld) ::pthread_detach(mPthread);
}

bool thread::joinable() const {
  std::lock_guard<std::mutex> lock(mState->mLock);
  return !mState->mDone;
}

void thread::join() {
  // Still true for a worker that has already returned; after detach() it is false and nothing is
  // waited for.
  if (mHandleHeld) {
    ::pthread_join(mPthread, nullptr);
    mHandleHeld = false;
  }
  std::lock_guard<std::mutex> lock(mState->mLock);
  mState->mDone = true;
}

void thread::detach() {
  std::lock_guard<std::mutex> lock(mState->mLock);
  if (mHandleHeld) {
    ::pthread_detach(mPthread);
    mHandleHeld = false;
  }
  mState->mDone = true;
}

void thread::stop() {
  // Raised before the wait, or a polling worker would never learn that it should return.
  mState->mStopRequested = true;
  join();
}

bool thread::stop_requested() const { return mState->mStopRequested; }

unsigned thread::get_id() const { return joinable() ? _pthread_t_to_ID(mPthread) : 0; }

unsigned thread::hardware_concurrency() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? (unsigned)n : 0;
}

unsigned _pthread_t_to_ID(const pthread_t& handle) {
  // Covers both lookup and insertion, so two threads cannot be given the same number.
  std::lock_guard<std::mutex> lock(idMapLock());
  auto it = idMap().find(handle);
  if (it != idMap().end()) return it->second;
  unsigned id = idCount++;
  idMap().emplace(handle, id);
  return id;
}

namespace this_thread {
unsigned get_id() { return _pthread_t_to_ID(::pthread_self()); }
bool stop_requested() { return tCurrentState && tCurrentState->mStopRequested; }
}  // namespace this_thread

}  // namespace tthread
