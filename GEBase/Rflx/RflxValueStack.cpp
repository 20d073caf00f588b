/*
 * Runs a bounded value stack over a vector whose back is the top. A push checks the capacity
 * first, while both pops accept an empty stack.
 */
#include "GEBase/Rflx/RflxValueStack.h"

namespace rflx {
namespace DValueStack {

DVStack GValueStack(0);

DVStack* create(unsigned capacity) { return new DVStack(capacity); }

void destroy(DVStack* stack) {
  // The global stack has static storage, so deleting it would be invalid.
  if (!stack || stack == &GValueStack) return;
  delete stack;
}

DVStack& getGlobal() { return GValueStack; }
unsigned maxSize(const DVStack& stack) { return stack.maxSize; }
unsigned size(const DVStack& stack) { return static_cast<unsigned>(stack.stack.size()); }

void push(DVStack& stack, const ValueData& value) {
  RFLX_ASSERT_MSG(stack.stack.size() < stack.maxSize, "DVStack is overflow!");
  stack.stack.push_back(value);
}

void pop(DVStack& stack) {
  if (!stack.stack.empty()) stack.stack.pop_back();
}

ValueData popData(DVStack& stack) {
  if (stack.stack.empty()) return ValueData();
  ValueData top;
  // Swapping takes the top's payload without duplicating it; the slot is then dropped with what
  // the empty value held.
  top.swap(stack.stack.back());
  stack.stack.pop_back();
  return top;
}

const ValueData& getAt(const DVStack& stack, int index) {
  int n = static_cast<int>(stack.stack.size());
  // There is no bottom value to name on an empty stack.
  RFLX_ASSERT_MSG(n > 0, "stack.stack.size() > 0");
  if (index >= 0) {
    RFLX_ASSERT_MSG(index <= n, "index <= (int)stack.stack.size()");
    // With three values, 1 gives slot 0 and 3 gives slot 2.
    return stack.stack[index == 0 ? 0 : index - 1];
  }
  RFLX_ASSERT_MSG(-index <= n, "-index <= (int)stack.stack.size()");
  // With three values, -1 gives slot 2 and -3 slot 0. A later push may reallocate the vector and
  // invalidate the reference.
  return stack.stack[n + index];
}

ValueData& getAt(DVStack& stack, int index) {
  return const_cast<ValueData&>(getAt(static_cast<const DVStack&>(stack), index));
}

}  // namespace DValueStack
}  // namespace rflx
