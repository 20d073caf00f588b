#pragma once
// A fixed ring keeping the last Size values pushed; a push onto a full ring
// overwrites the oldest value. Iteration goes from the oldest to the newest.
// No heap use. Misuse is a fatal assertion.
#include "GEBase/Assert.h"

#include <cstdint>

template <class T, unsigned Size>
class RingBuffer {
  static_assert(Size > 0, "a ring needs at least one slot");

public:
  static constexpr unsigned BufferSize = Size;

  class iterator {
  public:
    iterator(const RingBuffer* owner, std::int32_t cursor, unsigned visited)
        : owner(owner), cursor(cursor), visited(visited) {}
    const T& operator*() const { return owner->mSlots[cursor]; }
    const T* operator->() const { return &owner->mSlots[cursor]; }
    iterator& operator++() {
      GE_ASSERT_MSG(cursor >= 0 && visited < owner->mCount,
                    "cursor < owner->mCount && \"RingBuffer::iterator: out of range!\"",
                    "GEBase/RingBuffer", __LINE__);
      ++visited;
      cursor = visited == owner->mCount ? -1 : (std::int32_t)((cursor + 1) % Size);
      return *this;
    }
    bool operator==(const iterator& o) const { return owner == o.owner && cursor == o.cursor; }
    bool operator!=(const iterator& o) const { return !(*this == o); }

  private:
    const RingBuffer* owner;
    std::int32_t cursor;  // slot index, or -1 past the newest value
    unsigned visited;     // values stepped over so far
  };

  void push(const T& value) {
    if (mCount < Size) ++mCount;
    mSlots[mWritePos] = value;
    mWritePos = (mWritePos + 1) % Size;
  }

  // Removes the newest value.
  void pop() {
    GE_ASSERT_MSG(mCount > 0, "mCount > 0 && \"RingBuffer is empty!\"", "GEBase/RingBuffer",
                  __LINE__);
    mWritePos = _getLastPos();
    --mCount;
  }

  // Pops newest values, or pushes default values, until newSize are held.
  void resize(unsigned newSize) {
    GE_ASSERT_MSG(newSize <= BufferSize, "newSize <= BufferSize && \"RingBuffer: resize failed!\"",
                  "GEBase/RingBuffer", __LINE__);
    while (mCount > newSize) pop();
    while (mCount < newSize) push(T());
  }

  unsigned _getLastPos() const {
    GE_ASSERT_MSG(mCount > 0, "mCount > 0", "GEBase/RingBuffer", __LINE__);
    return mWritePos == 0 ? Size - 1 : mWritePos - 1;
  }

  unsigned size() const { return mCount; }
  bool empty() const { return mCount == 0; }
  bool full() const { return mCount == Size; }
  const T& newest() const { return mSlots[_getLastPos()]; }

  iterator begin() const {
    if (mCount == 0) return end();
    return iterator(this, (std::int32_t)((mWritePos + Size - mCount) % Size), 0);
  }
  iterator end() const { return iterator(this, -1, mCount); }

private:
  unsigned mWritePos = 0;
  unsigned mCount = 0;
  T mSlots[Size]{};
};
