#pragma once
// The badge functions scripts call by name ("CheckBadge", "CompleteBadge",
// "IsBadgeCompleted", "IsBadgeUnlocked", "UnlockBadge", the completion count
// and the "Set/GetBadgeContent*Value" functions), on the title's achievement
// record. Scripted achievements run on the script-coroutine state and page
// scripts on the general one: both get them here. They are the book engine's
// badge globals (WqEngine::RegisterBadgeFunctions).
struct lua_State;

void RegisterBadgeScriptFunctions(lua_State* L);
