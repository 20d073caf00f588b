#pragma once
// Fixed-size block pools: one arena taken from the heap when the pool is built,
// blocks of one size handed out until it is used up, no growth and no heap call
// per block. Blocks come back as raw memory: owners construct and destroy their
// objects in place.
//
//  - FXMemoryPool_Simple: a free list used as a queue, with a tag word before
//    every block that catches foreign and double releases.
//  - FXMemoryPool_List / FXMPList<T>: blocks carry two links; blocks in use form
//    a doubly linked list from the newest back to the oldest, which owners walk.
#include "GEBase/Assert.h"

#include <cstddef>
#include <cstdint>

class FXMemoryPool {
public:
  FXMemoryPool(unsigned blockSize, unsigned blockNum);
  virtual ~FXMemoryPool();
  FXMemoryPool(const FXMemoryPool&) = delete;
  FXMemoryPool& operator=(const FXMemoryPool&) = delete;

  virtual void* Malloc() = 0;
  virtual void Free(void* p) = 0;

  unsigned maxBlockNum() const { return mMaxBlockNum; }
  unsigned blockSize() const { return mBlockSize; }
  // Blocks that can still be handed out.
  virtual unsigned freeCount() const = 0;
  bool isFull() const { return freeCount() == 0; }

protected:
  unsigned mMaxBlockNum;
  unsigned mBlockSize;
  unsigned mUsedNum = 0;  // kept by the list pools
  unsigned char* mArena = nullptr;
};

class FXMemoryPool_Simple : public FXMemoryPool {
public:
  static constexpr std::uint32_t kUsedTag = 0x414C4C43u;
  // The tag word sits in the last four bytes of a slot as wide as a pointer, so
  // every block's data area keeps pointer alignment on any host.
  static constexpr unsigned kTagSlot = sizeof(void*);

  FXMemoryPool_Simple(unsigned blockSize, unsigned blockNum);

  void* Malloc() override;
  void Free(void* p) override;
  unsigned freeCount() const override;
  unsigned usedCount() const { return mUsed; }

private:
  unsigned char* next(unsigned char* data) const;
  void setNext(unsigned char* data, unsigned char* link);
  std::uint32_t tag(const unsigned char* data) const;
  void setTag(unsigned char* data, std::uint32_t value);

  unsigned char* mHead = nullptr;  // data address of the next block handed out
  unsigned char* mTail = nullptr;  // data address of the reserve block
  unsigned mUsed = 0;
};

class FXMemoryPool_List : public FXMemoryPool {
public:
  struct Header {
    Header* prev;  // next older used block / unused while free
    Header* next;  // next newer used block / next free block
  };
  static constexpr unsigned kHeaderSize =
      (sizeof(Header) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
      alignof(std::max_align_t);

  FXMemoryPool_List(unsigned blockSize, unsigned blockNum);

  void* Malloc() override;
  void Free(void* p) override;
  unsigned freeCount() const override;
  unsigned usedCount() const { return mUsedNum; }

  // Walking the used blocks: start at the newest, step to older ones until
  // null. A walker may release the block it stands on and still step from it.
  void* newestUsed() const { return mNewest ? dataOf(mNewest) : nullptr; }
  static void* olderThan(void* data) {
    Header* h = headerOf(data)->prev;
    return h ? dataOf(h) : nullptr;
  }

protected:
  static Header* headerOf(void* data) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(data) - kHeaderSize);
  }
  static void* dataOf(Header* h) { return reinterpret_cast<unsigned char*>(h) + kHeaderSize; }

  Header* mNewest = nullptr;
  Header* mFreeHead = nullptr;
  unsigned mStride;
};

namespace fxmp_detail {
inline unsigned checkedCount(unsigned n) {
  GE_ASSERT_MSG(n != 0, "mMaxBlockNum", "GEBase/MemoryPool", __LINE__);
  return n;
}
}  // namespace fxmp_detail

// A list pool whose blocks hold one T each, built from the block count alone.
template <class T>
class FXMPList : public FXMemoryPool_List {
public:
  explicit FXMPList(unsigned blockNum)
      : FXMemoryPool_List(sizeof(T), fxmp_detail::checkedCount(blockNum)) {}

  T* Alloc() { return static_cast<T*>(Malloc()); }
  T* newest() const { return static_cast<T*>(newestUsed()); }
  static T* older(T* p) { return static_cast<T*>(olderThan(p)); }
};

// The pool that the next pooled allocation or release goes to: each site
// stores its pool here right before calling that pool's Malloc or Free.
struct FXMPObject {
  static FXMemoryPool* sCurrentPool;
};
