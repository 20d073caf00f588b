#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include "GEBase/Trace.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

namespace lua_tinker {

namespace {

const char* const kSource = "ScriptManager/lua_tinker";
const char* const kNoClass = "no class at first argument. (forgot ':' expression ?)";
// Registry key of the metatable that marks data-member holders.
const char* const kVarMarker = "lua_tinker.mem_var";

void report(unsigned line, const char* format, const char* text) {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(kSource, line, false, false, false, format, text);
}

int abs_index(lua_State* L, int index) {
  return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

}  // namespace

// ---- errors -----------------------------------------------------------------

const char* error_text(lua_State* L, int index) {
  const char* text = lua_tostring(L, index);
  return text ? text : "(error object is not a string)";
}

void print_error(lua_State* L, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  get_global(L, "_ALERT");
  if (lua_isfunction(L, -1)) {
    // A script's own handler: one that fails is said here, not passed up.
    lua_pushstring(L, text);
    if (scriptbox::pcall(L, 1, 0, 0) != 0) {
      if (!scriptbox::stoppedByLimit(L)) report(258, "_ALERT failed: %s\n", error_text(L, -1));
      lua_pop(L, 1);
    }
  } else {
    report(258, "%s\n", text);
    lua_pop(L, 1);
  }
}

void walk_call_stack(lua_State* L, int level, line_sink sink) {
  lua_Debug ar;
  char line[1024];
  for (; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "nSlu", &ar);
    if (level == 0) sink(L, "\t<call stack>");
    const char* prefix = level == 0 ? "->\t" : "\t";
    if (ar.name)
      std::snprintf(line, sizeof(line), "%s%s() : line %d [%s : line %d]", prefix, ar.name, ar.currentline,
                    ar.source, ar.linedefined);
    else
      std::snprintf(line, sizeof(line), "%sunknown : line %d [%s : line %d]", prefix, ar.currentline,
                    ar.source, ar.linedefined);
    sink(L, line);
  }
}

void call_stack(lua_State* L, int level) {
  walk_call_stack(L, level, [](lua_State* s, const char* line) { print_error(s, "%s", line); });
}

int on_error(lua_State* L) {
  if (scriptbox::stoppedByLimit(L)) return 0;  // traced once, by the sandbox
  print_error(L, "%s", error_text(L, -1));
  call_stack(L, 0);
  return 0;
}

std::string script_position(lua_State* L) {
  lua_Debug ar;
  for (int level = 0; L && lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.what[0] == 'C') continue;
    std::string where = ar.short_src;
    if (ar.currentline > 0) where += ":" + std::to_string(ar.currentline);
    return where;
  }
  return std::string();
}

std::string script_call(lua_State* L) {
  lua_Debug ar;
  std::string call;
  for (int level = 0; L && lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sn", &ar)) continue;
    if (ar.what[0] != 'C') return call;  // the frame below is the script's own call
    call = ar.name ? ar.name : "";
  }
  return std::string();
}

void enum_stack(lua_State* L) {
  int top = lua_gettop(L);
  print_error(L, "Type:%d", top);
  for (int i = 1; i <= top; ++i) {
    int type = lua_type(L, i);
    const char* name = lua_typename(L, type);
    switch (type) {
      case LUA_TBOOLEAN: print_error(L, "\t%s\t%s", name, lua_toboolean(L, i) ? "true" : "false"); break;
      case LUA_TNUMBER: print_error(L, "\t%s\t%f", name, lua_tonumber(L, i)); break;
      case LUA_TSTRING: print_error(L, "\t%s\t%s", name, lua_tostring(L, i)); break;
      case LUA_TFUNCTION: print_error(L, "\t%s()\t0x%08" PRIxPTR, name, (std::uintptr_t)lua_topointer(L, i)); break;
      case LUA_TTABLE:
      case LUA_TUSERDATA:
      case LUA_TLIGHTUSERDATA: print_error(L, "\t%s\t0x%08" PRIxPTR, name, (std::uintptr_t)lua_topointer(L, i)); break;
      default: print_error(L, "\t%s", name); break;
    }
  }
}

// ---- running chunks -----------------------------------------------------------

namespace {
template <typename Load>
void run_chunk(lua_State* L, Load load) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, on_error);
  int handler = lua_gettop(L);
  if (load() != 0) {
    print_error(L, "%s", error_text(L, -1));
  } else {
    scriptbox::pcall(L, 0, 0, handler);
  }
  lua_settop(L, top);
}
}  // namespace

void dofile(lua_State* L, const char* fileName) {
  run_chunk(L, [&] { return luasource::loadFile(L, fileName); });
}

void dostring(lua_State* L, const char* text) {
  dobuffer(L, text, static_cast<unsigned>(std::strlen(text)));
}

void dobuffer(lua_State* L, const char* buffer, unsigned int length) {
  run_chunk(L, [&] { return luasource::loadBuffer(L, buffer, length, "lua_tinker::dobuffer()"); });
}

template <>
void call<void>(lua_State* L, const char* name) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, on_error);
  int handler = lua_gettop(L);
  get_global(L, name);
  if (lua_isfunction(L, -1)) {
    scriptbox::pcall(L, 0, 1, handler);
  } else {
    print_error(L, "lua_tinker::call() attempt to call global `%s' (not a function)", name);
  }
  lua_settop(L, top);
}

// ---- script calls -------------------------------------------------------------

namespace {

// The look-up of a table's method: the table by global name or by registry
// reference, then its field, with the table's metamethods. A script's
// metamethod may run there, so the look-up is a protected call under the
// sandbox's limits.
struct MethodLookup {
  const char* table;
  int ref;
  const char* method;
  enum { Found, NoTable, NoFunction } outcome;
};

int look_up_method(lua_State* L) {
  MethodLookup* q = static_cast<MethodLookup*>(lua_touserdata(L, 1));
  if (q->table)
    lua_getfield(L, LUA_GLOBALSINDEX, q->table);
  else
    lua_rawgeti(L, LUA_REGISTRYINDEX, q->ref);
  if (!lua_istable(L, -1)) {
    q->outcome = MethodLookup::NoTable;
    return 0;
  }
  lua_pushstring(L, q->method);
  lua_gettable(L, -2);
  q->outcome = lua_isfunction(L, -1) ? MethodLookup::Found : MethodLookup::NoFunction;
  return 1;
}

// Pushes the method found, or traces why there is none and leaves the stack
// as it was. `lines`: the missing table's, the missing method's and a
// failed look-up's trace lines.
bool push_method(lua_State* L, MethodLookup q, const unsigned (&lines)[3]) {
  const int top = lua_gettop(L);
  if (scriptbox::protectedCall(L, look_up_method, &q, 1) != 0) {
    if (!scriptbox::stoppedByLimit(L)) report(lines[2], " Function Call Error : %s", error_text(L, -1));
    lua_settop(L, top);
    return false;
  }
  if (q.outcome == MethodLookup::Found) return true;
  lua_settop(L, top);
  if (q.outcome == MethodLookup::NoFunction) {
    report(lines[1], "LuaWrapper::callTableMethod() attempt to call `%s' (not a function)", q.method);
  } else if (q.table) {
    report(lines[0], "LuaWrapper::callTableMethod() attempt to call global `%s' (not a Table)", q.table);
  } else {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, lines[0], false, false, false,
          "LuaWrapper::callTableMethod() attempt to call global `%d' (not a Table)", q.ref);
  }
  return false;
}

const unsigned kByName[3] = {773, 766, 847};
const unsigned kByRef[3] = {813, 806, 881};

}  // namespace

bool PushTableMethod(lua_State* L, const char* table, const char* method) {
  return push_method(L, MethodLookup{table ? table : "", 0, method, MethodLookup::NoTable}, kByName);
}

bool PushTableMethod(lua_State* L, int ref, const char* method) {
  return push_method(L, MethodLookup{nullptr, ref, method, MethodLookup::NoTable}, kByRef);
}

namespace {
template <typename Key>
void call_table_method(lua_State* L, Key key, const char* method, int nargs, int nresults,
                       unsigned errorLine, bool byRef) {
  int base = lua_gettop(L) - nargs;  // where the stack stands without the arguments
  if (base < 0) base = 0;
  if (!PushTableMethod(L, key, method)) {
    lua_settop(L, base);
    return;
  }
  if (nargs > 0) lua_insert(L, -(nargs + 1));
  if (scriptbox::pcall(L, nargs, nresults, 0) == 0) return;
  if (scriptbox::stoppedByLimit(L)) {  // traced once, by the sandbox
    lua_settop(L, base);
    return;
  }
  report(errorLine, " Function Call Error : %s", error_text(L, -1));
  if (byRef) {
    print_error(L, "%s", error_text(L, -1));
    call_stack(L, 0);
  }
  // Only what this call added goes: the caller's own slots stay.
  lua_settop(L, base);
}
}  // namespace

void CallTableMethod(lua_State* L, const char* table, const char* method, int nargs, int nresults) {
  call_table_method(L, table, method, nargs, nresults, 847, false);
}

void CallTableMethod(lua_State* L, int ref, const char* method, int nargs, int nresults) {
  call_table_method(L, ref, method, nargs, nresults, 881, true);
}

void CallObjectMethod(lua_State* L, int ref, const char* method, int nargs, int nresults) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  CallTableMethod(L, ref, method, nargs + 1, nresults);
}

// ---- objects ------------------------------------------------------------------

void get_global(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

void set_global(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

namespace {
// Pushes the registry key `prefix` + `name`. The engine looks a class's keys
// up for every object it hands to a script or takes from one: the key is
// joined here, not by lua_pushfstring, which makes and interns each piece.
template <std::size_t N>
void push_registry_key(lua_State* L, const char (&prefix)[N], const char* name) {
  constexpr std::size_t kPrefix = N - 1;
  char key[256];
  const std::size_t size = std::strlen(name);
  if (size > sizeof(key) - kPrefix) {
    lua_pushlstring(L, prefix, kPrefix);
    lua_pushlstring(L, name, size);
    lua_concat(L, 2);
    return;
  }
  std::memcpy(key, prefix, kPrefix);
  std::memcpy(key + kPrefix, name, size);
  lua_pushlstring(L, key, kPrefix + size);
}

// Registry key of the stand-in metatable of the 8-byte integers of `name`.
void push_object_meta_key(lua_State* L, const char* name) { push_registry_key(L, "lua_tinker.object.", name); }

void push_object_meta(lua_State* L, const char* name) {
  push_object_meta_key(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// The 8-byte integers' metatable for the table at the top: the same
// handlers, copied from it, and getmetatable giving the table. The table
// stays a global that scripts may add to; what Lua consults for a value is
// out of their reach.
void add_object_meta(lua_State* L, const char* name, std::initializer_list<const char*> handlers) {
  const int classTable = lua_gettop(L);
  push_object_meta_key(L, name);
  lua_newtable(L);
  for (const char* h : handlers) {
    lua_pushstring(L, h);
    lua_pushstring(L, h);
    lua_rawget(L, classTable);
    lua_rawset(L, -3);
  }
  lua_pushliteral(L, "__metatable");
  lua_pushvalue(L, classTable);
  lua_rawset(L, -3);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Where the engine keeps its classes, out of the scripts' reach: each class
// table under "lua_tinker.class.<name>" (a script may replace the global,
// not what the engine's objects are), and the table of classes, which maps
// each class table to its parent's (or true), for the check of an object's
// class: a class table's "__parent" field is a script's to write.
// The table of classes is kept under the address of kClasses: a key that
// needs no string made and looked up at each check.
const char kClasses = 0;
const char* const kFinaliser = "__gc";

void push_class_key(lua_State* L, const char* name) { push_registry_key(L, "lua_tinker.class.", name); }

void push_classes(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kClasses));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kClasses));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether the value at `index` is a class table of the engine's.
bool is_class_table(lua_State* L, int index) {
  if (!lua_istable(L, index)) return false;
  index = abs_index(L, index);
  push_classes(L);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const bool known = !lua_isnil(L, -1);
  lua_pop(L, 2);
  return known;
}

bool is_finaliser_key(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING && std::strcmp(lua_tostring(L, index), kFinaliser) == 0;
}

// Lua runs an object's finaliser, read from its metatable (the class table)
// when the object is collected, with no hook: a script's would run for ever
// if it looped. The engine keeps its own finalisers elsewhere (see
// val2user), so "__gc" is absent from every class table and no write puts
// it there: not an assignment (class_newindex), not rawset
// (guarded_rawset), not an assignment through an object (meta_set).
[[noreturn]] void refuse_finaliser(lua_State* L, int classTable) {
  lua_pushliteral(L, "__name");
  lua_rawget(L, classTable);
  const char* name = lua_tostring(L, -1);
  luaL_error(L, "a finaliser cannot be set on the class '%s' (its objects are the engine's)", name ? name : "?");
  std::abort();  // luaL_error does not return
}

// The "__newindex" of a class table's own metatable: a new field is stored,
// as in any table, unless it is a finaliser.
int class_newindex(lua_State* L) {
  if (is_finaliser_key(L, 2)) refuse_finaliser(L, 1);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

// Gives the class table at the top a new metatable of its own: the guard,
// closed to scripts, with "__call" = ctor when there is one.
void set_class_table_meta(lua_State* L, lua_CFunction ctor) {
  lua_newtable(L);
  if (ctor) {
    scriptbox::pushEngineHandler(L, "class metatable", "__call", ctor);
    lua_setfield(L, -2, "__call");
  }
  scriptbox::pushEngineHandler(L, "class metatable", "__newindex", class_newindex);
  lua_setfield(L, -2, "__newindex");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
}
}  // namespace

void push_meta(lua_State* L, const char* name) {
  push_class_key(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void set_object_meta(lua_State* L, const char* name) {
  push_meta(L, name);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

bool push_class_table(lua_State* L, const char* name) {
  push_meta(L, name);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

void* make_keeper(lua_State* L, std::size_t size, lua_CFunction gc, const void* kind) {
  const int object = lua_gettop(L);
  void* kept = lua_newuserdata(L, size);
  // The object's environment holds its keeper: no script reads a
  // userdata's environment.
  lua_createtable(L, 1, 0);
  lua_pushvalue(L, object + 1);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, object);
  // The keeper's metatable, one per finaliser.
  lua_pushlightuserdata(L, const_cast<void*>(kind));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, kFinaliser);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pushlightuserdata(L, const_cast<void*>(kind));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return kept;
}

void arm_keeper(lua_State* L) {
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

void* object_pointer(lua_State* L, int index, const char* className, bool nilAllowed) {
  index = abs_index(L, index);
  if (nilAllowed && lua_isnil(L, index)) return nullptr;
  if (lua_type(L, index) != LUA_TUSERDATA) luaL_error(L, "%s", kNoClass);
  int top = lua_gettop(L);
  bool match = false;
  if (lua_getmetatable(L, index) && is_class_table(L, -1)) {
    // From the object's class up through the parents the engine recorded.
    push_meta(L, className);
    const int wanted = lua_gettop(L);
    push_classes(L);
    const int classes = wanted + 1;
    lua_pushvalue(L, wanted - 1);
    for (int depth = 0; depth < 64 && lua_istable(L, -1); ++depth) {
      if (lua_rawequal(L, -1, wanted)) {
        match = true;
        break;
      }
      lua_rawget(L, classes);
    }
  }
  lua_settop(L, top);
  if (!match) luaL_error(L, "'%s' object expected at argument %d (wrong class)", className, index);
  const user* holder = static_cast<const user*>(lua_touserdata(L, index));
  if (!ticket_alive(holder->m_ticket)) {
    lua_getmetatable(L, index);
    lua_pushliteral(L, "__name");
    lua_rawget(L, -2);
    const char* name = lua_tostring(L, -1);
    luaL_error(L, "the '%s' object at argument %d is gone: the engine released it, and this script kept it",
               name ? name : className, index);
  }
  return holder->m_p;
}

void push_var_marker(lua_State* L) {
  if (luaL_newmetatable(L, kVarMarker)) {  // else it pushes the existing one
    lua_pushboolean(L, 0);  // out of the scripts' reach
    lua_setfield(L, -2, "__metatable");
  }
}

namespace {
// The data-member holder found in a class table, or null for any other value
// (a bound object stored there by an assignment is not a holder).
var_base* as_var(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  push_var_marker(L);
  bool marked = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return marked ? static_cast<var_base*>(lua_touserdata(L, index)) : nullptr;
}

// The class table of the object at 1 (its metatable), or an error.
void push_class_of_self(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) luaL_error(L, "%s", kNoClass);
  if (!lua_istable(L, -1)) luaL_error(L, "%s", kNoClass);
}
}  // namespace

int meta_get(lua_State* L) {
  push_class_of_self(L);
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (var_base* var = as_var(L, -1)) {
    var->get(L);
    return 1;
  }
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  // Walk the parents; a value found there is returned as it is.
  for (int depth = 0; depth < 64; ++depth) {
    lua_pushstring(L, "__parent");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) break;
    lua_remove(L, -2);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  const char* key = lua_tostring(L, 2);
  return luaL_error(L, "can't find '%s' class variable. (forgot registering class variable ?)",
                    key ? key : lua_typename(L, lua_type(L, 2)));
}

int meta_set(lua_State* L) {
  push_class_of_self(L);
  int classTable = lua_gettop(L);
  lua_pushvalue(L, 2);
  lua_rawget(L, classTable);
  if (var_base* var = as_var(L, -1)) {
    var->set(L);
  } else if (lua_isnil(L, -1)) {
    if (is_finaliser_key(L, 2) && is_class_table(L, classTable)) refuse_finaliser(L, classTable);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, classTable);
  }
  return 0;
}

int guarded_rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  if (is_finaliser_key(L, 2) && is_class_table(L, 1)) refuse_finaliser(L, 1);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 1;
}

void add_class_table(lua_State* L, const char* name) {
  lua_newtable(L);
  const int classTable = lua_gettop(L);
  lua_pushstring(L, name);
  lua_setfield(L, classTable, "__name");
  scriptbox::pushEngineHandler(L, "class", "__index", meta_get);
  lua_setfield(L, classTable, "__index");
  scriptbox::pushEngineHandler(L, "class", "__newindex", meta_set);
  lua_setfield(L, classTable, "__newindex");
  set_class_table_meta(L, nullptr);
  push_classes(L);
  lua_pushvalue(L, classTable);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  push_class_key(L, name);
  lua_pushvalue(L, classTable);
  lua_rawset(L, LUA_REGISTRYINDEX);
  set_global(L, name);
}

void set_class_constructor(lua_State* L, const char* name, lua_CFunction ctor) {
  if (!push_class_table(L, name)) return;
  set_class_table_meta(L, ctor);
  lua_pop(L, 1);
}

void set_class_parent(lua_State* L, const char* name, const char* parent) {
  if (!push_class_table(L, name)) return;
  const int classTable = lua_gettop(L);
  push_meta(L, parent);
  const int parentTable = classTable + 1;
  lua_pushliteral(L, "__parent");
  lua_pushvalue(L, parentTable);
  lua_rawset(L, classTable);
  if (lua_istable(L, parentTable)) {
    push_classes(L);
    lua_pushvalue(L, classTable);
    lua_pushvalue(L, parentTable);
    lua_rawset(L, -3);
  }
  lua_settop(L, classTable - 1);
}

// ---- engine objects' tickets --------------------------------------------------

namespace {
// The tickets of the engine objects handed to scripts that are still
// there. Objects may end on any thread; scripts run on the application's.
std::mutex& ticketLock() {
  static std::mutex m;
  return m;
}
std::unordered_set<std::uint64_t>& liveTickets() {
  static std::unordered_set<std::uint64_t> live;
  return live;
}
std::uint64_t lastTicket = 0;
}  // namespace

std::uint64_t engine_object::script_ticket() const {
  if (m_scriptTicket == 0) {
    std::lock_guard<std::mutex> guard(ticketLock());
    m_scriptTicket = ++lastTicket;
    liveTickets().insert(m_scriptTicket);
  }
  return m_scriptTicket;
}

engine_object::~engine_object() {
  if (m_scriptTicket == 0) return;
  std::lock_guard<std::mutex> guard(ticketLock());
  liveTickets().erase(m_scriptTicket);
}

bool ticket_alive(std::uint64_t ticket) {
  if (ticket == 0) return true;
  std::lock_guard<std::mutex> guard(ticketLock());
  return liveTickets().count(ticket) != 0;
}

// ---- 8-byte integers ----------------------------------------------------------

void push_int64(lua_State* L, std::int64_t v, bool isUnsigned) {
  std::memcpy(lua_newuserdata(L, sizeof(v)), &v, sizeof(v));
  push_object_meta(L, isUnsigned ? "__u64" : "__s64");
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

std::int64_t read_int64(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) return truncate_number(lua_tonumber(L, index));
  if (lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) >= sizeof(std::int64_t)) {
    std::int64_t v;
    std::memcpy(&v, lua_touserdata(L, index), sizeof(v));
    return v;
  }
  return 0;
}

namespace {
bool is_unsigned_64(lua_State* L) {
  // The handlers are shared by name; the table of the first operand decides.
  if (!lua_getmetatable(L, 1)) return false;
  push_object_meta(L, "__u64");
  bool u = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return u;
}

int int64_tostring(lua_State* L) {
  char text[32];
  std::int64_t v = read_int64(L, 1);
  if (is_unsigned_64(L))
    std::snprintf(text, sizeof(text), "%" PRIu64, static_cast<std::uint64_t>(v));
  else
    std::snprintf(text, sizeof(text), "%" PRId64, v);
  lua_pushstring(L, text);
  return 1;
}

template <typename Cmp>
int int64_compare(lua_State* L, Cmp cmp) {
  std::int64_t a = read_int64(L, 1), b = read_int64(L, 2);
  if (is_unsigned_64(L))
    lua_pushboolean(L, cmp(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b)));
  else
    lua_pushboolean(L, cmp(a, b));
  return 1;
}
int int64_eq(lua_State* L) { return int64_compare(L, [](auto a, auto b) { return a == b; }); }
int int64_lt(lua_State* L) { return int64_compare(L, [](auto a, auto b) { return a < b; }); }
int int64_le(lua_State* L) { return int64_compare(L, [](auto a, auto b) { return a <= b; }); }

void add_int64_table(lua_State* L, const char* name) {
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  scriptbox::pushEngineHandler(L, "class", "__tostring", int64_tostring);
  lua_setfield(L, -2, "__tostring");
  scriptbox::pushEngineHandler(L, "class", "__eq", int64_eq);
  lua_setfield(L, -2, "__eq");
  scriptbox::pushEngineHandler(L, "class", "__lt", int64_lt);
  lua_setfield(L, -2, "__lt");
  scriptbox::pushEngineHandler(L, "class", "__le", int64_le);
  lua_setfield(L, -2, "__le");
  add_object_meta(L, name, {"__tostring", "__eq", "__lt", "__le"});
  set_global(L, name);
}
}  // namespace

void init(lua_State* L) {
  add_int64_table(L, "__s64");
  add_int64_table(L, "__u64");
}

void refresh_object_metas(lua_State* L) {
  for (const char* name : {"__s64", "__u64"}) {
    push_object_meta(L, name);
    if (lua_istable(L, -1)) {
      lua_pushliteral(L, "__metatable");
      lua_rawget(L, -2);  // the class table
      if (lua_istable(L, -1))
        for (const char* h : {"__tostring", "__eq", "__lt", "__le"}) {
          lua_pushstring(L, h);
          lua_pushstring(L, h);
          lua_rawget(L, -3);
          lua_rawset(L, -4);
        }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace lua_tinker
