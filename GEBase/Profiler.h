#pragma once
// Hierarchical call profiler. A scope marked with CProfileSample("name") opens
// a node under the innermost open one; nodes are told apart by the address of
// their name (use string constants), and keep a call count, the longest call
// and the total time in microseconds. dumpProfile writes the tree as XML into
// the player's data folder. Main thread only.
#include <cstdint>

class CProfileNode {
public:
  void init(const char* name, CProfileNode* parent);
  // Enter and leave one call at the given tick.
  void doCall(std::uint64_t tick);
  bool doReturn(std::uint64_t tick);  // true when the outermost call ended
  // The child named by this pointer, or null when there is none yet.
  CProfileNode* getSubNode(const char* name) const;
  void clear();
  // Zeroes this node and its whole subtree (links included below it).
  void reset(int flag);
  // Writes the attribute list " name=\"value\"..." into dst (size bytes).
  int formatAttributes(char* dst, int size) const;

  const char* mName = nullptr;
  CProfileNode* mSibling = nullptr;
  CProfileNode* mChild = nullptr;
  CProfileNode* mParent = nullptr;
  // The child entered last: a sample that opens the same scope again (the
  // usual case in a loop) finds it without walking the children.
  CProfileNode* mLastEntered = nullptr;
  std::int32_t mRecursion = 0;
  std::int32_t mTotalCalls = 0;
  std::uint64_t mMaxTime = 0;
  std::uint64_t mStartTime = 0;
  std::uint64_t mTotalTime = 0;
  bool mTimed = false;
};

// The microsecond clock the profiler reads. The application object registers
// its kernel service's clock here; until then the platform's kernel clock is read.
using ProfilerClockFunc = std::uint64_t (*)();

class CProfileManager {
public:
  static constexpr int kMaxNodes = 2000;

  static void setClock(ProfilerClockFunc clock);
  static std::uint64_t readTick();  // reads the clock into gTickValueForProfiler

  static void startProfile(const char* name);
  static void stopProfile();
  static void reset(int flag = 0);
  // Writes "<player folder>profile<n>.xml"; false (with a trace) when the
  // folder path is unknown or the file cannot be written.
  static bool dumpProfile();

  static CProfileNode* root();
  static int nodeCount();
  static CProfileNode* sCurrentNode;
};

class CProfileSample {
public:
  explicit CProfileSample(const char* name) {
    CProfileManager::readTick();
    CProfileManager::startProfile(name);
  }
  ~CProfileSample() {
    CProfileManager::readTick();
    CProfileManager::stopProfile();
  }
  CProfileSample(const CProfileSample&) = delete;
  CProfileSample& operator=(const CProfileSample&) = delete;
};

extern std::uint64_t gTickValueForProfiler;
extern int CProfileFileNum;
