/*
 * Carves one arena per pool into equal blocks and recycles them through links kept in the arena
 * itself. The simple pool takes blocks from the head of a queue and returns them to its tail; the
 * list pool reuses the last freed block first and chains the used ones by age. Both return null
 * when exhausted or when the arena could not be allocated. Destroying a pool frees the arena
 * without destroying objects still in it.
 */
#include "GEBase/MemoryPool.h"

#include "GEBase/GFHeap.h"
#include "GEBase/Trace.h"

#include <algorithm>
#include <cstring>

FXMemoryPool* FXMPObject::sCurrentPool = nullptr;

FXMemoryPool::FXMemoryPool(unsigned blockSize, unsigned blockNum)
    : mMaxBlockNum(blockNum), mBlockSize(blockSize) {
  GE_ASSERT_MSG(mBlockSize && mMaxBlockNum, "mBlockSize && mMaxBlockNum", "GEBase/MemoryPool", __LINE__);
}

FXMemoryPool::~FXMemoryPool() {
  gf_free(mArena);
  mArena = nullptr;
}

// ---------------------------------------------------------------------------
// Simple pool

namespace {
// Makes room for the tag slot and at least one link, rounded up to pointer size. With 8-byte
// pointers, 20 becomes 28, then 32.
unsigned simpleBlockSize(unsigned blockSize) {
  constexpr unsigned slot = FXMemoryPool_Simple::kTagSlot;
  unsigned size = std::max<unsigned>(blockSize + slot, slot + (unsigned)sizeof(void*));
  return (size + (unsigned)sizeof(void*) - 1) / (unsigned)sizeof(void*) * (unsigned)sizeof(void*);
}
}  // namespace

// The extra block is a reserve that stays queued: asking for 10 builds 11, of which 10 can be out
// at once.
FXMemoryPool_Simple::FXMemoryPool_Simple(unsigned blockSize, unsigned blockNum)
    : FXMemoryPool(simpleBlockSize(blockSize), blockNum + 1) {
  // The base constructor sees the enlarged numbers, nonzero even for zero arguments, so the
  // originals are checked here.
  GE_ASSERT_MSG(blockSize && blockNum, "mBlockSize && mMaxBlockNum", "GEBase/MemoryPool", __LINE__);
  mArena = static_cast<unsigned char*>(gf_malloc((std::size_t)mMaxBlockNum * mBlockSize));
  if (!mArena) return;  // no arena: head and tail stay null, nothing is handed out
  unsigned char* prev = nullptr;
  for (unsigned i = 0; i < mMaxBlockNum; ++i) {
    unsigned char* data = mArena + (std::size_t)i * mBlockSize + kTagSlot;
    if (prev) setNext(prev, data);
    prev = data;
  }
  setNext(prev, nullptr);
  mHead = mArena + kTagSlot;
  mTail = prev;
}

// The link occupies the first bytes of a free block's data, so it is meaningful only until the
// owner writes there.
unsigned char* FXMemoryPool_Simple::next(unsigned char* data) const {
  unsigned char* link;
  std::memcpy(&link, data, sizeof link);
  return link;
}
void FXMemoryPool_Simple::setNext(unsigned char* data, unsigned char* link) {
  std::memcpy(data, &link, sizeof link);
}
std::uint32_t FXMemoryPool_Simple::tag(const unsigned char* data) const {
  std::uint32_t t;
  std::memcpy(&t, data - 4, 4);
  return t;
}
void FXMemoryPool_Simple::setTag(unsigned char* data, std::uint32_t value) {
  std::memcpy(data - 4, &value, 4);
}

void* FXMemoryPool_Simple::Malloc() {
  // Equal means only the reserve is left, or both are null without an arena. Holding it back gives
  // Free a tail to link behind.
  if (mHead == mTail) return nullptr;
  unsigned char* data = mHead;
  mHead = next(data);
  ++mUsed;
  setTag(data, kUsedTag);
  return data;
}

unsigned FXMemoryPool_Simple::freeCount() const {
  if (!mArena) return 0;
  return mMaxBlockNum - 1 - mUsed;
}

void FXMemoryPool_Simple::Free(void* ptr) {
  if (!ptr) return;
  unsigned char* p = static_cast<unsigned char*>(ptr);
  unsigned char* last = mArena + (std::size_t)mMaxBlockNum * mBlockSize - 1;
  // A pointer inside the arena that is not a block's data address is as
  // foreign as one outside it: its "tag" would be read from the middle of a
  // block, or from before the arena.
  bool inside = mArena && p >= mArena && p <= last;
  // With 32-byte blocks and an 8-byte slot, data sits at offsets 8, 40, 72; offset 16 is rejected.
  if (!inside || (std::size_t)(p - mArena) % mBlockSize != kTagSlot) {
    GE_TRACE(nullptr, "Invalid pointer address 0x%.8lx, MemoryPool bound 0x%.8lx - 0x%.8lx.\n",
             (unsigned long)(std::uintptr_t)p, (unsigned long)(std::uintptr_t)mArena,
             (unsigned long)(std::uintptr_t)last);
    return;
  }
  if (tag(p) != kUsedTag) {
    GE_TRACE(nullptr, "Free memory which is already in pool.\n");
    return;
  }
  // With the tag cleared, a repeated release stops at the check above.
  setTag(p, 0);
  --mUsed;
  // The freed block becomes the new reserve and the old one can be handed out.
  setNext(p, nullptr);
  setNext(mTail, p);
  mTail = p;
}

// ---------------------------------------------------------------------------
// List pool

FXMemoryPool_List::FXMemoryPool_List(unsigned blockSize, unsigned blockNum)
    : FXMemoryPool(blockSize, blockNum) {
  constexpr unsigned align = alignof(std::max_align_t);
  // Rounding keeps every data area at maximum alignment: with 16-byte alignment, 20 bytes take 32
  // plus the header.
  mStride = kHeaderSize + (blockSize + align - 1) / align * align;
  mArena = static_cast<unsigned char*>(gf_malloc((std::size_t)mMaxBlockNum * mStride));
  if (!mArena) return;
  Header* prev = nullptr;
  // Linking from the last block down leaves block 0 at the head, so a fresh pool hands out rising
  // addresses.
  for (unsigned i = mMaxBlockNum; i-- > 0;) {
    Header* h = reinterpret_cast<Header*>(mArena + (std::size_t)i * mStride);
    h->prev = nullptr;
    h->next = prev;
    prev = h;
  }
  mFreeHead = prev;
}

unsigned FXMemoryPool_List::freeCount() const {
  if (!mArena) return 0;
  return mMaxBlockNum - mUsedNum;
}

void* FXMemoryPool_List::Malloc() {
  if (!mFreeHead || mUsedNum >= mMaxBlockNum) return nullptr;
  Header* h = mFreeHead;
  mFreeHead = h->next;
  h->prev = mNewest;
  h->next = nullptr;
  if (mNewest) mNewest->next = h;
  mNewest = h;
  ++mUsedNum;
  return dataOf(h);
}

// The pointer must be a block of this pool that is in use, since its header is trusted for
// unlinking.
void FXMemoryPool_List::Free(void* p) {
  if (!p) return;
  Header* h = headerOf(p);
  if (h == mNewest) {
    mNewest = h->prev;
    if (mNewest) mNewest->next = nullptr;
  } else {
    if (h->prev) h->prev->next = h->next;
    if (h->next) h->next->prev = h->prev;
  }
  // h->prev is left as it was, so a walker standing on h can still step on.
  h->next = mFreeHead;
  // The next Malloc takes this block and overwrites its prev, so a walker must step on before
  // then.
  mFreeHead = h;
  --mUsedNum;
}
