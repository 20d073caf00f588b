#include "GEBase/Profiler.h"

#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/Kernel.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

std::uint64_t gTickValueForProfiler = 0;
int CProfileFileNum = 0;

namespace {

CProfileNode sRoot;
CProfileNode gNodeBuffer[CProfileManager::kMaxNodes];
int gNumNodes = 0;
// Samples that find the pool used up are parked here, outside the tree, so
// that they are recorded nowhere and still leave back to the right parent.
CProfileNode gOverflowNode;
bool gOverflowReported = false;

std::uint64_t kernelClock() {
  Orvane::Tessel::CKernelHub kernel;
  return kernel.GetElapsedTimeAsUSecs();
}
ProfilerClockFunc gClock = nullptr;

struct RootInit {
  RootInit() { CProfileManager::reset(0); }
} gRootInit;

}  // namespace

CProfileNode* CProfileManager::sCurrentNode = &sRoot;

// ---------------------------------------------------------------------------
// Nodes

void CProfileNode::init(const char* name, CProfileNode* parent) {
  clear();
  mName = name;
  mParent = parent;
  mTimed = true;
}

void CProfileNode::clear() {
  mName = nullptr;
  mSibling = mChild = mParent = mLastEntered = nullptr;
  mRecursion = mTotalCalls = 0;
  mMaxTime = mStartTime = mTotalTime = 0;
  mTimed = false;
}

void CProfileNode::reset(int flag) {
  for (CProfileNode* c = mChild; c;) {
    CProfileNode* next = c->mSibling;
    c->reset(flag);
    c = next;
  }
  const char* name = mName;
  CProfileNode* parent = mParent;
  CProfileNode* sibling = mSibling;
  bool timed = mTimed;
  clear();
  mName = name;
  mParent = parent;
  mSibling = sibling;
  mTimed = timed;
}

CProfileNode* CProfileNode::getSubNode(const char* name) const {
  for (CProfileNode* c = mChild; c; c = c->mSibling)
    if (c->mName == name) return c;
  return nullptr;
}

void CProfileNode::doCall(std::uint64_t tick) {
  if (mTimed) {
    ++mTotalCalls;
    if (mRecursion == 0) mStartTime = tick;
  }
  ++mRecursion;
}

bool CProfileNode::doReturn(std::uint64_t tick) {
  if (--mRecursion > 0) return false;
  if (mTimed && mTotalCalls > 0) {
    std::uint64_t elapsed = tick - mStartTime;
    mTotalTime += elapsed;
    if (elapsed > mMaxTime) mMaxTime = elapsed;
  }
  return true;
}

int CProfileNode::formatAttributes(char* dst, int size) const {
  int n = 0;
  if (!mParent) n += std::snprintf(dst, size, " %s=\"%d\"", "frequency", 1000000);
  n += std::snprintf(dst + n, n < size ? size - n : 0, " %s=\"%d\"", "nbCalls", mTotalCalls);
  n += std::snprintf(dst + n, n < size ? size - n : 0, " %s=\"%lld\"", "maxTime",
                     (long long)mMaxTime);
  n += std::snprintf(dst + n, n < size ? size - n : 0, " %s=\"%lld\"", "totalTime",
                     (long long)mTotalTime);
  return n;
}

// ---------------------------------------------------------------------------
// Manager

void CProfileManager::setClock(ProfilerClockFunc clock) { gClock = clock; }

std::uint64_t CProfileManager::readTick() {
  gTickValueForProfiler = gClock ? gClock() : kernelClock();
  return gTickValueForProfiler;
}

CProfileNode* CProfileManager::root() { return &sRoot; }
int CProfileManager::nodeCount() { return gNumNodes; }

void CProfileManager::startProfile(const char* name) {
  CProfileNode* cur = sCurrentNode;
  CProfileNode* again = cur->mLastEntered;
  if (again && again->mName == name) {
    sCurrentNode = again;
  } else if (name != cur->mName && cur != &gOverflowNode) {
    CProfileNode* node = cur->getSubNode(name);
    if (!node) {
      if (gNumNodes >= kMaxNodes) {
        if (!gOverflowReported) {
          std::printf("Not enough nodes\n");
          std::fflush(stdout);
          gOverflowReported = true;
        }
        gOverflowNode.mParent = cur;
        node = &gOverflowNode;
      } else {
        node = &gNodeBuffer[gNumNodes++];
        node->init(name, cur);
        node->mSibling = cur->mChild;
        cur->mChild = node;
      }
    }
    if (node != &gOverflowNode) cur->mLastEntered = node;
    sCurrentNode = node;
  }
  sCurrentNode->doCall(gTickValueForProfiler);
}

void CProfileManager::stopProfile() {
  CProfileNode* cur = sCurrentNode;
  // An unbalanced stop at the root has nothing to close.
  if (cur == &sRoot && cur->mRecursion <= 0) return;
  if (cur->doReturn(gTickValueForProfiler) && cur->mParent) sCurrentNode = cur->mParent;
}

void CProfileManager::reset(int) {
  sRoot.clear();
  sRoot.mName = "Root";
  sRoot.mTimed = true;
  // Only the nodes handed out since the last reset were written: the rest
  // are still clear.
  for (int i = 0; i < gNumNodes && i < kMaxNodes; ++i) gNodeBuffer[i].clear();
  gOverflowNode.clear();
  gNumNodes = 0;
  gOverflowReported = false;
  sCurrentNode = &sRoot;
}

// ---------------------------------------------------------------------------
// Dump

namespace {

class ProfileWriter {
public:
  explicit ProfileWriter(FILE* stream) : mStream(stream) {}

  void writeNode(const CProfileNode& node) {
    append("<Node name=\"");
    append(cleanName(node.mName));
    append("\"");
    char attrs[160];
    node.formatAttributes(attrs, sizeof attrs);
    append(attrs);
    if (node.mChild) {
      append(">\n");
      flush();
      for (const CProfileNode* c = node.mChild; c; c = c->mSibling) writeNode(*c);
      append("</Node>\n");
    } else {
      append("/>\n");
    }
    flush();
  }

  bool failed() const { return mFailed; }

private:
  // Cut at the first '(' and keep the text usable inside the XML attribute.
  const char* cleanName(const char* name) {
    std::size_t n = 0;
    for (; name && name[n] && name[n] != '(' && n + 1 < sizeof mNameBuffer; ++n) {
      char c = name[n];
      mNameBuffer[n] = c == '&' ? 'R' : c == '<' ? 'K' : c;
    }
    mNameBuffer[n] = '\0';
    return mNameBuffer;
  }

  void append(const char* text) {
    for (; *text; ++text) {
      if (mCursor + 1 >= sizeof mBuffer) flush();
      mBuffer[mCursor++] = *text;
    }
  }

  void flush() {
    mBuffer[mCursor] = '\0';
    if (mCursor && std::fwrite(mBuffer, 1, mCursor, mStream) != mCursor) mFailed = true;
    std::printf("mBuffer is :   \n%s\n", mBuffer);
    mCursor = 0;
  }

  char mBuffer[1024];
  std::size_t mCursor = 0;
  char mNameBuffer[256];
  FILE* mStream;
  bool mFailed = false;
};

}  // namespace

bool CProfileManager::dumpProfile() {
  char folder[4096] = {0};
  if (!sys::getProfilePath(folder, sizeof folder) || !folder[0]) {
    GE_TRACE("Profiler", "cannot dump the profile: the player's data folder is unknown");
    return false;
  }
  // Made beneath the player's data folder, through the door; whether it
  // was there is asked of the door the same way.
  host::door::Why why;
  struct stat info;
  std::string asked(folder);
  while (asked.size() > 1 && asked.back() == '/') asked.pop_back();
  if (host::door::statContent(asked.c_str(), &info, nullptr, &why) && S_ISDIR(info.st_mode)) {
    std::printf("........Save path '%s' exist...\n", folder);
  } else {
    std::printf(".......Save path '%s' does not exist...creating it.\n", folder);
  }
  why = {};
  if (!host::door::makePlayerFolder(folder, &why)) {
    GE_TRACE("Profiler", "cannot dump the profile: the folder '%s' refused: %s", folder, why.words());
    return false;
  }
  std::string path = std::string(folder) + "profile" + std::to_string(CProfileFileNum) + ".xml";
  FILE* stream = fopenAtomic(path.c_str(), "w");
  if (!stream) {
    GE_TRACE("Profiler", "cannot write the profile '%s'", path.c_str());
    return false;
  }
  std::printf("\n--- Start to write profile %s---\n", path.c_str());
  ProfileWriter writer(stream);
  if (sRoot.mName) writer.writeNode(sRoot);
  std::printf("nbNodes: %d", gNumNodes);
  std::printf("\n--- Finish writing profile ---");
  std::printf("\n");
  bool ok = !writer.failed() && std::ferror(stream) == 0;
  if (fcloseAtomic(stream) != 0) ok = false;
  if (!ok) {
    GE_TRACE("Profiler", "writing the profile '%s' failed", path.c_str());
    return false;
  }
  ++CProfileFileNum;
  return true;
}
