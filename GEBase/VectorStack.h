#pragma once
// A fixed stack of vectors whose top is the current value, pushed by copying
// the top or by loading a new value. The bottom entry can never be popped:
// the owner loads it once before use. Misuse is a fatal assertion.
#include "GEBase/Assert.h"

namespace tMath {

template <class TVector, int MaxStackDepth>
class tVectorStack {
  static_assert(MaxStackDepth > 0, "a stack needs at least one slot");

public:
  static constexpr int MaxDepth = MaxStackDepth;

  void pushLoad(const TVector& v) {
    GE_ASSERT_MSG(nextIndex < MaxDepth, "nextIndex < MaxDepth", "GEBase/VectorStack", __LINE__);
    topIndex = nextIndex;
    slots[topIndex] = v;
    ++nextIndex;
  }

  // Copies the top into a new top.
  void push() {
    GE_ASSERT_MSG(nextIndex < MaxDepth, "nextIndex < MaxDepth", "GEBase/VectorStack", __LINE__);
    GE_ASSERT_MSG(topIndex >= 0, "topIndex >= 0", "GEBase/VectorStack", __LINE__);
    slots[nextIndex] = slots[topIndex];
    topIndex = nextIndex;
    ++nextIndex;
  }

  void pop() {
    GE_ASSERT_MSG(topIndex > 0, "topIndex > 0", "GEBase/VectorStack", __LINE__);
    nextIndex = topIndex;
    --topIndex;
  }

  TVector& top() { return slots[topIndex]; }
  const TVector& top() const { return slots[topIndex]; }
  int depth() const { return nextIndex; }

private:
  TVector slots[MaxStackDepth]{};
  int topIndex = -1;
  int nextIndex = 0;
};

}  // namespace tMath
