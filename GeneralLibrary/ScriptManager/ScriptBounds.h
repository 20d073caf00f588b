#pragma once
// The table of bounds (ScriptBounds.cpp): every function a script can
// reach, by its library ("" for the base library, "file" for a file
// handle's methods, "returned" for the functions those give back, "engine"
// for the engine's bindings), with its price (ScriptPrices.h) and the bound
// on its work and why it holds. It is the one table: a library's functions
// are bound to their rows as the library is opened, the engine's once
// registered (ScriptBinding.h); a function with no row is not given to
// scripts.
#include <lua.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scriptbox {

using Cost = long (*)(lua_State* L);

// One row.
struct FunctionBound {
  const char* library;
  // An engine function's name: a global by its name, a class's method as
  // Class.Method, the handlers every class table shares as class.__index
  // and the like.
  const char* name;
  Cost price;  // null: charged where it runs (the row says where)
  const char* bound;
};

// The whole table, in its order.
std::size_t functionBoundCount();
const FunctionBound& functionBound(std::size_t i);

// The key rows are found by: FNV-1a over the library, a separator, then
// the name, so that a binding hashes a class's prefix once and each of its
// keys after it.
constexpr std::uint64_t kRowKeyPrime = 1099511628211ull;
constexpr std::uint64_t rowKeyOn(std::uint64_t key, std::string_view text) {
  for (const char c : text) key = (key ^ static_cast<unsigned char>(c)) * kRowKeyPrime;
  return key;
}
constexpr std::uint64_t rowKeyOfLibrary(std::string_view library) {
  return rowKeyOn(14695981039346656037ull, library) * kRowKeyPrime;
}

// Room for the longest name of a row, and more: a name that does not fit
// has no row.
constexpr std::size_t kRowNameRoom = 96;

// The row of `library`'s function `name` that prices it, found by `key`
// (rowKeyOn(rowKeyOfLibrary(library), name)); null when none does: no such
// row, or one charged where it runs.
const FunctionBound* pricedRow(std::uint64_t key, std::string_view library, std::string_view name);

}  // namespace scriptbox
