#pragma once
// A bounded stack of ValueData with a capacity fixed at creation, addressed
// from the bottom (1 upwards; 0 also names the bottom) or the top (-1 down).
#include "GEBase/Rflx/RflxValueData.h"

#include <vector>

namespace rflx {

struct DVStack {
  unsigned maxSize = 0;
  std::vector<ValueData> stack;  // bottom first
  explicit DVStack(unsigned capacity) : maxSize(capacity) {}
  ~DVStack() { stack.clear(); }
};

namespace DValueStack {
extern DVStack GValueStack;  // capacity 0: accepts no value

DVStack* create(unsigned maxSize);
void destroy(DVStack* stack);
DVStack& getGlobal();
unsigned maxSize(const DVStack& stack);
unsigned size(const DVStack& stack);
void push(DVStack& stack, const ValueData& value);
void pop(DVStack& stack);
ValueData popData(DVStack& stack);
ValueData& getAt(DVStack& stack, int index);
const ValueData& getAt(const DVStack& stack, int index);
}  // namespace DValueStack

}  // namespace rflx
