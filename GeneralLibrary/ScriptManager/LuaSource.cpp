#include "GeneralLibrary/ScriptManager/LuaSource.h"

#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"

#include <lauxlib.h>

#include <vector>

namespace luasource {

namespace {

const char* const kSource = "ScriptManager/LuaSource";

// Lua's own name for a chunk: "@file" is a file, "=text" as given, else source.
const char* shownName(const char* chunkName) {
  return chunkName && (*chunkName == '@' || *chunkName == '=') ? chunkName + 1 : chunkName ? chunkName : "?";
}

int globalLoadfile(lua_State* L) {
  const char* fileName = luaL_checkstring(L, 1);
  if (loadFile(L, fileName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int globalDofile(lua_State* L) {
  const char* fileName = luaL_checkstring(L, 1);
  const int base = lua_gettop(L);
  if (loadFile(L, fileName) != 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

}  // namespace

int loadBuffer(lua_State* L, const char* data, std::size_t size, const char* chunkName) {
  if (size > 0 && data[0] == LUA_SIGNATURE[0]) {
    GE_TRACE(kSource, "script %.200s refused: a precompiled chunk, not source text", shownName(chunkName));
    lua_pushfstring(L, "%s: precompiled chunk refused (scripts are source text)", shownName(chunkName));
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbuffer(L, data, size, chunkName);
}

int loadFile(lua_State* L, const char* fileName) {
  std::vector<unsigned char> bytes;
  if (!fileName || !readWholeFile(fileName, bytes, kMaxScriptBytes)) {
    lua_pushfstring(L, "cannot open %s (missing, unreadable or larger than %d bytes)", fileName ? fileName : "?",
                    (int)kMaxScriptBytes);
    return LUA_ERRFILE;
  }
  std::size_t from = 0;
  if (!bytes.empty() && bytes[0] == '#') {  // a first "#!" line; its line end keeps the line numbers
    while (from < bytes.size() && bytes[from] != '\n') ++from;
  }
  const char* text = reinterpret_cast<const char*>(bytes.data()) + from;
  std::size_t size = bytes.size() - from;
  if (from > 0 && size > 1 && text[1] == LUA_SIGNATURE[0]) {  // still a precompiled chunk
    ++text;
    --size;
  }
  lua_pushfstring(L, "@%s", fileName);
  const int status = loadBuffer(L, text, size, lua_tostring(L, -1));
  lua_remove(L, -2);  // the chunk name
  return status;
}

void restrictFileLoaders(lua_State* L) {
  lua_pushcfunction(L, globalLoadfile);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
  lua_pushcfunction(L, globalDofile);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
}

}  // namespace luasource
