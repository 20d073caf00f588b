#include "GeneralLibrary/ScriptManager/ScriptHookCount.h"

#include <cstddef>
#include <cstring>

namespace scriptbox::detail {

namespace {

// The head of Lua 5.1's thread record, up to its hook.
struct ThreadHead {
  void* next;  // the collector's header
  unsigned char type, marked;
  unsigned char status;
  void* top;
  void* base;
  void* global;
  void* callInfo;
  const void* savedPc;
  void* stackLast;
  void* stack;
  void* endCallInfo;
  void* baseCallInfo;
  int stackSize;
  int callInfoSize;
  unsigned short cCalls, baseCCalls;
  unsigned char hookMask;
  unsigned char allowHook;
  int baseHookCount;  // the period
  int hookCount;      // left until the hook runs: counted down before each instruction
  lua_Hook hook;
};

template <class T>
T field(lua_State* L, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(L) + offset, sizeof value);
  return value;
}

}  // namespace

bool hookCountReadable(lua_State* L) {
  const int period = lua_gethookcount(L);
  const int left = field<int>(L, offsetof(ThreadHead, hookCount));
  return lua_gethook(L) != nullptr && field<lua_Hook>(L, offsetof(ThreadHead, hook)) == lua_gethook(L) &&
         field<unsigned char>(L, offsetof(ThreadHead, hookMask)) == lua_gethookmask(L) &&
         field<int>(L, offsetof(ThreadHead, baseHookCount)) == period && left > 0 && left <= period;
}

int ranSinceHook(lua_State* L) {
  return field<int>(L, offsetof(ThreadHead, baseHookCount)) - field<int>(L, offsetof(ThreadHead, hookCount));
}

}  // namespace scriptbox::detail
