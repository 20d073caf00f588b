#pragma once
// The allocator of a state made by newState: it counts the state's bytes
// and, while a script runs, refuses to grow past kMemoryBound (Lua raises
// "not enough memory", which ends the call; the state stays usable). What a
// script makes in C is charged to its budget by the bytes, and each growth
// looks at the clock. Each block carries, in a 16-byte head before it, the
// script it was made (or last grown) for, so that a memory stop names the
// script whose calls hold what the state holds, not the one that asked for
// a few bytes more.
#include "GeneralLibrary/ScriptManager/ScriptStateLimits.h"

namespace scriptbox::detail {

// Lua's allocator function; its user data is the state's Limits, which the
// free of the state's first block (lua_close's last) deletes.
void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
// The Limits of L's state, or null for a state not made by newState.
Limits* limitsOf(lua_State* L);
// The owner of the blocks made for the script `file`: at most kMostOwners
// (ScriptLimits.h) scripts are kept apart, the last standing for "other
// scripts".
std::uint32_t ownerOf(Limits* l, const char* file);

}  // namespace scriptbox::detail
