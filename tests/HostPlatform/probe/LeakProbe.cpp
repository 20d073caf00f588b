// A program that loses one block of its own: with the runner's leak
// suppressions in use, its leak check must still fail it, naming the block.
#include <cstdlib>
#include <cstring>

namespace {
void* volatile gHeld = nullptr;

// The block is made here; its only pointer is dropped before the end.
__attribute__((noinline)) void leakOfOurs() {
  void* block = std::malloc(4242);
  if (block) std::memset(block, 0x5a, 4242);
  gHeld = block;
}
}  // namespace

int main() {
  leakOfOurs();
  gHeld = nullptr;
  return 0;
}
