#pragma once
// The badge functions scripts call by name: "CompleteBadge", "IsBadgeCompleted",
// "IsBadgeUnlocked", "UnlockBadge" and the "Set/GetBadgeContent*Value"
// functions, on the title's achievement record. Scripted achievements run on
// the script-coroutine state and page scripts on the general one: both
// register them here.
struct lua_State;

void RegisterBadgeScriptFunctions(lua_State* L);
