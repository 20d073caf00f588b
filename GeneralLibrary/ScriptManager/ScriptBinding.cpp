#include "GeneralLibrary/ScriptManager/ScriptBinding.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptBudget.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <lauxlib.h>
#include <lualib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace scriptbox {

namespace {

const char* const kSource = "ScriptManager/ScriptBinding";

// The wrapper of a function with `kUp` upvalues of its own: they are kept
// at the same indices, so the function runs in the wrapper's frame (error
// levels, getfenv and argument errors name the script's call, not ours),
// followed by its row and the function itself (its C function, as a light
// userdata).
template <int kUp>
int bounded(lua_State* L) {
  const FunctionBound* row = static_cast<const FunctionBound*>(lua_touserdata(L, lua_upvalueindex(kUp + 1)));
  const lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(kUp + 2)));
  charge(L, row->price(L));
  return function(L);
}

const lua_CFunction kBounded[] = {bounded<0>, bounded<1>, bounded<2>};

// Puts the table of `library`'s functions at the top ("" the globals,
// "file" a file handle's methods); false, with nothing pushed, when there
// is none.
bool pushLibrary(lua_State* L, const char* library) {
  if (*library == '\0')
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  else if (std::strcmp(library, "file") == 0)
    luaL_getmetatable(L, LUA_FILEHANDLE);
  else
    lua_getfield(L, LUA_GLOBALSINDEX, library);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Pushes the function at `function` charged by `row`: a wrapper that keeps
// its upvalues (at most two) and its environment. False, with nothing
// pushed, for a function of more upvalues.
bool pushBounded(lua_State* L, int function, const FunctionBound* row) {
  int upvalues = 0;
  while (upvalues < 3 && lua_getupvalue(L, function, upvalues + 1)) ++upvalues;
  if (upvalues > 2) {
    lua_pop(L, upvalues);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<FunctionBound*>(row));
  lua_pushlightuserdata(L, reinterpret_cast<void*>(lua_tocfunction(L, function)));
  lua_pushcclosure(L, kBounded[upvalues], upvalues + 2);
  lua_getfenv(L, function);
  lua_setfenv(L, -2);
  return true;
}

// Whether `f` is the wrapper that charges a function by its row.
bool isWrapper(lua_CFunction f) { return f == kBounded[0] || f == kBounded[1] || f == kBounded[2]; }

// Whether the value at `index` is a function the table of bounds charges.
bool isBounded(lua_State* L, int index) { return isWrapper(lua_tocfunction(L, index)); }

// The names of the engine's rows a table's keys make: a prefix (a class's
// "Name.", or nothing for the globals) and the key, put together on the
// stack, the prefix's part of the row's key hashed once for the table.
class EngineName {
public:
  EngineName(std::string_view head, std::string_view dot) : head(head), dot(dot) {
    fits = head.size() + dot.size() < kRowNameRoom;
    if (fits) {
      std::memcpy(text, head.data(), head.size());
      std::memcpy(text + head.size(), dot.data(), dot.size());
    }
    size = head.size() + dot.size();
    key = rowKeyOn(rowKeyOn(kEngine, head), dot);
  }
  // The row of the prefix followed by `name`.
  const FunctionBound* rowOf(std::string_view name) {
    if (!fits || size + name.size() >= kRowNameRoom) return nullptr;
    std::memcpy(text + size, name.data(), name.size());
    return pricedRow(rowKeyOn(key, name), "engine", std::string_view(text, size + name.size()));
  }
  // Said when a function of the table has no row.
  void traceUnbound(std::string_view name) const {
    GE_TRACE(kSource, "the engine's function %.*s%.*s%.*s has no bound: scripts do not get it", int(head.size()),
             head.data(), int(dot.size()), dot.data(), int(name.size()), name.data());
  }

private:
  static constexpr std::uint64_t kEngine = rowKeyOfLibrary("engine");
  std::string_view head, dot;
  char text[kRowNameRoom];
  std::size_t size;
  std::uint64_t key;
  bool fits;
};

// The engine's functions of the table at `table` charged by their rows,
// named by `own` and their key; one with no row is taken away, said once.
// A key of a class's own handlers ("__index" and the like, shared by every
// class) is named by `shared` (when given) and the key. Returns how many it
// bound or took away.
int bindEngineTable(lua_State* L, int table, EngineName& own, EngineName* shared) {
  int changed = 0;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    // (null for a value that is no C function)
    const lua_CFunction f = lua_tocfunction(L, -1);
    if (!f || isWrapper(f) || lua_type(L, -2) != LUA_TSTRING) {
      lua_pop(L, 1);
      continue;
    }
    const int function = lua_gettop(L);
    std::size_t size = 0;
    const char* key = lua_tolstring(L, -2, &size);
    EngineName& names = shared && std::strncmp(key, "__", 2) == 0 ? *shared : own;
    const std::string_view name(key, size);
    const FunctionBound* row = names.rowOf(name);
    lua_pushvalue(L, function - 1);
    if (!row || !pushBounded(L, function, row)) {
      names.traceUnbound(name);
      lua_pushnil(L);
    }
    lua_rawset(L, table);
    lua_pop(L, 1);
    ++changed;
  }
  return changed;
}

// A class's "__name" (in the table at `table`), else `otherwise`'s string;
// the string found is left at the top, so that it stays while it is used.
std::string_view className(lua_State* L, int table, int otherwise) {
  lua_pushliteral(L, "__name");
  lua_rawget(L, table);
  std::size_t size = 0;
  const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &size) : nullptr;
  if (!name) {
    lua_pop(L, 1);
    lua_pushvalue(L, otherwise);
    name = lua_tolstring(L, -1, &size);
  }
  return std::string_view(name, size);
}

}  // namespace

namespace detail {

void openLib(lua_State* L, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void overLibraryFunction(lua_State* L, const char* name, lua_CFunction f) {
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, f, 1);
  lua_setfield(L, -2, name);
}

void keepOnly(lua_State* L, const char* name, std::initializer_list<const char*> keep) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  lua_newtable(L);
  for (const char* field : keep) {
    lua_getfield(L, -2, field);
    lua_setfield(L, -2, field);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, name);
  lua_pop(L, 1);
}

// One pass over the library's table, each function replaced in place.
void bindBounds(lua_State* L, const char* library) {
  if (!pushLibrary(L, library)) return;
  const int table = lua_gettop(L);
  const std::uint64_t ofLibrary = rowKeyOfLibrary(library);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    std::size_t size = 0;
    const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &size) : nullptr;
    if (!name || !lua_iscfunction(L, -1) || std::strncmp(name, "__", 2) == 0) {
      lua_pop(L, 1);
      continue;
    }
    const int function = lua_gettop(L);
    const std::string_view key(name, size);
    const FunctionBound* row = pricedRow(rowKeyOn(ofLibrary, key), library, key);
    lua_pushvalue(L, function - 1);
    // Clearing a field the traversal has reached is allowed.
    if (!row || !pushBounded(L, function, row)) lua_pushnil(L);
    lua_settable(L, table);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace detail

int bindEngineBounds(lua_State* L) {
  const int top = lua_gettop(L);
  lua_checkstack(L, 16);
  EngineName globals("", "");
  int changed = bindEngineTable(L, LUA_GLOBALSINDEX, globals, nullptr);
  EngineName classHandlers("class", "."), metaHandlers("class metatable", ".");
  // What the globals hold: a class table (named by its "__name") with its
  // methods and handlers, and its own metatable; an engine object's class
  // table through its metatable.
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    const int value = lua_gettop(L);
    if (lua_type(L, -2) == LUA_TSTRING && (lua_istable(L, value) || lua_isuserdata(L, value))) {
      if (lua_istable(L, value)) {
        EngineName methods(className(L, value, value - 1), ".");
        changed += bindEngineTable(L, value, methods, &classHandlers);
        if (lua_getmetatable(L, value)) changed += bindEngineTable(L, lua_gettop(L), methods, &metaHandlers);
      } else if (lua_getmetatable(L, value)) {
        const int meta = lua_gettop(L);
        lua_pushliteral(L, "__name");
        lua_rawget(L, meta);
        if (lua_type(L, -1) == LUA_TSTRING) {
          std::size_t size = 0;
          const char* name = lua_tolstring(L, -1, &size);
          EngineName methods(std::string_view(name, size), ".");
          changed += bindEngineTable(L, meta, methods, &classHandlers);
        }
      }
    }
    lua_settop(L, value - 1);
  }
  lua_settop(L, top);
  // The metatables of the values the engine makes itself (8-byte integers)
  // take their class's handlers as charged now.
  if (changed) lua_tinker::refresh_object_metas(L);
  return changed;
}

namespace {
// Pushes `f` with the `upvalues` values at the top as its upvalues, charged
// by the row of `names` and `name`; the plain closure with no row.
void pushCharged(lua_State* L, EngineName& names, const char* name, lua_CFunction f, int upvalues) {
  const FunctionBound* row = upvalues <= 2 ? names.rowOf(name) : nullptr;
  if (!row) {
    lua_pushcclosure(L, f, upvalues);
    return;
  }
  lua_pushlightuserdata(L, const_cast<FunctionBound*>(row));
  lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
  lua_pushcclosure(L, kBounded[upvalues], upvalues + 2);
}
}  // namespace

void pushEngineFunction(lua_State* L, const char* className, const char* name, lua_CFunction f, int upvalues) {
  const bool handler = className && std::strncmp(name, "__", 2) == 0;
  EngineName names(handler ? "class" : className ? className : "", className ? "." : "");
  pushCharged(L, names, name, f, upvalues);
}

void pushEngineHandler(lua_State* L, const char* table, const char* name, lua_CFunction f) {
  EngineName names(table, ".");
  pushCharged(L, names, name, f, 0);
}

const FunctionBound* boundOf(lua_State* L, int index) {
  if (!isBounded(L, index)) return nullptr;
  const lua_CFunction f = lua_tocfunction(L, index);
  const int own = int(std::find(std::begin(kBounded), std::end(kBounded), f) - std::begin(kBounded));
  if (!lua_getupvalue(L, index, own + 1)) return nullptr;
  const FunctionBound* row = static_cast<const FunctionBound*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return row;
}

}  // namespace scriptbox
