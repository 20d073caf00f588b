#pragma once
// Loading the title's scripts. Content scripts are source text: Lua would
// also run a precompiled chunk, whose loader trusts every length inside it,
// so these loaders refuse one, naming the file in a trace.
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"

#include <lua.h>

#include <cstddef>

namespace luasource {

using scriptbox::kMaxScriptBytes;

// As luaL_loadbuffer, for source text only: a chunk that starts with Lua's
// binary signature is refused with LUA_ERRSYNTAX.
int loadBuffer(lua_State* L, const char* data, std::size_t size, const char* chunkName);

// As luaL_loadfile: the chunk is named "@fileName", a first line starting
// with '#' is skipped (its line end kept), a file that cannot be read gives
// LUA_ERRFILE. The function or the error message is left on the stack.
int loadFile(lua_State* L, const char* fileName);

// The source `bytes` of a file as loadFile compiles them: a first line
// starting with '#' skipped (its line end kept), a precompiled chunk
// refused. The function or the error message is left on the stack.
int loadChunk(lua_State* L, const unsigned char* bytes, std::size_t size, const char* chunkName);

// Replaces the base library's loaders of a state: "loadfile" and "dofile"
// read files beneath the title folder (scriptbox::loadScriptFile), "loadstring" and
// "load" refuse a precompiled chunk.
void restrictFileLoaders(lua_State* L);

}  // namespace luasource
