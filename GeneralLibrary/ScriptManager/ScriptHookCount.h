#pragma once
// The instructions a thread has run since its count hook last ran or was
// set. Lua 5.1 keeps, in each thread's record, the instructions left until
// its count hook runs next, and no function of its interface answers it;
// this reads it from the head of the record as Lua 5.1 lays it out, once
// that layout has been found to hold (the hook, its mask and its period
// where the interface says they are).
#include <lua.h>

namespace scriptbox::detail {

// Whether the record of L, a thread whose count hook has just been set, is
// laid out as read here (set it with a period no other field is likely to
// hold).
bool hookCountReadable(lua_State* L);
// The instructions L has run since its count hook last ran or was set:
// from 0 to its period less one. Only for a thread of a state for which
// hookCountReadable held.
int ranSinceHook(lua_State* L);

}  // namespace scriptbox::detail
