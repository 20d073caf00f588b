#pragma once
// Binding functions to their rows of the table of bounds (ScriptBounds.h):
// each C function a script can reach is replaced by a wrapper that charges
// its price (charge, ScriptBudget.h) before it runs it; one with no row is
// taken away. The libraries are bound as they are opened (ScriptSandbox.h's
// open functions); the engine's functions as they are registered
// (pushEngineFunction, pushEngineHandler: lua_tinker's registrations and
// crim's). bindEngineBounds walks a state for any function left unbound
// (one with no row); the tests walk each state as the title sets it up to
// hold that there is none.
#include <lua.h>

#include <initializer_list>

#include "GeneralLibrary/ScriptManager/ScriptBounds.h"

namespace scriptbox {

// The engine's functions a script can reach in L, charged by their rows
// ("engine"): every C function of the globals, of the tables they hold (a
// class table's methods and handlers, named Class.Method, and its own
// metatable's) and of an engine object's class table. One with no row is
// taken away, traced. A function bound already is left as it is, so it may
// run again after more are registered. Returns how many it bound or took
// away: none in a state whose registrations bound their own.
int bindEngineBounds(lua_State* L);
// Pushes the engine's C function `f`, with the `upvalues` values at the top
// (popped) as its upvalues, as scripts get it: charged by its row, the
// method `name` of the class `className` (null: the global `name`; a
// class's handler, "__" and a name, is the row "class.__name"). With no
// row, or more than two upvalues, the plain closure, which bindEngineBounds
// takes away: the tests walk each state as the title sets it up and find
// none. For the registrations, so that a function is made once, bound.
void pushEngineFunction(lua_State* L, const char* className, const char* name, lua_CFunction f, int upvalues);
// The same for a handler the engine puts in its classes' tables (`table`
// "class": "__index", "__newindex", the 8-byte integers' own) or in a class
// table's own metatable ("class metatable": "__call", "__newindex").
void pushEngineHandler(lua_State* L, const char* table, const char* name, lua_CFunction f);
// The row that charges the function at `index`, or null when it is not
// charged by the table of bounds.
const FunctionBound* boundOf(lua_State* L, int index);

namespace detail {
// Opens a library of Lua's (its `open` function, with `name`).
void openLib(lua_State* L, lua_CFunction open, const char* name);
// Replaces the function `name` of the library's table at the top of the
// stack by `f`, which gets the library's own function as its one upvalue.
void overLibraryFunction(lua_State* L, const char* name, lua_CFunction f);
// Replaces the global table `name` by one holding only `keep` of its
// fields; what else the library had stays out of the scripts' reach.
void keepOnly(lua_State* L, const char* name, std::initializer_list<const char*> keep);
// Charges each function of `library` ("" the globals, "file" a file
// handle's methods, else a global table) by its row; a function it has with
// no row is taken away.
void bindBounds(lua_State* L, const char* library);
}  // namespace detail

}  // namespace scriptbox
