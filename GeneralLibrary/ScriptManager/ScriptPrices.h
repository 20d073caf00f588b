#pragma once
// The prices of the table of bounds (ScriptBounds.cpp): what each function
// a script can reach costs, in instructions of the budget, from its
// arguments, before it runs. A cost past what is left of the budget ends
// the call (named and traced) without running the function. Each is called
// by the binding's wrapper (ScriptBinding.cpp) with the function's
// arguments on the stack, and leaves the stack as it found it (unpackCost
// may raise the library's own error instead).
#include <lua.h>

namespace scriptbox::prices {

long argumentBytes(lua_State* L);
long badgeCheck(lua_State* L);
long badgeValue(lua_State* L);
long byteCost(lua_State* L);
long collectCost(lua_State* L);
long concatCost(lua_State* L);
long dateCost(lua_State* L);
long engineCall(lua_State* L);
long engineField(lua_State* L);
long engineMake(lua_State* L);
long engineMedia(lua_State* L);
long enginePause(lua_State* L);
long engineState(lua_State* L);
long engineText(lua_State* L);
long firstScanned(lua_State* L);
long formatCost(lua_State* L);
long insertCost(lua_State* L);
long once(lua_State* L);
long oneSystemCall(lua_State* L);
long openCost(lua_State* L);
long perArgument(lua_State* L);
long pictureDraw(lua_State* L);
long pictureInit(lua_State* L);
long pictureSave(lua_State* L);
long printCost(lua_State* L);
long queued(lua_State* L);
long readCost(lua_State* L);
long removeCost(lua_State* L);
long selectCost(lua_State* L);
long sortCost(lua_State* L);
long traceCost(lua_State* L);
long unpackCost(lua_State* L);
long videoStart(lua_State* L);
long widgetInstall(lua_State* L);

}  // namespace scriptbox::prices
