#include "deviceplatform/HostSession.h"
#include "deviceplatform/AppInterface.h"
#include "deviceplatform/Door.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {
std::string withSlash(std::string p) {
  if (p.empty()) return "./";
  if (p.back() != '/') p += '/';
  return p;
}
std::uint64_t monotonicUsecs() {
  using namespace std::chrono;
  return (std::uint64_t)duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}
}  // namespace

Session::Session() {
  // Defaults for a process that nobody configured (a title run by hand); the
  // runner and the tests set every field explicitly.
  const char* home = std::getenv("HOME");
  mTitlePath = withSlash(envOr("SB_TITLE_PATH", "./"));
  mDataRoot = withSlash(envOr("SB_DATA_ROOT", std::string(home ? home : "/tmp") + "/.storybook/players"));
  mBasePath = withSlash(envOr("SB_BASE_PATH", "/tmp/storybook-device/"));
  mPackageId = envOr("SB_PACKAGE_ID", "StoryBook");
  mPlayerId = std::atoi(envOr("SB_PLAYER_ID", "1").c_str());
  mRealOrigin.store(monotonicUsecs());
}

Session& Session::get() {
  static Session session;
  return session;
}

void Session::setTitlePath(const std::string& path) { mTitlePath = withSlash(path); }
const std::string& Session::dataRoot() const {
  if (!mDataRootHeld.exchange(true)) door::holdDataFolder(mDataRoot.c_str());
  return mDataRoot;
}

void Session::setDataRoot(const std::string& path) {
  mDataRootHeld.store(true);
  mDataRoot = withSlash(path);
  // Held as the title folder is (opened now, or at its first use when it is
  // still to be made): the player's folders are made and written beneath it.
  door::holdDataFolder(mDataRoot.c_str());
}
void Session::setBasePath(const std::string& path) { mBasePath = withSlash(path); }

void Session::useVirtualClock(bool on) {
  std::lock_guard<std::mutex> l(mClockLock);
  if (on == mVirtual.load(std::memory_order_relaxed)) return;
  // The value the new mode reads is stored before the mode flips.
  if (on) {
    mVirtualNow.store(monotonicUsecs() - mRealOrigin.load(std::memory_order_relaxed),
                      std::memory_order_relaxed);
  } else {
    // Continue from the virtual reading so the clock never runs backwards.
    mRealOrigin.store(monotonicUsecs() - mVirtualNow.load(std::memory_order_relaxed),
                      std::memory_order_relaxed);
  }
  mVirtual.store(on, std::memory_order_release);
}

void Session::startVirtualClock() {
  std::lock_guard<std::mutex> l(mClockLock);
  mVirtualNow.store(0, std::memory_order_relaxed);
  mVirtual.store(true, std::memory_order_release);
}

void Session::advanceClock(std::uint64_t usecs) {
  std::lock_guard<std::mutex> l(mClockLock);
  if (mVirtual.load(std::memory_order_relaxed)) mVirtualNow.fetch_add(usecs, std::memory_order_relaxed);
}

std::uint64_t Session::nowUsecs() const {
  if (mVirtual.load(std::memory_order_acquire)) return mVirtualNow.load(std::memory_order_relaxed);
  return monotonicUsecs() - mRealOrigin.load(std::memory_order_relaxed);
}

void Session::setDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> l(mLock);
  mDebugSink = std::move(sink);
}

void Session::debugOut(unsigned module, int level, const std::string& text) {
  DebugSink sink;
  {
    std::lock_guard<std::mutex> l(mLock);
    sink = mDebugSink;
  }
  if (sink) {
    sink(module, level, text);
  } else {
    std::fprintf(stderr, "[debug %u/%d] %s", module, level, text.c_str());
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  }
}

void Session::keepJournal(bool on) { mKeepJournal.store(on, std::memory_order_relaxed); }

void Session::record(const std::string& call) {
  if (!journalKept()) return;
  std::lock_guard<std::mutex> l(mLock);
  mJournal.push_back(call);
}

std::vector<std::string> Session::journal() {
  std::lock_guard<std::mutex> l(mLock);
  return mJournal;
}

void Session::clearJournal() {
  std::lock_guard<std::mutex> l(mLock);
  mJournal.clear();
}

}  // namespace host

CAppInterface::~CAppInterface() = default;
