#pragma once
// The one way the engine starts a thread: a function with one argument on a
// POSIX thread, with a poll for the end (joinable), join, detach and thread
// numbers.
//
// stop() never kills the worker where it stands (it could be holding the
// allocator's or a stream's lock, or be half-way through building shared
// data). It raises a flag that the worker's function polls with
// tthread::this_thread::stop_requested() at points where it can return
// cleanly, then waits for the function to return. The worker should poll
// often enough for a stop to be prompt.
#include <pthread.h>

#include <memory>

namespace tthread {

class thread {
public:
  thread(void (*fn)(void*), void* arg);
  // Deleting a thread object that is still joinable ends the program.
  ~thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;

  // True while a running thread that was neither joined nor detached stands
  // behind the object.
  bool joinable() const;
  // Waits for the function to return (at once when it already has).
  void join();
  void detach();
  // Asks the worker to stop and waits for it; afterwards the object is no
  // longer joinable and can be deleted.
  void stop();
  bool stop_requested() const;

  // 0 when not joinable, else the thread's number (stable for the process).
  unsigned get_id() const;
  static unsigned hardware_concurrency();

  struct State;  // shared between the object and its worker

private:
  std::shared_ptr<State> mState;
  pthread_t mPthread{};
  bool mHandleHeld = false;  // created and neither joined nor detached yet
};

namespace this_thread {
unsigned get_id();
// True when the thread object running the calling worker was asked to stop.
// Always false on a thread not started through tthread::thread.
bool stop_requested();
}  // namespace this_thread

// Number of a thread handle: handed out from 1 on first sight, kept after.
unsigned _pthread_t_to_ID(const pthread_t& handle);

}  // namespace tthread
