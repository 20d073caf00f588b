// The check of a shipped script against its source: both compiled by the
// title's own loader (luasource::loadChunk, the function every script file
// of the title goes through), and compared as the chunks Lua dumps (line
// information included).
#include "LuaBlank.h"

#include "GeneralLibrary/ScriptManager/LuaSource.h"

#include <lua.hpp>

#include <memory>

namespace luablank {
namespace {

// A script file compiled: its dumped chunk, or the message Lua refused it with.
struct Compiled {
  bool refused = false;
  std::string bytes;
};

int append(lua_State*, const void* bytes, size_t n, void* to) {
  static_cast<std::string*>(to)->append(static_cast<const char*>(bytes), n);
  return 0;
}

Compiled compile(const std::string& text, const std::string& chunkName) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  if (!L) return {true, "no memory for Lua"};
  Compiled out;
  if (luasource::loadChunk(L.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                           chunkName.c_str()) != 0) {
    out.refused = true;
    const char* message = lua_tostring(L.get(), -1);
    out.bytes = message ? message : "?";
  } else {
    lua_dump(L.get(), append, &out.bytes);
  }
  return out;
}

}  // namespace

std::string difference(const std::string& source, const std::string& shipped, const std::string& chunkName) {
  const Compiled from = compile(source, chunkName);
  const Compiled to = compile(shipped, chunkName);
  if (from.refused != to.refused) {
    return from.refused ? "it compiles, its source is refused (" + from.bytes + ")"
                        : "it is refused (" + to.bytes + "), its source compiles";
  }
  if (from.bytes == to.bytes) return "";
  if (from.refused) return "it is refused otherwise (" + to.bytes + ") than its source (" + from.bytes + ")";
  return "it compiles to another chunk than its source (its code or its line numbers differ)";
}

}  // namespace luablank
