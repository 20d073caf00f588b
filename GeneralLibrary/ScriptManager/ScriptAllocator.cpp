#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"

#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptClock.h"

#include <cstdlib>

namespace scriptbox::detail {

namespace {

// The head of each block: the script it was made for (an index of
// Limits::ownerNames).
struct alignas(16) BlockHead {
  std::uint32_t owner;
};

// A memory stop: the script whose calls made the most of what the state
// holds is the culprit. When that is not the present call's, the trace
// names it, and where the present call asked for more.
void nameMemoryCulprit(Limits* l, lua_State* L) {
  nameCulprit(l, L);
  std::uint32_t most = 0;
  for (std::uint32_t i = 1; i < l->ownerBytes.size(); ++i)
    if (l->ownerBytes[i] > l->ownerBytes[most] || most == 0) most = i;
  if (most == 0 || most == l->owner || l->ownerBytes[most] <= l->ownerBytes[l->owner]) return;
  const std::string asked = l->where.empty() ? std::string("a script") : l->where;
  l->culprit = l->ownerNames[most];
  l->where = l->culprit + " (its calls hold " + std::to_string(l->ownerBytes[most]) + " bytes; " + asked +
             " asked for more)";
}

// The largest growth given once a limit has stopped the call: room for its
// error message, not for work.
constexpr std::size_t kBlockAfterStop = 1024;

}  // namespace

// The owner of the blocks made for the script `file`.
std::uint32_t ownerOf(Limits* l, const char* file) {
  if (l->ownerNames[l->owner] == file) return l->owner;
  const auto found = l->ownerIds.find(file);
  if (found != l->ownerIds.end()) return found->second;
  if (l->ownerNames.size() >= kMostOwners) return std::uint32_t(kMostOwners - 1);
  const std::uint32_t id = std::uint32_t(l->ownerNames.size());
  l->ownerNames.push_back(l->ownerNames.size() + 1 == kMostOwners ? "other scripts" : file);
  l->ownerBytes.push_back(0);
  l->ownerIds.emplace(file, id);
  return id;
}

void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  Limits* l = static_cast<Limits*>(ud);
  const std::size_t old = block ? oldSize : 0;
  BlockHead* head = block ? static_cast<BlockHead*>(block) - 1 : nullptr;
  if (newSize == 0) {
    if (head) l->ownerBytes[head->owner] -= old;
    if (l->depth > 0) {
      const double from = wallMilliseconds();
      std::free(head);
      l->inAllocator += wallMilliseconds() - from;
    } else {
      std::free(head);
    }
    l->bytes -= old;
    if (l->bytesHeld) *l->bytesHeld = l->bytes;
    if (block && block == l->stateBlock) delete l;  // lua_close is done with it
    return nullptr;
  }
  // Only growth while a script runs is refused: the engine's own pushes
  // between calls are not protected, and a refusal there would end the title.
  if (newSize > old && l->depth > 0 && l->bytes - old + newSize > kMemoryBound) {
    if (l->stop == Stop::None) {
      l->stop = Stop::Memory;
      // Named by the script whose calls made the memory grow.
      if (l->where.empty()) nameMemoryCulprit(l, l->running);
    }
    return nullptr;
  }
  // What a script makes in C (a long string repeated or joined, a table
  // grown, source text read) is work its instructions do not show: each
  // growth while a script runs is charged to its budget and looks at the
  // clock. Past either, the growth that found it is refused, which ends the
  // function in C that asked (Lua raises "not enough memory"), and the hook
  // ends the call at the thread's next instruction; after that only the
  // small blocks an error needs are given.
  // One reading of the wall clock serves the look at the time bound and
  // starts the allocator's own time.
  double from = l->depth > 0 ? wallMilliseconds() : 0;
  if (newSize > old && l->depth > 0) {
    l->left -= (long)((newSize - old) / kBytesPerInstruction);
    if (l->stop == Stop::None) {
      if (l->left <= 0)
        l->stop = Stop::Budget;
      else
        l->stop = pastTimeBound(l, from);
      if (l->stop != Stop::None) {
        if (l->where.empty()) nameCulprit(l, l->running);
        if (l->running) lua_sethook(l->running, countHook, LUA_MASKCOUNT, 1);
        return nullptr;
      }
    } else if (newSize - old > kBlockAfterStop) {
      return nullptr;
    }
  }
  void* p = std::realloc(head, sizeof(BlockHead) + newSize);
  if (l->depth > 0) l->inAllocator += wallMilliseconds() - from;
  if (!p) return nullptr;
  BlockHead* made = static_cast<BlockHead*>(p);
  if (head) l->ownerBytes[made->owner] -= old;  // realloc kept the head
  if (newSize > old) made->owner = l->owner;    // grown for the present call's script
  l->ownerBytes[made->owner] += newSize;
  void* given = made + 1;
  if (!l->stateBlock) l->stateBlock = given;
  l->bytes = l->bytes - old + newSize;
  if (l->bytes > l->peakBytes) l->peakBytes = l->bytes;
  if (l->bytesHeld) *l->bytesHeld = l->bytes;
  return given;
}

Limits* limitsOf(lua_State* L) {
  void* ud = nullptr;
  return lua_getallocf(L, &ud) == allocate ? static_cast<Limits*>(ud) : nullptr;
}

}  // namespace scriptbox::detail
