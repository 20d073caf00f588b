#pragma once
#include "deviceplatform/Export.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// What a real device would know: title folder, player data root, player and
// package ids, the clock. The runner and the tests set it up; the platform
// classes read it.
class DP_API Session {
public:
  static Session& get();

  void setTitlePath(const std::string& path);   // stored with a trailing '/'
  const std::string& titlePath() const { return mTitlePath; }
  void setDataRoot(const std::string& path);    // stored with a trailing '/'
  // The default (SB_DATA_ROOT, else $HOME/.storybook/players) is looked up
  // only when it is first asked for without one set: a run given its data
  // folder never looks the default up.
  const std::string& dataRoot() const;
  void setPlayerId(int id) { mPlayerId = id; }
  int playerId() const { return mPlayerId; }
  void setPackageId(const std::string& id) { mPackageId = id; }
  const std::string& packageId() const { return mPackageId; }
  void setCheatsEnabled(bool on) { mCheats = on; }
  bool cheatsEnabled() const { return mCheats; }
  void setBasePath(const std::string& path);
  const std::string& basePath() const { return mBasePath; }

  // The processor time one call into a title's script may take, in
  // milliseconds: the runner's --script-time-bound, kDefaultScriptTimeBound
  // unless it is given. A test of that bound sets a short one; a run under a
  // tool that slows the code (valgrind) a long one.
  static constexpr double kDefaultScriptTimeBound = 50;
  void setScriptTimeBound(double ms) { mScriptTimeBound.store(ms, std::memory_order_relaxed); }
  double scriptTimeBound() const { return mScriptTimeBound.load(std::memory_order_relaxed); }

  // Clock: real monotonic microseconds since the session began, or a virtual
  // clock that only advanceClock moves. Reading it takes no lock (the profiler
  // reads it twice per sample); switching and advancing are serialised.
  void useVirtualClock(bool on);
  // Makes the clock virtual and sets it to zero: a run on the virtual clock
  // counts its own time from its start, so that each of its readings is the
  // same in every run of the same input. The real time the process took to
  // get there (which a busy machine stretches by tens of milliseconds) is
  // left out. For the runner, before a title has read the clock.
  void startVirtualClock();
  bool virtualClock() const { return mVirtual.load(std::memory_order_acquire); }
  void advanceClock(std::uint64_t usecs);
  std::uint64_t nowUsecs() const;

  // Debug channel output goes here when set (tests capture it), else stderr.
  using DebugSink = std::function<void(unsigned module, int level, const std::string& text)>;
  void setDebugSink(DebugSink sink);
  void debugOut(unsigned module, int level, const std::string& text);

  // One journal of the platform services' calls, in the order they came
  // (application manager, display, audio, camera), for tests and the runner.
  // Kept only once asked for: a title polls the audio hub every frame, and an
  // unread journal would only grow.
  void keepJournal(bool on);
  bool journalKept() const { return mKeepJournal.load(std::memory_order_relaxed); }
  void record(const std::string& call);
  std::vector<std::string> journal();
  void clearJournal();

private:
  Session();
  std::string mTitlePath;
  std::string mDataRoot;
  mutable std::atomic<bool> mDataRootHeld{false};  // named to the door
  std::string mBasePath;
  std::string mPackageId;
  int mPlayerId = 1;
  bool mCheats = false;
  // A reader that sees mVirtual has the value that was stored before it
  // (release/acquire), so a switch never shows a half-made reading.
  std::atomic<bool> mVirtual{false};
  std::atomic<std::uint64_t> mVirtualNow{0};
  std::atomic<std::uint64_t> mRealOrigin{0};
  std::atomic<bool> mKeepJournal{false};
  std::atomic<double> mScriptTimeBound{kDefaultScriptTimeBound};
  std::mutex mClockLock;  // writers of the clock only
  std::mutex mLock;
  DebugSink mDebugSink;
  std::vector<std::string> mJournal;
};

}  // namespace host
