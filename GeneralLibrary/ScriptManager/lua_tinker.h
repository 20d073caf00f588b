#pragma once
// The Lua binder: value conversions between the Lua stack and native values,
// engine classes with their methods and data members, free functions, and the
// error reporting shared by both Lua states.
//
// Lua is Debian's C++ build of Lua 5.1: a Lua error raised inside a bound call
// unwinds as a C++ exception to the protected call, so the destructors of the
// engine frames in between run. Its headers are therefore included without
// extern "C".
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "GEBase/CheckedNumber.h"
#include "GeneralLibrary/ScriptManager/EngineObject.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua_tinker {

// ---- running code and reporting errors ------------------------------------
void init(lua_State* L);
void dofile(lua_State* L, const char* fileName);
void dostring(lua_State* L, const char* text);
void dobuffer(lua_State* L, const char* buffer, unsigned int length);
void print_error(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
int on_error(lua_State* L);
// The error message at `index`, or a stand-in when the error object is no string.
const char* error_text(lua_State* L, int index);
void call_stack(lua_State* L, int level);
// The call-stack report from `level` on, one line at a time through `sink`.
using line_sink = void (*)(lua_State* L, const char* line);
void walk_call_stack(lua_State* L, int level, line_sink sink);
void enum_stack(lua_State* L);
// Where the innermost script function on L's stack is, as "file:line"
// (empty when no script runs).
std::string script_position(lua_State* L);
// The name of the function that innermost script function called and that
// runs now, as the script wrote it ("StopStory" for VroInstance:StopStory());
// empty when no script runs or its call has no name.
std::string script_call(lua_State* L);

// Script calls. The caller pushes the arguments, then calls. On every failure
// the arguments are dropped and the stack is left as it was before they were
// pushed.
bool PushTableMethod(lua_State* L, const char* table, const char* method);
bool PushTableMethod(lua_State* L, int ref, const char* method);
void CallTableMethod(lua_State* L, const char* table, const char* method, int nargs, int nresults);
void CallTableMethod(lua_State* L, int ref, const char* method, int nargs, int nresults);
void CallObjectMethod(lua_State* L, int ref, const char* method, int nargs, int nresults);

// ---- bound objects ----------------------------------------------------------
// Every bound object a script sees is a full userdata that starts with a
// holder: the object's address and its ticket (see EngineObject.h). Its
// metatable is the class table of its class.
struct user {
  user(void* p, std::uint64_t ticket) : m_p(p), m_ticket(ticket) {}
  void* m_p;
  std::uint64_t m_ticket;  // 0: the userdata owns the object
};

// Refers to an object the engine owns: the ticket says whether it is still
// there.
template <typename T>
struct ptr2user : user {
  explicit ptr2user(T* t) : user(t, static_cast<const engine_object*>(t)->script_ticket()) {}
};

// Owns an object made by a Lua constructor, or a copy handed to Lua. An
// object that needs no destructor lives in the userdata itself; another
// lives in a keeper userdata that only the engine reaches (the object's
// environment), whose metatable is the engine's own and whose finaliser
// destroys it. No class table holds a finaliser.
template <typename T>
struct val2user : user {
  val2user() : user(storage, 0) {}
  alignas(T) unsigned char storage[sizeof(T)];
};

template <typename T>
struct class_name {
  static const char* name(const char* n = nullptr) {
    static char buffer[256] = "";
    if (n) {
      std::strncpy(buffer, n, sizeof(buffer) - 1);
      buffer[sizeof(buffer) - 1] = '\0';
    }
    return buffer;
  }
};

// The globals the engine reads and sets: raw, so that no metamethod a
// script gave the global table runs outside a call into it.
void get_global(lua_State* L, const char* name);
// Sets the global `name` to the value on top, which it pops.
void set_global(lua_State* L, const char* name);
// lua_register, setting the global raw.
inline void register_function(lua_State* L, const char* name, lua_CFunction fn) {
  scriptbox::pushEngineFunction(L, nullptr, name, fn, 0);
  set_global(L, name);
}

// Pushes the class table of `name` (as the engine registered it, whatever a
// script has since stored under that global name), or nil.
void push_meta(lua_State* L, const char* name);
// Gives the userdata at the top its metatable: the class table of `name`.
void set_object_meta(lua_State* L, const char* name);

// The keeper of an object its userdata owns (see val2user). With the
// object's userdata at the top, make_keeper makes the keeper of `size`
// bytes, makes it the object's own (through the object's environment) and
// leaves the keeper and its metatable, of finaliser `gc`, above the object;
// the caller builds the object in the memory returned, then arm_keeper
// gives the keeper its metatable and leaves the object's userdata at the
// top. `kind` names the metatable, one per finaliser.
void* make_keeper(lua_State* L, std::size_t size, lua_CFunction gc, const void* kind);
void arm_keeper(lua_State* L);

template <typename T>
int keeper_gc(lua_State* L) {
  static_cast<T*>(lua_touserdata(L, 1))->~T();
  return 0;
}

// Pushes a new object of class T made from `args`, owned by its userdata.
template <typename T, typename... A>
void push_owned(lua_State* L, A&&... args) {
  // Lua aligns a userdata's bytes for a double or a pointer, no more.
  static_assert(alignof(T) <= alignof(double) && alignof(T) <= alignof(void*),
                "an object a userdata owns needs no more alignment than Lua gives its bytes");
  if constexpr (std::is_trivially_destructible_v<T>) {
    auto* holder = new (lua_newuserdata(L, sizeof(val2user<T>))) val2user<T>();
    new (holder->storage) T(std::forward<A>(args)...);
  } else {
    auto* holder = new (lua_newuserdata(L, sizeof(user))) user(nullptr, 0);
    void* kept = make_keeper(L, sizeof(T), &keeper_gc<T>, class_name<T>::name());
    holder->m_p = new (kept) T(std::forward<A>(args)...);
    arm_keeper(L);
  }
  set_object_meta(L, class_name<T>::name());
}

// The object held by the bound userdata at `index`, checked to be of the class
// `className` or of a class registered as derived from it. A value that is not
// a bound object, or one of another class, raises a Lua error; nil gives null
// when allowed.
void* object_pointer(lua_State* L, int index, const char* className, bool nilAllowed);

// Values that push themselves.
struct lua_value {
  virtual ~lua_value() {}
  virtual void to_lua(lua_State* L) = 0;
};

// ---- numbers ----------------------------------------------------------------
// Lua numbers are doubles; integers are taken truncated toward zero, and out
// of range or NaN values are clamped instead of being undefined.
inline std::int64_t truncate_number(double v) { return ge::ClampToInt<std::int64_t>(v); }

// A number argument of a hand-written binding as an int: truncated toward
// zero and clamped to int's range, not-a-number giving 0. check_int raises
// Lua's argument error when the argument is not a number; to_int reads
// anything that is not a number as 0. Bindings narrow the result further
// to what they accept.
inline int check_int(lua_State* L, int index) { return ge::ClampToInt<int>(luaL_checknumber(L, index)); }
inline int to_int(lua_State* L, int index) { return ge::ClampToInt<int>(lua_tonumber(L, index)); }

void push_int64(lua_State* L, std::int64_t v, bool isUnsigned);
std::int64_t read_int64(lua_State* L, int index);

template <typename T>
using plain_t = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename T>
T read(lua_State* L, int index) {
  using U = plain_t<T>;
  if constexpr (std::is_void_v<U>) {
    return;
  } else if constexpr (std::is_same_v<U, bool>) {
    if (lua_isboolean(L, index)) return lua_toboolean(L, index) != 0;
    return lua_tonumber(L, index) != 0;
  } else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) {
    return static_cast<U>(read_int64(L, index));
  } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char> ||
                       std::is_same_v<U, unsigned char>) {
    return static_cast<U>(static_cast<std::uint8_t>(truncate_number(lua_tonumber(L, index))));
  } else if constexpr (std::is_same_v<U, short>) {
    return static_cast<short>(static_cast<std::int32_t>(truncate_number(lua_tonumber(L, index))));
  } else if constexpr (std::is_same_v<U, unsigned short>) {
    return static_cast<unsigned short>(truncate_number(lua_tonumber(L, index)));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return static_cast<U>(static_cast<std::int32_t>(truncate_number(lua_tonumber(L, index))));
  } else if constexpr (std::is_integral_v<U>) {
    return static_cast<U>(static_cast<std::uint32_t>(truncate_number(lua_tonumber(L, index))));
  } else if constexpr (std::is_floating_point_v<U>) {
    return static_cast<U>(lua_tonumber(L, index));
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_cv_t<std::remove_pointer_t<U>>;
    if constexpr (std::is_same_v<P, char>) {
      return const_cast<U>(lua_isstring(L, index) ? lua_tostring(L, index) : nullptr);
    } else {
      static_assert(std::is_class_v<P>, "only bound classes are read as pointers");
      return static_cast<U>(object_pointer(L, index, class_name<P>::name(), true));
    }
  } else {
    static_assert(std::is_class_v<U>, "unsupported type");
    return *static_cast<U*>(object_pointer(L, index, class_name<U>::name(), false));
  }
}

template <typename T>
void push(lua_State* L, T&& value) {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    lua_pushboolean(L, value ? 1 : 0);
  } else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) {
    push_int64(L, static_cast<std::int64_t>(value), std::is_unsigned_v<U>);
  } else if constexpr (std::is_arithmetic_v<U>) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_cv_t<std::remove_pointer_t<U>>;
    if (!value) {
      lua_pushnil(L);
    } else if constexpr (std::is_same_v<P, char>) {
      lua_pushstring(L, value);
    } else if constexpr (std::is_base_of_v<lua_value, P>) {
      const_cast<P*>(value)->to_lua(L);
    } else {
      static_assert(std::is_class_v<P>, "only bound classes are pushed as pointers");
      static_assert(std::is_base_of_v<engine_object, P>,
                    "an object handed to scripts by pointer is an engine_object, so that its end reaches them");
      new (lua_newuserdata(L, sizeof(ptr2user<P>))) ptr2user<P>(const_cast<P*>(value));
      set_object_meta(L, class_name<P>::name());
    }
  } else {
    static_assert(std::is_class_v<U>, "unsupported type");
    push_owned<U>(L, std::forward<T>(value));
  }
}

inline void push(lua_State* L, const char* s) {
  if (s) lua_pushstring(L, s);
  else lua_pushnil(L);
}

// Removes the top value; pop<void> only drops it.
template <typename T>
T pop(lua_State* L) {
  if constexpr (std::is_void_v<T>) {
    lua_pop(L, 1);
  } else {
    T t = read<T>(L, -1);
    lua_pop(L, 1);
    return t;
  }
}

// A returned reference to a bound class refers to the engine's object.
template <typename R>
void push_result(lua_State* L, R&& r) {
  if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<plain_t<R>>)
    push(L, &r);
  else
    push(L, std::forward<R>(r));
}

// ---- free functions ---------------------------------------------------------
template <typename T>
T upvalue_(lua_State* L) {
  T value;
  std::memcpy(&value, lua_touserdata(L, lua_upvalueindex(1)), sizeof(T));
  return value;
}

template <typename T>
void push_upvalue_(lua_State* L, T value) {
  std::memcpy(lua_newuserdata(L, sizeof(T)), &value, sizeof(T));
}

template <typename R, typename... Args>
struct functor {
  using Fn = R (*)(Args...);
  static int invoke(lua_State* L) {
    scriptbox::charge(L, 1);  // a call of the engine's: charged, and the clock looked at
    return call(L, std::index_sequence_for<Args...>{});
  }

private:
  template <std::size_t... I>
  static int call(lua_State* L, std::index_sequence<I...>) {
    Fn fn = upvalue_<Fn>(L);
    if constexpr (std::is_void_v<R>) {
      fn(read<Args>(L, static_cast<int>(I) + 1)...);
      return 0;
    } else {
      push_result<R>(L, fn(read<Args>(L, static_cast<int>(I) + 1)...));
      return 1;
    }
  }
};

// Registers a free function as a global, charged by its row of the table
// of bounds.
template <typename R, typename... Args>
void def(lua_State* L, const char* name, R (*fn)(Args...)) {
  push_upvalue_(L, fn);
  scriptbox::pushEngineFunction(L, nullptr, name, &functor<R, Args...>::invoke, 1);
  set_global(L, name);
}

template <typename T>
void set(lua_State* L, const char* name, T object) {
  push(L, object);
  set_global(L, name);
}

// ---- classes ----------------------------------------------------------------
int meta_get(lua_State* L);
int meta_set(lua_State* L);
// Pushes the metatable that marks data-member holders in class tables.
void push_var_marker(lua_State* L);

template <typename T>
T* self_(lua_State* L) {
  return static_cast<T*>(object_pointer(L, 1, class_name<T>::name(), false));
}

template <typename M>
struct member_traits;
template <typename R, typename C, typename... A>
struct member_traits<R (C::*)(A...)> {
  using result = R;
  using klass = C;
  using args = std::tuple<A...>;
};
template <typename R, typename C, typename... A>
struct member_traits<R (C::*)(A...) const> : member_traits<R (C::*)(A...)> {};

template <typename T, typename M>
struct mem_functor {
  static int invoke(lua_State* L) {
    scriptbox::charge(L, 1);  // a call of the engine's: charged, and the clock looked at
    using Args = typename member_traits<M>::args;
    return call(L, std::make_index_sequence<std::tuple_size_v<Args>>{});
  }

private:
  template <std::size_t... I>
  static int call(lua_State* L, std::index_sequence<I...>) {
    using R = typename member_traits<M>::result;
    using Args = typename member_traits<M>::args;
    T* self = self_<T>(L);
    M fn = upvalue_<M>(L);
    if constexpr (std::is_void_v<R>) {
      (self->*fn)(read<std::tuple_element_t<I, Args>>(L, static_cast<int>(I) + 2)...);
      return 0;
    } else {
      push_result<R>(L, (self->*fn)(read<std::tuple_element_t<I, Args>>(L, static_cast<int>(I) + 2)...));
      return 1;
    }
  }
};

struct var_base {
  virtual ~var_base() {}
  virtual void get(lua_State* L) = 0;
  virtual void set(lua_State* L) = 0;
};

template <typename T, typename V>
struct mem_var : var_base {
  explicit mem_var(V T::*member) : m_member(member) {}
  void get(lua_State* L) override {
    T* self = self_<T>(L);
    push(L, self->*m_member);
  }
  void set(lua_State* L) override {
    T* self = self_<T>(L);
    self->*m_member = read<V>(L, 3);
  }
  V T::*m_member;
};

template <typename T, typename... Args>
struct constructor {
  static int invoke(lua_State* L) {
    scriptbox::charge(L, 1);  // a call of the engine's: charged, and the clock looked at
    return make(L, std::index_sequence_for<Args...>{});
  }

private:
  template <std::size_t... I>
  static int make(lua_State* L, std::index_sequence<I...>) {
    // Read first: a bad argument raises before anything is allocated.
    std::tuple<plain_t<Args>...> args(read<Args>(L, static_cast<int>(I) + 2)...);
    (void)args;
    push_owned<T>(L, std::get<I>(std::move(args))...);
    return 1;
  }
};

// A class table: its fields as registered, its own metatable the engine's
// (a constructor's "__call", no finaliser written into the class table, and
// getmetatable giving false), stored as the global `name` and kept by the
// engine under that name.
void add_class_table(lua_State* L, const char* name);
// Pushes T's class table and returns true, or pushes nothing and returns false.
bool push_class_table(lua_State* L, const char* name);
// Gives the class table of `name` a new metatable with "__call" = ctor.
void set_class_constructor(lua_State* L, const char* name, lua_CFunction ctor);
// Records `parent` as the parent of class `name`, in its "__parent" field
// and where the engine checks objects' classes.
void set_class_parent(lua_State* L, const char* name, const char* parent);
// rawset for scripts: a class table never takes a finaliser.
int guarded_rawset(lua_State* L);
// The metatables of the 8-byte integers take their class table's handlers
// again (once those are charged by the table of bounds).
void refresh_object_metas(lua_State* L);

template <typename T>
void class_add(lua_State* L, const char* name) {
  class_name<T>::name(name);
  add_class_table(L, name);
}

template <typename T, typename M>
void class_def(lua_State* L, const char* name, M method) {
  if (!push_class_table(L, class_name<T>::name())) return;
  lua_pushstring(L, name);
  push_upvalue_(L, method);
  scriptbox::pushEngineFunction(L, class_name<T>::name(), name, &mem_functor<T, M>::invoke, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

template <typename T, typename V, typename B>
void class_mem(lua_State* L, const char* name, V B::*member) {
  if (!push_class_table(L, class_name<T>::name())) return;
  lua_pushstring(L, name);
  new (lua_newuserdata(L, sizeof(mem_var<T, V>))) mem_var<T, V>(static_cast<V T::*>(member));
  push_var_marker(L);
  lua_setmetatable(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

template <typename T>
void class_con(lua_State* L, lua_CFunction ctor) {
  set_class_constructor(L, class_name<T>::name(), ctor);
}

template <typename T, typename P>
void class_inh(lua_State* L) {
  set_class_parent(L, class_name<T>::name(), class_name<P>::name());
}

// Calls the global function `name` without arguments under on_error.
template <typename R>
R call(lua_State* L, const char* name);
template <>
void call<void>(lua_State* L, const char* name);

}  // namespace lua_tinker
