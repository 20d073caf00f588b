#include "GeneralLibrary/ScriptManager/ScriptStringLib.h"

#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptBinding.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"
#include "GeneralLibrary/ScriptManager/ScriptPattern.h"

#include <lauxlib.h>
#include <lualib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace scriptbox {

namespace {

// The matching functions: our matcher counts its steps against the budget;
// the pattern's length bounds how deep it recurses (once per item). A plain
// search ("find" with its fourth argument true, or a pattern with no special
// byte) does not recurse: its needle may be of any length.
template <lua_CFunction matcher, bool mayBePlain>
int patternFunction(lua_State* L) {
  std::size_t size = 0;
  if (lua_type(L, 2) != LUA_TSTRING || (lua_tolstring(L, 2, &size), size <= kMaxPatternBytes)) return matcher(L);
  const char* p = lua_tostring(L, 2);
  if (mayBePlain && (lua_toboolean(L, 4) || std::strpbrk(p, "^$*+?.([%-") == nullptr)) return matcher(L);
  return luaL_error(L, "a pattern of %d bytes (at most %d)", (int)std::min<std::size_t>(size, 1u << 30),
                    (int)kMaxPatternBytes);
}

// string.rep(s, n): n converted as the library converts it (a C int); the
// result made by doubling copies, so its work is its length.
int rep(lua_State* L) {
  std::size_t size = 0;
  const char* s = luaL_checklstring(L, 1, &size);
  const int copies = toCInt(luaL_checkinteger(L, 2));
  if (copies <= 0 || size == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (double(copies) * double(size) > double(kMemoryBound))
    return luaL_error(L, "string.rep: more than %d bytes", (int)kMemoryBound);
  std::string result(s, size);
  const std::size_t total = size * std::size_t(copies);
  result.reserve(total);
  while (result.size() < total) result.append(result, 0, std::min(result.size(), total - result.size()));
  const std::size_t before = stateBytes(L);
  lua_pushlstring(L, result.data(), result.size());
  chargeResult(L, before);
  return 1;
}

// string.sub(s [, i [, j]]), as the library's, its result charged as rep's.
int sub(lua_State* L) {
  std::size_t size = 0;
  const char* s = luaL_checklstring(L, 1, &size);
  const auto relative = [size](lua_Integer at) -> long long {
    const long long n = (long long)(std::ptrdiff_t)at;
    const long long from = n < 0 ? n + (long long)size + 1 : n;
    return from >= 0 ? from : 0;
  };
  long long first = relative(luaL_checkinteger(L, 2));
  long long last = relative(luaL_optinteger(L, 3, -1));
  if (first < 1) first = 1;
  if (last > (long long)size) last = (long long)size;
  if (first > last) {
    lua_pushliteral(L, "");
    return 1;
  }
  const std::size_t before = stateBytes(L);
  lua_pushlstring(L, s + first - 1, std::size_t(last - first + 1));
  chargeResult(L, before);
  return 1;
}

void installStringFunctions(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  const luaL_Reg own[] = {{"find", patternFunction<scriptpattern::find, true>},
                          {"match", patternFunction<scriptpattern::match, false>},
                          {"gmatch", patternFunction<scriptpattern::gmatch, false>},
                          {"gsub", patternFunction<scriptpattern::gsub, false>},
                          {"rep", rep},
                          {"sub", sub}};
  for (const luaL_Reg& r : own) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
  lua_getfield(L, -1, "gfind");
  if (!lua_isnil(L, -1)) {  // the older name of gmatch
    lua_pushcfunction(L, (patternFunction<scriptpattern::gmatch, false>));
    lua_setfield(L, -3, "gfind");
  }
  lua_pop(L, 2);
}

}  // namespace

void openString(lua_State* L) {
  detail::openLib(L, luaopen_string, LUA_STRLIBNAME);
  installStringFunctions(L);
  detail::bindBounds(L, LUA_STRLIBNAME);
}

}  // namespace scriptbox
