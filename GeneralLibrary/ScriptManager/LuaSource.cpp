#include "GeneralLibrary/ScriptManager/LuaSource.h"

#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include <lauxlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace luasource {

namespace {

const char* const kSource = "ScriptManager/LuaSource";

// Lua's own name for a chunk: "@file" is a file, "=text" as given, else source.
const char* shownName(const char* chunkName) {
  return chunkName && (*chunkName == '@' || *chunkName == '=') ? chunkName + 1 : chunkName ? chunkName : "?";
}

// loadfile and dofile: the file a script names, read once through the door
// beneath the title folder (ScriptIo.cpp).
int globalLoadfile(lua_State* L) {
  if (scriptbox::loadScriptFile(L) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int globalDofile(lua_State* L) {
  const int base = lua_gettop(L);
  if (scriptbox::loadScriptFile(L) != 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

int globalLoadstring(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* chunkName = luaL_optstring(L, 2, text);
  if (loadBuffer(L, text, size, chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// load(reader [, name]): the blocks its reader returns, refused when the first one
// starts a precompiled chunk. Slot 3 keeps the present block.
struct BlockReader {
  const char* chunkName;
  bool first = true;
};

const char* readBlock(lua_State* L, void* data, std::size_t* size) {
  BlockReader* reader = static_cast<BlockReader*>(data);
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, 3);
  const char* block = lua_tolstring(L, 3, size);
  // Compiled as it is read: charged by its length first.
  scriptbox::charge(L, long(*size / scriptbox::kSourceBytesPerInstruction) + 1);
  if (reader->first && *size > 0) {
    reader->first = false;
    if (block[0] == LUA_SIGNATURE[0]) {
      GE_TRACE(kSource, "script %.200s refused: a precompiled chunk, not source text", shownName(reader->chunkName));
      luaL_error(L, "%s: precompiled chunk refused (scripts are source text)", shownName(reader->chunkName));
    }
  }
  return block;
}

int globalLoad(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  BlockReader reader{luaL_optstring(L, 2, "=(load)")};
  lua_settop(L, 3);
  if (lua_load(L, readBlock, &reader, reader.chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

}  // namespace

int loadBuffer(lua_State* L, const char* data, std::size_t size, const char* chunkName) {
  if (size > 0 && data[0] == LUA_SIGNATURE[0]) {
    GE_TRACE(kSource, "script %.200s refused: a precompiled chunk, not source text", shownName(chunkName));
    lua_pushfstring(L, "%s: precompiled chunk refused (scripts are source text)", shownName(chunkName));
    return LUA_ERRSYNTAX;
  }
  // Inside a call into a script (loadstring, loadfile, dofile), the
  // compiling is work of that call's: charged by the source's length first.
  // A file's source that spends the call's budget, or does not compile, is
  // named itself, not only the script that loaded it.
  const char* file = chunkName && chunkName[0] == '@' ? chunkName + 1 : nullptr;
  scriptbox::chargeSource(L, long(size / scriptbox::kSourceBytesPerInstruction) + 1, file);
  const int status = luaL_loadbuffer(L, data, size, chunkName);
  if (status == LUA_ERRSYNTAX && file) scriptbox::traceLoadFailure(L, file, lua_tostring(L, -1));
  return status;
}

int loadFile(lua_State* L, const char* fileName) {
  ReadBuffer bytes;
  if (!fileName || !readWholeFile(fileName, bytes, kMaxScriptBytes)) {
    lua_pushfstring(L, "cannot open %s (missing, unreadable or larger than %d bytes)", fileName ? fileName : "?",
                    (int)kMaxScriptBytes);
    return LUA_ERRFILE;
  }
  lua_pushfstring(L, "@%s", fileName);
  const int status = loadChunk(L, bytes.data(), bytes.size(), lua_tostring(L, -1));
  lua_remove(L, -2);  // the chunk name
  return status;
}

int loadChunk(lua_State* L, const unsigned char* bytes, std::size_t size, const char* chunkName) {
  std::size_t from = 0;
  if (size > 0 && bytes[0] == '#') {  // a first "#!" line; its line end keeps the line numbers
    while (from < size && bytes[from] != '\n') ++from;
  }
  const char* text = reinterpret_cast<const char*>(bytes) + from;
  std::size_t rest = size - from;
  if (from > 0 && rest > 1 && text[1] == LUA_SIGNATURE[0]) {  // still a precompiled chunk
    ++text;
    --rest;
  }
  return loadBuffer(L, text, rest, chunkName);
}

void restrictFileLoaders(lua_State* L) {
  const luaL_Reg loaders[] = {
      {"loadfile", globalLoadfile}, {"dofile", globalDofile}, {"loadstring", globalLoadstring}, {"load", globalLoad}};
  for (const luaL_Reg& r : loaders) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, LUA_GLOBALSINDEX, r.name);
  }
}

}  // namespace luasource
